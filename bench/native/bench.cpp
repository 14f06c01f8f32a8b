// bench.cpp - native benchmarks of the sort and of one M-estimator pass.
//
// sort/<sorter>/<input>/<n>: oqs against std::sort on n doubles, for random,
// already sorted, reverse-sorted and few-distinct (8 values) input.  Each
// iteration sorts a fresh copy: a pool of unsorted copies is refilled with
// the clock stopped, so neither the copy nor the pause is timed.
//
// pass/<routine>/<n>: one pass of robLoc_f_ or robScale_f_ over n standard
// normal values (maxit 1, tol -1, so exactly one pass runs), against a bare
// loop of n libm tanh calls on the arguments that pass hands to tanh
// (tanh/loc: x / 2; tanh/scale: x / (2c)).
//
// The counter per_elem is the time per iteration divided by n.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "estimators/estimators.h"
#include "sorting/sorting.h"

namespace {

const int SIZES[] = {10, 100, 1000, 10000, 100000, 1000000};
// Scale constant of robScale_f_, for the arguments of the matching tanh loop.
const double C = 0.37394112142347236;

enum Shape { RANDOM, SORTED, REVERSE, FEW };
const char *const SHAPE_NAMES[] = {"random", "sorted", "reverse", "few-distinct"};

void fill(double *x, int n, Shape shape, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> unif(-1000.0, 1000.0);
    std::uniform_int_distribution<int> few(0, 7);
    for (int i = 0; i < n; i++) {
        switch (shape) {
        case RANDOM:  x[i] = unif(rng); break;
        case SORTED:  x[i] = i * 0.5; break;
        case REVERSE: x[i] = (n - i) * 0.5; break;
        case FEW:     x[i] = few(rng) * 0.25; break;
        }
    }
}

std::vector<double> normal_sample(int n)
{
    std::mt19937_64 rng(20261216);
    std::normal_distribution<double> z;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double &v : x) v = z(rng);
    return x;
}

void per_element(benchmark::State &state, int n)
{
    state.counters["per_elem"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The last timed call must have computed what one fresh call computes: a
// start value that was not reset between iterations would show here.
template <typename F>
void check_same(benchmark::State &state, double got, F fresh)
{
    const double want = fresh();
    if (std::memcmp(&got, &want, sizeof got) != 0)
        state.SkipWithError("timed result differs from a fresh call");
}

void sort_oqs(double *x, int n) { oqs(x, 1, n); }
void sort_std(double *x, int n) { std::sort(x, x + n); }

template <void (*SORT)(double *, int)>
void bm_sort(benchmark::State &state, Shape shape, int n)
{
    // About 2 MiB of copies, at least one.
    const std::size_t copies = std::max<std::size_t>(1, (std::size_t{1} << 18) / n);
    const std::size_t len = copies * static_cast<std::size_t>(n);
    std::vector<double> master(len), work(len);
    std::mt19937_64 rng(12345);
    for (std::size_t k = 0; k < copies; k++)
        fill(master.data() + k * n, n, shape, rng);

    std::size_t next = copies;
    for (auto _ : state) {
        if (next == copies) {
            state.PauseTiming();
            std::memcpy(work.data(), master.data(), len * sizeof(double));
            next = 0;
            state.ResumeTiming();
        }
        double *x = work.data() + next * n;
        SORT(x, n);
        benchmark::DoNotOptimize(x);
        benchmark::ClobberMemory();
        next++;
    }
    if (!std::is_sorted(work.data() + (next - 1) * n, work.data() + next * n))
        state.SkipWithError("the last sorted copy is out of order");
    per_element(state, n);
}

void bm_robloc_pass(benchmark::State &state, int n)
{
    const std::vector<double> x = normal_sample(n);
    const double s = 1.0, tol = -1.0;
    const int maxit = 1;
    double mu, result;
    for (auto _ : state) {
        // The routine is opaque to the compiler (another unit), so these
        // stores happen on every iteration.
        mu = 0.0;
        robLoc_f_(x.data(), n, &mu, &s, &maxit, &tol, &result);
        benchmark::DoNotOptimize(result);
    }
    check_same(state, result, [&] {
        double m0 = 0.0, r0;
        robLoc_f_(x.data(), n, &m0, &s, &maxit, &tol, &r0);
        return r0;
    });
    per_element(state, n);
}

void bm_robscale_pass(benchmark::State &state, int n)
{
    const std::vector<double> x = normal_sample(n);
    const double mu = 0.0, tol = -1.0;
    const int maxit = 1;
    double s, result;
    for (auto _ : state) {
        s = 1.0;
        robScale_f_(x.data(), n, &mu, &s, &maxit, &tol, &result);
        benchmark::DoNotOptimize(result);
    }
    check_same(state, result, [&] {
        double s0 = 1.0, r0;
        robScale_f_(x.data(), n, &mu, &s0, &maxit, &tol, &r0);
        return r0;
    });
    per_element(state, n);
}

// The arguments are computed beforehand, so only the n calls and a running
// sum (which keeps them alive) are timed.
void bm_tanh_loop(benchmark::State &state, int n, double factor)
{
    std::vector<double> u = normal_sample(n);
    for (double &v : u) v = (v * factor) * 0.5;
    const double *pu = u.data();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < n; i++)
            sum = sum + std::tanh(pu[i]);
        benchmark::DoNotOptimize(sum);
    }
    per_element(state, n);
}

void register_all()
{
    for (int shape = RANDOM; shape <= FEW; shape++) {
        for (int n : SIZES) {
            const std::string tail = std::string(SHAPE_NAMES[shape]) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("sort/oqs/" + tail).c_str(), bm_sort<sort_oqs>,
                                         static_cast<Shape>(shape), n);
            benchmark::RegisterBenchmark(("sort/std/" + tail).c_str(), bm_sort<sort_std>,
                                         static_cast<Shape>(shape), n);
        }
    }
    for (int n : SIZES) {
        const std::string tail = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("pass/robLoc" + tail).c_str(), bm_robloc_pass, n);
        benchmark::RegisterBenchmark(("pass/tanh-loc" + tail).c_str(), bm_tanh_loop, n, 1.0);
        benchmark::RegisterBenchmark(("pass/robScale" + tail).c_str(), bm_robscale_pass, n);
        benchmark::RegisterBenchmark(("pass/tanh-scale" + tail).c_str(), bm_tanh_loop, n,
                                     1.0 / C);
    }
}

} // namespace

int main(int argc, char **argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

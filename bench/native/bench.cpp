// bench.cpp - native benchmarks of the sort and of one M-estimator pass,
// each timed in pairs against its reference.
//
// sort/<input>/<n>: oqs against std::sort on n doubles, for random, already
// sorted, reverse-sorted and few-distinct (8 values) input.  Both sort the
// same unsorted copies; the copies are restored outside the timed blocks.
//
// scan/<input>/<n>: oqs against the scan version of the same sort
// (tests/native/oqs_scan.h), whose partition scans one value at a time and
// which oqs must match byte for byte, on the same inputs.
//
// pass/<routine>/<n>: one pass of robLoc_f_ or robScale_f_ over n standard
// normal values (maxit 1, tol -1, so exactly one pass runs), against a bare
// loop of n libm tanh calls on the arguments that pass hands to tanh
// (x / 2 for the location, x / (2c) for the scale), computed beforehand.
//
// Every iteration times one block of the routine and one block of its
// reference (about 2^16 values each), in alternating order, by the thread's
// CPU time.  On a shared machine whose speed drifts over seconds both sides
// then see the same conditions, and their ratio stays meaningful.  Counters:
// ours_ns and ref_ns, the time per value of each side, and ratio, ours over
// ref for the whole run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "estimators/estimators.h"
#include "oqs_scan.h"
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

// The last timed call must have computed what one fresh call computes: a
// start value that was not reset between calls would show here.
template <typename F>
void check_same(benchmark::State &state, double got, F fresh)
{
    const double want = fresh();
    if (std::memcmp(&got, &want, sizeof got) != 0)
        state.SkipWithError("timed result differs from a fresh call");
}

double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs the pairs.  prepare() is called untimed before each block; ours()
// and ref() each process `values` values per call.
template <typename P, typename A, typename B>
void pairs(benchmark::State &state, double values, P prepare, A ours, B ref)
{
    double t_ours = 0.0, t_ref = 0.0;
    bool ours_first = true;
    for (auto _ : state) {
        double t_this = 0.0;
        for (int side = 0; side < 2; side++) {
            const bool run_ours = (side == 0) == ours_first;
            prepare();
            const double t0 = thread_seconds();
            if (run_ours) ours(); else ref();
            const double dt = thread_seconds() - t0;
            (run_ours ? t_ours : t_ref) += dt;
            t_this += dt;
        }
        state.SetIterationTime(t_this);
        ours_first = !ours_first;
    }
    const double total = values * static_cast<double>(state.iterations());
    state.counters["ours_ns"] = 1e9 * t_ours / total;
    state.counters["ref_ns"] = 1e9 * t_ref / total;
    state.counters["ratio"] = t_ours / t_ref;
}

// How many runs over n values make a block of about 2^16 values.
std::size_t block_runs(int n)
{
    return std::max<std::size_t>(1, (std::size_t{1} << 16) / static_cast<std::size_t>(n));
}

// ref_scan: time against the scan version instead of std::sort.
void bm_sort(benchmark::State &state, Shape shape, int n, bool ref_scan)
{
    const std::size_t copies = block_runs(n);
    const std::size_t len = copies * static_cast<std::size_t>(n);
    std::vector<double> master(len), work(len);
    std::mt19937_64 rng(12345);
    for (std::size_t k = 0; k < copies; k++)
        fill(master.data() + k * n, n, shape, rng);
    double *w = work.data();
    pairs(state, static_cast<double>(len),
          [&] { std::memcpy(w, master.data(), len * sizeof(double)); },
          [&] {
              for (std::size_t k = 0; k < copies; k++) oqs(w + k * n, 1, n);
              benchmark::ClobberMemory();
          },
          [&] {
              if (ref_scan)
                  for (std::size_t k = 0; k < copies; k++) ostiv_scan::oqs_scan(w + k * n, 1, n);
              else
                  for (std::size_t k = 0; k < copies; k++) std::sort(w + k * n, w + (k + 1) * n);
              benchmark::ClobberMemory();
          });
    // The last block may have been either sort; check oqs on its own.
    std::memcpy(w, master.data(), len * sizeof(double));
    oqs(w, 1, n);
    if (!std::is_sorted(w, w + n))
        state.SkipWithError("oqs left the copy out of order");
    std::vector<double> scanned(master.begin(), master.begin() + n);
    ostiv_scan::oqs_scan(scanned.data(), 1, n);
    if (std::memcmp(w, scanned.data(), n * sizeof(double)) != 0)
        state.SkipWithError("oqs and the scan version arranged the copy differently");
}

// The bare loop: n tanh calls and a running sum that keeps them alive.
double tanh_sum(const double *u, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum = sum + std::tanh(u[i]);
    return sum;
}

void bm_pass(benchmark::State &state, bool location, int n)
{
    const std::vector<double> x = normal_sample(n);
    std::vector<double> u(x);
    const double factor = location ? 1.0 : 1.0 / C;
    for (double &v : u) v = (v * factor) * 0.5;
    const std::size_t runs = block_runs(n);
    const double zero = 0.0, one = 1.0, tol = -1.0;
    const int maxit = 1;
    double result = 0.0;

    // The routines are opaque to the compiler (another unit), so the start
    // value is stored afresh before every call.
    auto ours = [&] {
        for (std::size_t k = 0; k < runs; k++) {
            double start = location ? zero : one;
            if (location)
                robLoc_f_(x.data(), n, &start, &one, &maxit, &tol, &result);
            else
                robScale_f_(x.data(), n, &zero, &start, &maxit, &tol, &result);
            benchmark::DoNotOptimize(result);
        }
    };
    auto ref = [&] {
        for (std::size_t k = 0; k < runs; k++) {
            double sum = tanh_sum(u.data(), n);
            benchmark::DoNotOptimize(sum);
        }
    };
    pairs(state, static_cast<double>(runs) * n, [] {}, ours, ref);

    check_same(state, result, [&] {
        double start = location ? zero : one, r0;
        if (location)
            robLoc_f_(x.data(), n, &start, &one, &maxit, &tol, &r0);
        else
            robScale_f_(x.data(), n, &zero, &start, &maxit, &tol, &r0);
        return r0;
    });
}

void register_all()
{
    for (bool scan : {false, true})
        for (int shape = RANDOM; shape <= FEW; shape++)
            for (int n : SIZES)
                benchmark::RegisterBenchmark(
                    ((scan ? "scan/" : "sort/") + std::string(SHAPE_NAMES[shape]) + "/" +
                     std::to_string(n)).c_str(),
                    bm_sort, static_cast<Shape>(shape), n, scan)->UseManualTime();
    for (int n : SIZES) {
        benchmark::RegisterBenchmark(("pass/robLoc/" + std::to_string(n)).c_str(), bm_pass,
                                     true, n)->UseManualTime();
        benchmark::RegisterBenchmark(("pass/robScale/" + std::to_string(n)).c_str(), bm_pass,
                                     false, n)->UseManualTime();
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

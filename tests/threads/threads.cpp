// threads.cpp - every native routine called from 8 threads at once.
//
// The routines keep no static mutable data, so calls from several threads on
// shared read-only samples, each thread with its own outputs, copies to sort
// and start values, must give exactly what one thread gives.  The results of
// a single-threaded pass are computed first; then 8 threads, released
// together, run every routine over every sample several times, each starting
// at another sample so that different routines overlap, and every result is
// compared with the single-threaded one, bit for bit.  tools/check-threads
// builds this with ThreadSanitizer, which reports any data race on the way.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "double_bits.h"
#include "estimators/estimators.h"
#include "sorting/sorting.h"

namespace {

typedef std::uint64_t u64;

// Everything one sample gives: the five estimates, the start values the
// M-estimators leave behind, and the bits of the array the sort leaves.
struct Outcome {
    std::vector<u64> bits;
    bool operator==(const Outcome &o) const { return bits == o.bits; }
};

const double kAdmConstant = 1.2533141373155001;  // sqrt(pi / 2)
const double kMadConstant = 1.4826;
const double kTol = 1.4901161193847656e-08;      // sqrt(.Machine$double.eps)
const int kMaxit = 80;

Outcome run(const std::vector<double> &x)
{
    const int n = static_cast<int>(x.size());
    Outcome o;
    // The sort and the median work in place: on a copy of their own.
    std::vector<double> sorted(x), forMedian(x);
    oqs(sorted.data(), 1, n);
    double med, adm, mad, loc, scale;
    median_f_(forMedian.data(), n, &med);
    const double center = n > 0 ? med : 0.0;
    adm_f_(x.data(), n, &center, &kAdmConstant, &adm);
    mad_f_(x.data(), n, &center, &kMadConstant, &mad);
    const double s = mad > 0.0 && mad < 1e300 ? mad : 1.0;
    double mu = center;
    robLoc_f_(x.data(), n, &mu, &s, &kMaxit, &kTol, &loc);
    double s2 = s;
    robScale_f_(x.data(), n, &center, &s2, &kMaxit, &kTol, &scale);
    for (double v : {med, adm, mad, loc, mu, scale, s2})
        o.bits.push_back(bitsOf(v));
    for (double v : sorted)
        o.bits.push_back(bitsOf(v));
    for (double v : forMedian)
        o.bits.push_back(bitsOf(v));
    return o;
}

// Samples of 0 to 300 values: small ones take the sort's sweep, larger ones
// its block partition; ties, signed zeros, NaN and infinities among them.
std::vector<std::vector<double>> samples()
{
    u64 s = 12345;
    auto next = [&s]() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return s >> 11;
    };
    std::vector<std::vector<double>> all;
    for (int k = 0; k < 120; k++) {
        const int n = k < 60 ? k : 60 + static_cast<int>(next() % 241);
        std::vector<double> x(static_cast<std::size_t>(n));
        for (double &v : x) {
            switch (next() % 8) {
            case 0: v = -0.0; break;
            case 1: v = static_cast<double>(next() % 4); break;
            case 2: v = k % 7 == 0 ? fromBits(0x7ff8000000000000ULL | next()) : 0.0; break;
            case 3: v = k % 11 == 0 ? fromBits(0x7ff0000000000000ULL) : 1e300; break;
            default: v = static_cast<double>(next() % 2000001) * 1e-6 - 1.0; break;
            }
        }
        all.push_back(x);
    }
    return all;
}

} // namespace

int main()
{
    const int kThreads = 8, kRounds = 4;
    const std::vector<std::vector<double>> input = samples();  // shared, read only
    const std::size_t m = input.size();

    std::vector<Outcome> expected;
    for (const auto &x : input)
        expected.push_back(run(x));

    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t]() {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            for (int r = 0; r < kRounds; r++)
                for (std::size_t k = 0; k < m; k++) {
                    const std::size_t i = (k + static_cast<std::size_t>(t) * m / kThreads) % m;
                    if (!(run(input[i]) == expected[i]))
                        mismatches[static_cast<std::size_t>(t)]++;
                }
        });
    }
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go.store(true);
    for (auto &th : threads)
        th.join();

    int total = 0;
    for (int t = 0; t < kThreads; t++)
        total += mismatches[static_cast<std::size_t>(t)];
    const long calls = static_cast<long>(kThreads) * kRounds * static_cast<long>(m) * 6;
    std::printf("%d threads, %ld calls of the six routines on %zu shared samples: "
                "%d results differ from one thread's\n",
                kThreads, calls, m, total);
    return total == 0 ? 0 : 1;
}

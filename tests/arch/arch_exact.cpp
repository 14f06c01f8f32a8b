// arch_exact.cpp - prints the bits of every estimate over a fixed table of
// samples, and checks the sort on hostile input against the scan version.
//
// tools/check-arch builds this driver for several architectures and flag
// sets, runs each build (under qemu-user where the machine is another), and
// compares the outputs line for line with tests/arch/expected.txt, written
// on x86-64, and with the x86-64 build of the same run.  So every line must
// come out of integer arithmetic and the library alone: the samples are
// drawn by a generator implemented here on 64-bit integers, values are made
// from bit patterns or by exact scalings, and nothing here calls libm.
//
// Output, one record a line:
//   S <case> n=<n> med=<hex> adm=<hex> mad=<hex> loc=<hex> locmu=<hex>
//     scale=<hex> scales=<hex> sorted=<digest>
//   R <block> <digest>     (every estimate of a block of random samples)
//   sort <inputs> <digest> (every arrangement the sort left)
// Any disagreement of the sort with the scan version prints a line starting
// "FAIL" and makes the exit status 1.
//
//   arch_exact           the table, the random blocks and the sort check
//   arch_exact -v        the random samples one line each (to find a
//                        difference that a block's digest shows)
//
// This unit is compiled with plain flags; only the library's units get the
// flags under test, so the scan version here is the IEEE reference.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "double_bits.h"
#include "estimators/estimators.h"
#include "oqs_scan.h"
#include "sorting/sorting.h"

namespace {

typedef std::uint64_t u64;

// splitmix64: the same stream on every machine.
struct Rng {
    u64 s;
    explicit Rng(u64 seed) : s(seed) {}
    u64 next()
    {
        u64 z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned k) { return static_cast<unsigned>(next() % k); }
    // Uniform on [-1, 1) in steps of 2^-52: an integer times a power of two.
    double symmetric() { return static_cast<double>(static_cast<std::int64_t>(next() >> 11) - (1LL << 52)) * 0x1p-52; }
    // A sum of four uniforms, roughly bell-shaped; exact (53-bit integers).
    double bell()
    {
        std::int64_t t = 0;
        for (int k = 0; k < 4; k++)
            t += static_cast<std::int64_t>(next() >> 13) - (1LL << 50);
        return static_cast<double>(t) * 0x1p-50;
    }
};

// FNV-1a over 64-bit words.
struct Digest {
    u64 h = 0xcbf29ce484222325ULL;
    void add(u64 w)
    {
        for (int k = 0; k < 8; k++) {
            h ^= (w >> (8 * k)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    }
    void add(double v) { add(bitsOf(v)); }
};

const double kInf = fromBits(0x7ff0000000000000ULL);
const double kMax = fromBits(0x7fefffffffffffffULL);
const double kMinNormal = fromBits(0x0010000000000000ULL);
const double kDenormMin = fromBits(0x0000000000000001ULL);
const double kNaN = fromBits(0x7ff8000000000000ULL);
const double kNA = fromBits(0x7ff00000000007a2ULL);  // R's NA_real_
// The constants the R functions pass: sqrt(pi / 2), 1.4826 and
// sqrt(.Machine$double.eps), by their bits.
const double kAdmConstant = fromBits(0x3ff40d931ff62705ULL);
const double kMadConstant = 1.4826;
const double kTol = fromBits(0x3e50000000000000ULL);

struct Result {
    double med, adm, mad, loc, locmu, scale, scales;
    u64 sorted;
};

// Every estimator on x, as the R functions chain them: the median as centre,
// the MAD as the scale of robLoc and the start of robScale (1 where it is
// 0 or not finite, so that the iterations run).
Result estimate(const std::vector<double> &x, int maxit)
{
    const int n = static_cast<int>(x.size());
    Result r;
    std::vector<double> y(x);
    median_f_(y.data(), n, &r.med);
    Digest d;
    for (double v : y)
        d.add(v);
    r.sorted = d.h;
    const double center = n > 0 ? r.med : 0.0;
    adm_f_(x.data(), n, &center, &kAdmConstant, &r.adm);
    mad_f_(x.data(), n, &center, &kMadConstant, &r.mad);
    const u64 m = bitsOf(r.mad) & 0x7fffffffffffffffULL;
    const double s = (m == 0 || m >= 0x7ff0000000000000ULL) ? 1.0 : r.mad;
    double mu = center;
    robLoc_f_(x.data(), n, &mu, &s, &maxit, &kTol, &r.loc);
    r.locmu = mu;
    double s2 = s;
    robScale_f_(x.data(), n, &center, &s2, &maxit, &kTol, &r.scale);
    r.scales = s2;
    return r;
}

// The bits of an estimate; any NaN prints as "nan".  The sign and payload of
// a NaN that arithmetic makes are the hardware's (x86-64 sets the sign of
// inf * 0, the others do not), and R tells NA from NaN by a payload that
// arithmetic may or may not carry, on any machine; neither is ours to fix.
std::string hex(double v)
{
    if ((bitsOf(v) & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL)
        return "nan";
    char b[24];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(bitsOf(v)));
    return b;
}

void printSample(const char *name, const std::vector<double> &x, int maxit = 80)
{
    const Result r = estimate(x, maxit);
    std::printf("S %s n=%zu med=%s adm=%s mad=%s loc=%s locmu=%s scale=%s scales=%s sorted=%016llx\n",
                name, x.size(), hex(r.med).c_str(), hex(r.adm).c_str(), hex(r.mad).c_str(),
                hex(r.loc).c_str(), hex(r.locmu).c_str(), hex(r.scale).c_str(),
                hex(r.scales).c_str(), static_cast<unsigned long long>(r.sorted));
}

// A value for the hostile tables: ties, signed zeros, the ends of the range,
// NaN with payloads, or any bit pattern.
double hostile(Rng &g, bool nan)
{
    static const u64 special[] = {
        0x0000000000000000ULL, 0x8000000000000000ULL,  // +0, -0
        0x7ff0000000000000ULL, 0xfff0000000000000ULL,  // +-Inf
        0x7fefffffffffffffULL, 0xffefffffffffffffULL,  // +-max
        0x0000000000000001ULL, 0x8000000000000001ULL,  // +-denorm_min
        0x0010000000000000ULL, 0x800fffffffffffffULL,  // min normal, -largest subnormal
        0x3ff0000000000000ULL, 0xbff0000000000000ULL,  // +-1
        0x7ff8000000000000ULL, 0xfff8000000000000ULL,  // NaN, -NaN
        0x7ff00000000007a2ULL, 0x7ff8000000000001ULL,  // NA_real_, a payload
    };
    const unsigned k = g.below(nan ? 16 : 12);
    switch (g.below(4)) {
    case 0: return fromBits(special[k]);
    case 1: return static_cast<double>(static_cast<int>(g.below(5)) - 2);
    case 2: {
        // any pattern; where NaN is not wanted, the top exponent bit is
        // cleared, which leaves a finite value
        const u64 u = g.next();
        if (!nan && (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL)
            return fromBits(u & ~0x4000000000000000ULL);
        return fromBits(u);
    }
    default: return g.symmetric();
    }
}

void table()
{
    // Fixed samples: ties, signed zeros, the ends of the range.
    const std::vector<std::pair<const char *, std::vector<double>>> fixed = {
        {"empty", {}},
        {"one", {3.5}},
        {"one-negzero", {-0.0}},
        {"zeros-neg", {-0.0, -0.0}},
        {"zeros-mixed", {-0.0, 0.0}},
        {"zeros-mixed3", {0.0, -0.0, -0.0}},
        {"zeros-mixed4", {-0.0, 0.0, -0.0, 0.0}},
        {"zeros-and-one", {-0.0, -0.0, 1.0, -0.0}},
        {"ties-half", {1, 1, 1, 2, 3, 4}},
        {"ties-more", {5, 5, 5, 5, 1, 9}},
        {"ties-all", {7, 7, 7, 7, 7}},
        {"pair", {1.0, 2.0}},
        {"three", {3, 1, 2}},
        {"four", {4, 1, 3, 2}},
        {"gross", {9.8, 10.1, 10.0, 9.9, 10.2, 31.0}},
        {"outlier-far", {-0.8416212335729143, 0.0, 0.8416212335729143, 1e6}},
        {"max-pair", {kMax, kMax}},
        {"max-mixed", {kMax, -kMax, kMax, 1.0}},
        {"max-four", {kMax, kMax * 0.5, -kMax, kMax * 0.75}},
        {"near-overflow", {0x1p1023, 0x1.8p1023, 0x1p1022, -0x1p1023, 0x1.fp1023}},
        {"inf", {-kInf, 1.0, 2.0, kInf}},
        {"inf-odd", {kInf, kInf, 1.0}},
        {"subnormal", {kDenormMin, 2 * kDenormMin, 3 * kDenormMin, -kDenormMin, 5 * kDenormMin}},
        {"subnormal-even", {kDenormMin, -kDenormMin, 7 * kDenormMin, 2 * kDenormMin}},
        {"min-normal", {kMinNormal, kMinNormal * 0.5, kMinNormal * 3, -kMinNormal}},
        {"huge-and-tiny", {kMax, kDenormMin, 1.0, -kDenormMin, -kMax}},
        {"nan", {1.0, kNaN, 2.0}},
        {"na", {1.0, 2.0, kNA, 3.0}},
        {"nan-zeros", {kNaN, -0.0, 0.0, -0.0}},
    };
    for (const auto &c : fixed)
        printSample(c.first, c.second);

    // n = 0..40 of several kinds, and the same at the ends of the range.
    Rng g(20261216);
    char name[64];
    for (int n = 0; n <= 40; n++) {
        std::vector<double> x(static_cast<std::size_t>(n));
        const struct {
            const char *kind;
            double scale;
        } kinds[] = {{"bell", 1.0}, {"bell-tiny", 0x1p-1060}, {"bell-huge", 0x1p1020},
                     {"bell-small", 0x1p-600}};
        for (const auto &k : kinds) {
            for (double &v : x)
                v = g.bell() * k.scale;
            std::snprintf(name, sizeof name, "%s-%d", k.kind, n);
            printSample(name, x);
        }
        for (double &v : x)
            v = static_cast<double>(g.below(4));
        std::snprintf(name, sizeof name, "ties-%d", n);
        printSample(name, x);
        for (double &v : x)
            v = g.below(3) == 0 ? -0.0 : (g.below(2) == 0 ? 0.0 : g.symmetric());
        std::snprintf(name, sizeof name, "zeros-%d", n);
        printSample(name, x);
        for (double &v : x)
            v = hostile(g, false);
        std::snprintf(name, sizeof name, "hostile-%d", n);
        printSample(name, x);
        for (double &v : x)
            v = hostile(g, true);
        std::snprintf(name, sizeof name, "hostile-nan-%d", n);
        printSample(name, x);
        // A few passes only: the running estimates where they stop.
        for (double &v : x)
            v = g.bell() + 3.0;
        std::snprintf(name, sizeof name, "maxit2-%d", n);
        printSample(name, x, 2);
    }
}

// Random samples, n = 1..40, in blocks of 1000; a digest per block, or
// every sample when verbose.
void randomBlocks(bool verbose)
{
    Rng g(42);
    const int blocks = 20;
    for (int b = 0; b < blocks; b++) {
        Digest d;
        for (int k = 0; k < 1000; k++) {
            const int n = 1 + static_cast<int>(g.below(40));
            std::vector<double> x(static_cast<std::size_t>(n));
            const double scale = fromBits(static_cast<u64>(1023 - 40 + g.below(81)) << 52);
            const unsigned kind = g.below(4);
            for (double &v : x) {
                switch (kind) {
                case 0: v = g.bell() * scale; break;
                case 1: v = static_cast<double>(g.below(5)) * scale; break;
                case 2: v = g.below(8) == 0 ? g.bell() * 1024.0 : g.bell(); break;
                default: v = g.below(4) == 0 ? -0.0 : g.symmetric() * scale; break;
                }
            }
            const Result r = estimate(x, 80);
            const double all[] = {r.med, r.adm, r.mad, r.loc, r.locmu, r.scale, r.scales};
            for (double v : all)
                for (char c : hex(v))
                    d.add(static_cast<u64>(c));
            d.add(r.sorted);
            if (verbose) {
                std::printf("r %d.%d n=%d", b, k, n);
                for (double v : all)
                    std::printf(" %s", hex(v).c_str());
                std::printf(" %016llx\n", static_cast<unsigned long long>(r.sorted));
            }
        }
        std::printf("R %d %016llx\n", b, static_cast<unsigned long long>(d.h));
    }
}

// The sort on hostile input, whole arrays and sub-ranges, against the scans
// of tests/native/oqs_scan.h, byte for byte; lengths up to 300 so that the
// blocks of the partition and the window where they meet are reached.
int sortCheck()
{
    Rng g(7);
    Digest d;
    int failures = 0, inputs = 0;
    for (int k = 0; k < 3000; k++) {
        const int n = k < 600 ? k % 60 : 1 + static_cast<int>(g.below(300));
        std::vector<double> x(static_cast<std::size_t>(n) + 2);
        const unsigned mode = g.below(3);
        for (double &v : x) {
            if (mode == 0)
                v = hostile(g, true);
            else if (mode == 1)
                v = fromBits(g.next());  // any bit pattern
            else
                v = g.below(2) == 0 ? (g.below(2) == 0 ? -0.0 : 0.0) : (g.below(6) == 0 ? fromBits(0x7ff8000000000000ULL | g.next()) : static_cast<double>(g.below(3)));
        }
        // Positions 2..n+1 of n + 2, or a sub-range of them.
        int lo = 2, hi = n + 1;
        if (n > 4 && g.below(4) == 0) {
            lo = 2 + static_cast<int>(g.below(static_cast<unsigned>(n / 2)));
            hi = lo + static_cast<int>(g.below(static_cast<unsigned>(n + 1 - lo)));
        }
        std::vector<double> a(x), b(x);
        oqs(a.data(), lo, hi);
        ostiv_scan::oqs_scan(b.data(), lo, hi);
        inputs++;
        if (std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0) {
            failures++;
            if (failures <= 10)
                std::printf("FAIL sort input %d (n = %d, lo = %d, hi = %d): not as the scans leave it\n",
                            k, n, lo, hi);
        }
        for (double v : a)
            d.add(v);
    }
    std::printf("sort %d %016llx\n", inputs, static_cast<unsigned long long>(d.h));
    if (failures > 0)
        std::printf("FAIL sort: %d of %d inputs differ from the scans\n", failures, inputs);
    return failures > 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    table();
    randomBlocks(verbose);
    return sortCheck();
}

// oqs_test.cpp - the in-place quicksort of a range.
//
// Three oracles: std::sort for the values; a plain recursive transcription
// of the sort's steps (1-based, both sides by nested calls) for the exact
// arrangement, which shows in the order of -0.0 and +0.0: they compare equal,
// so only the steps decide where each ends up; and the sort as it was with
// the partition done by scans one value at a time (oqs_scan.h), which oqs must
// match byte for byte on every input, NaN payloads included.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sorting/sorting.h"
#include "oqs_scan.h"
#include "test_support.h"

namespace {

using namespace ostiv_test;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- reference of the steps, on 1-based arrays (x[0] is not used) ---------

// Insertion sweep of positions lo..hi: each step keeps the larger value and
// carries the smaller one down, always as far as lo.
void sweepRef(Vec &x, int lo, int hi)
{
    for (int i = lo + 1; i <= hi; i++) {
        double v = x[i];
        for (int j = i - 1; j >= lo; j--) {
            x[j + 1] = x[j] > v ? x[j] : v;
            v = v < x[j] ? v : x[j];
        }
        x[lo] = v;
    }
}

// Quicksort of positions lo..hi.  Ranges with hi - lo <= small go to the
// sweep; the library's threshold is 16, other values give the arrangement
// that a different threshold would produce.
void sortRef(Vec &x, int lo, int hi, int small)
{
    if (hi - lo <= small) {
        if (hi <= lo)
            return;
        sweepRef(x, lo, hi);
        return;
    }
    const int mid = static_cast<int>((static_cast<long long>(lo) + hi) / 2);
    if (x[lo] > x[mid]) std::swap(x[lo], x[mid]);
    if (x[mid] > x[hi]) std::swap(x[mid], x[hi]);
    if (x[lo] > x[mid]) std::swap(x[lo], x[mid]);
    const double p = x[mid];
    int i = lo, j = hi;
    do {
        while (x[i] < p) i++;
        while (x[j] > p) j--;
        if (i <= j) {
            std::swap(x[i], x[j]);
            i++;
            j--;
        }
    } while (i <= j);
    if (j - lo < hi - i) {
        if (lo < j) sortRef(x, lo, j, small);
        if (i < hi) sortRef(x, i, hi, small);
    } else {
        if (i < hi) sortRef(x, i, hi, small);
        if (lo < j) sortRef(x, lo, j, small);
    }
}

const int kThreshold = 16;         // the library's
const int kSweepOnly = INT_MAX;    // every range goes to the sweep

// v with positions lo..hi (1-based) arranged by the reference.
Vec byRef(const Vec &v, int lo, int hi, int small = kThreshold)
{
    Vec x(v.size() + 1);
    std::copy(v.begin(), v.end(), x.begin() + 1);
    sortRef(x, lo, hi, small);
    return Vec(x.begin() + 1, x.end());
}

// v with positions lo..hi arranged by oqs, with guard values around it.
Vec byOqs(const Vec &v, int lo, int hi)
{
    Guarded g(v);
    oqs(g.data(), lo, hi);
    EXPECT_TRUE(g.guardsIntact()) << "oqs wrote outside the array";
    return g.values();
}

Vec byOqs(const Vec &v) { return byOqs(v, 1, static_cast<int>(v.size())); }

// ---- data -------------------------------------------------------------------

// Values from a pool of `distinct` values; both zeros come first in the pool.
// distinct = 0 draws values spread over [-1, 1) mixed with zeros.
Vec draw(std::mt19937_64 &rng, std::size_t n, int distinct)
{
    static const double pool[] = {-0.0, 0.0, 1.0, -1.0, 2.5, -3.0, 0.125,
                                  1e300, -1e-300, 7.0, -0.5, 42.0};
    const int poolSize = static_cast<int>(sizeof pool / sizeof pool[0]);
    Vec v(n);
    for (double &x : v) {
        if (distinct > 0 && distinct <= poolSize) {
            x = pool[rng() % distinct];
        } else if (distinct > poolSize) {
            x = static_cast<double>(rng() % distinct) - distinct / 2;
        } else {
            const std::uint64_t r = rng();
            x = (r % 8 == 0) ? ((r >> 3) % 2 ? 0.0 : -0.0)
                             : static_cast<double>(r >> 11) * 0x1p-52 - 1.0;
        }
    }
    return v;
}

::testing::AssertionResult SameValues(const Vec &a, const Vec &b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); i++)
        if (!(a[i] == b[i]))
            return ::testing::AssertionFailure() << "index " << i << ": " << show(a[i])
                                                 << " vs " << show(b[i]);
    return ::testing::AssertionSuccess();
}

Vec stdSorted(Vec v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// ---- tests ------------------------------------------------------------------

TEST(Oqs, RangesOfAtMostOneValueChangeNothing)
{
    const Vec v = {5.0, -0.0, 3.0, 0.0, 1.0, -2.0};
    const struct { int lo, hi; } cases[] = {{1, 0}, {1, 1}, {3, 3}, {6, 6}, {4, 2}, {6, 1}};
    for (const auto &c : cases)
        EXPECT_TRUE(SameBits(byOqs(v, c.lo, c.hi), v)) << "lo " << c.lo << ", hi " << c.hi;
    oqs(nullptr, 1, 0); // an empty sample: nothing may be read
}

// The threshold is on hi - lo: 17 values are swept alone, 18 are partitioned
// first.  Each side shows in the order of the zeros, on some of the arrays.
TEST(Oqs, SeventeenValuesAreSweptAndEighteenPartitionedFirst)
{
    const struct { int n, taken, other; } cases[] = {
        {17, kSweepOnly, kThreshold - 1}, // the sweep, not a partition
        {18, kThreshold, kSweepOnly},     // a partition, not the sweep alone
    };
    std::mt19937_64 rng(17);
    for (const auto &c : cases) {
        int distinguishing = 0;
        for (int t = 0; t < 300; t++) {
            const Vec v = draw(rng, c.n, t % 2 ? 2 : 4);
            const Vec got = byOqs(v), taken = byRef(v, 1, c.n, c.taken);
            ASSERT_TRUE(SameBits(got, taken)) << "n " << c.n << ", array " << t;
            distinguishing += !SameBits(taken, byRef(v, 1, c.n, c.other));
        }
        EXPECT_GT(distinguishing, 0) << "no array of " << c.n << " tells the two paths apart";
    }
}

TEST(Oqs, ArrangesEqualValuesExactlyAsItsSteps)
{
    std::mt19937_64 rng(20240601);
    const int distincts[] = {2, 3, 4, 6, 0};
    for (int t = 0; t < 1500; t++) {
        const std::size_t n = t < 1200 ? rng() % 301 : rng() % 3001;
        const Vec v = draw(rng, n, distincts[t % 5]);
        const int hi = static_cast<int>(n);
        ASSERT_TRUE(SameBits(byOqs(v), byRef(v, 1, hi))) << "array " << t;
    }
}

TEST(Oqs, SortsStructuredArrays)
{
    const struct {
        const char *name;
        double (*value)(int i, int n);
    } shapes[] = {
        {"ascending", [](int i, int) { return static_cast<double>(i); }},
        {"descending", [](int i, int n) { return static_cast<double>(n - i); }},
        {"constant", [](int, int) { return 7.0; }},
        {"zeros of both signs", [](int i, int) { return i % 3 ? 0.0 : -0.0; }},
        {"few distinct", [](int i, int) { return static_cast<double>((i * 7) % 3); }},
        {"organ pipe", [](int i, int n) { return static_cast<double>(std::min(i, n - i)); }},
        {"sawtooth", [](int i, int) { return static_cast<double>(i % 17); }},
    };
    for (const auto &s : shapes) {
        for (int n : {300, 301, 512}) {
            Vec v(n);
            for (int i = 0; i < n; i++)
                v[i] = s.value(i, n);
            const Vec got = byOqs(v);
            EXPECT_TRUE(SameValues(got, stdSorted(v))) << s.name << ", n " << n;
            EXPECT_EQ(sortedBits(got), sortedBits(v)) << s.name << ", n " << n;
            EXPECT_TRUE(SameBits(got, byRef(v, 1, n))) << s.name << ", n " << n;
        }
    }
}

TEST(Oqs, SortsASubRangeAndLeavesTheRestInPlace)
{
    const struct { int lo, hi; } cases[] = {{5, 50}, {5, 21}, {5, 22}, {44, 60}, {1, 30}, {2, 59}};
    std::mt19937_64 rng(60);
    for (const auto &c : cases) {
        for (int t = 0; t < 20; t++) {
            const Vec v = draw(rng, 60, t % 2 ? 4 : 0);
            const Vec got = byOqs(v, c.lo, c.hi);
            for (int p = 1; p <= 60; p++) {
                if (p < c.lo || p > c.hi) {
                    ASSERT_TRUE(SameBits(got[p - 1], v[p - 1])) << "position " << p;
                }
            }
            const Vec inside(got.begin() + c.lo - 1, got.begin() + c.hi);
            const Vec before(v.begin() + c.lo - 1, v.begin() + c.hi);
            EXPECT_TRUE(SameValues(inside, stdSorted(before))) << c.lo << ".." << c.hi;
            EXPECT_TRUE(SameBits(got, byRef(v, c.lo, c.hi))) << c.lo << ".." << c.hi;
        }
    }
}

// NaN compares neither less nor greater: the scans stop on it.  The order
// around it means nothing, but the sort must end, stay in its range and keep
// the values.
TEST(Oqs, EndsAndStaysInRangeWithNaN)
{
    const struct {
        int n;
        std::vector<int> nanAt; // positions, 1-based
    } cases[] = {
        {10, {2}},       {10, {9}},         {10, {5}},        {17, {2, 16}},
        {18, {9}},       {200, {2}},        {200, {199}},     {200, {100}},
        {200, {2, 50, 100, 150, 199}},      {40, {}},
    };
    std::mt19937_64 rng(7);
    for (const auto &c : cases) {
        Vec v = draw(rng, c.n, c.n % 3 ? 3 : 0);
        for (int p : c.nanAt)
            v[p - 1] = kNaN;
        if (c.nanAt.empty())
            std::fill(v.begin(), v.end(), kNaN);
        // Sort 2..n-1 so that a value on each side is outside the range.
        const Vec got = byOqs(v, 2, c.n - 1);
        EXPECT_TRUE(SameBits(got.front(), v.front())) << "n " << c.n;
        EXPECT_TRUE(SameBits(got.back(), v.back())) << "n " << c.n;
        EXPECT_EQ(sortedBits(Vec(got.begin() + 1, got.end() - 1)),
                  sortedBits(Vec(v.begin() + 1, v.end() - 1)))
            << "n " << c.n;
    }
}

TEST(Oqs, AgreesWithStdSortOnManyRandomArrays)
{
    std::mt19937_64 rng(5000);
    const int distincts[] = {1, 2, 3, 5, 12, 100, 1000, 0};
    for (int t = 0; t < 3000; t++) {
        // Lengths 0..5000, short ones more often.
        const std::size_t n = rng() % (1 + rng() % 5001);
        const Vec v = draw(rng, n, distincts[t % 8]);
        const Vec got = byOqs(v);
        ASSERT_TRUE(SameValues(got, stdSorted(v))) << "array " << t << ", n " << n;
        ASSERT_EQ(sortedBits(got), sortedBits(v)) << "array " << t << ", n " << n;
    }
}

// lo + hi overflows an int here; the midpoint must still lie between them.
// An array of INT_MAX doubles is reserved as address space only (16 GiB,
// no memory behind it) and just the pages of positions lo..hi are made
// usable: a touch anywhere else in the array faults.
TEST(Oqs, HandlesPositionsNearTheTopOfTheIntRange)
{
    const int count = 300, hi = INT_MAX, lo = hi - count + 1;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = static_cast<std::size_t>(hi) * sizeof(double);
    void *map = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        GTEST_SKIP() << "cannot reserve 16 GiB of address space";
    double *x = static_cast<double *>(map);
    const std::size_t first = (static_cast<std::size_t>(lo) - 1) * sizeof(double) / page * page;
    ASSERT_EQ(mprotect(static_cast<char *>(map) + first, bytes - first, PROT_READ | PROT_WRITE), 0);

    std::mt19937_64 rng(31);
    const Vec v = draw(rng, count, 4);
    std::copy(v.begin(), v.end(), x + (lo - 1));
    oqs(x, lo, hi);
    // The midpoint of lo..hi sits where that of 1..count does, so the
    // arrangement is the same.
    EXPECT_TRUE(SameBits(Vec(x + (lo - 1), x + hi), byRef(v, 1, count)));
    munmap(map, bytes);
}

// ---- the block partition against the scans ---------------------------------

// A NaN whose payload (and sign) tells it from every other one made here.
double nanNo(std::uint64_t k, bool negative = false)
{
    return fromBits((negative ? 0xfff8000000000000ULL : 0x7ff8000000000000ULL) | (k + 1));
}

// The inputs that the partition finds hard: ties with the pivot (which stop
// both scans), signed zeros, NaN (which stops both scans, and whose order
// shows in its payload), infinities, and ordered shapes whose stops all sit
// at one end of the range.
const struct HardShape {
    const char *name;
    double (*value)(std::mt19937_64 &rng, int i, int n);
} kHardShapes[] = {
    {"random doubles", [](std::mt19937_64 &rng, int, int) {
         return static_cast<double>(rng() >> 11) * 0x1p-52 - 0.5; }},
    {"zeros of both signs among values", [](std::mt19937_64 &rng, int, int) {
         const std::uint64_t r = rng();
         return r % 4 == 0 ? ((r >> 2) % 2 ? 0.0 : -0.0)
                           : static_cast<double>(r >> 11) * 0x1p-52 - 0.5; }},
    {"-0, +0 and one other value", [](std::mt19937_64 &rng, int, int) {
         const double v[] = {-0.0, 0.0, 1.0};
         return v[rng() % 3]; }},
    {"-0 and +0 only", [](std::mt19937_64 &rng, int, int) {
         return rng() % 2 ? 0.0 : -0.0; }},
    {"five values", [](std::mt19937_64 &rng, int, int) {
         return static_cast<double>(rng() % 5); }},
    {"constant", [](std::mt19937_64 &, int, int) { return 7.0; }},
    {"NaN with payloads among values", [](std::mt19937_64 &rng, int i, int) {
         const std::uint64_t r = rng();
         return r % 8 == 0 ? nanNo(static_cast<std::uint64_t>(i), (r >> 3) % 2)
                           : static_cast<double>(r % 7) - 3.0; }},
    {"NaN only, each its own payload", [](std::mt19937_64 &, int i, int) {
         return nanNo(static_cast<std::uint64_t>(i)); }},
    {"NaN at the ends and the middle", [](std::mt19937_64 &rng, int i, int n) {
         return i == 0 || i == n - 1 || i == (n - 1) / 2
                    ? nanNo(static_cast<std::uint64_t>(i))
                    : static_cast<double>(rng() % 9); }},
    {"infinities and extremes", [](std::mt19937_64 &rng, int, int) {
         const double inf = std::numeric_limits<double>::infinity();
         const double v[] = {inf, -inf, std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 0.0, -0.0, 1.0};
         return v[rng() % 8]; }},
    {"ascending", [](std::mt19937_64 &, int i, int) { return static_cast<double>(i); }},
    {"descending", [](std::mt19937_64 &, int i, int n) { return static_cast<double>(n - i); }},
    {"descending runs of equal values", [](std::mt19937_64 &, int i, int n) {
         return static_cast<double>((n - i) / 5); }},
    {"organ pipe", [](std::mt19937_64 &, int i, int n) {
         return static_cast<double>(std::min(i, n - i)); }},
    {"sawtooth", [](std::mt19937_64 &, int i, int) { return static_cast<double>(i % 17); }},
    {"ascending, one value out of place", [](std::mt19937_64 &rng, int i, int) {
         return rng() % 64 == 0 ? -1.0 : static_cast<double>(i); }},
};

// Lengths around the multiples of the block (64 positions, and 8 in a test
// build) and the threshold of the sweep, and some long ones.
const int kHardLengths[] = {18,  19,  24,  31,  33,  63,  64,  65,  100, 127,  128,
                            129, 130, 191, 192, 193, 255, 256, 257, 300, 1000, 4097};

Vec hardInput(const HardShape &s, std::mt19937_64 &rng, int n)
{
    Vec v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++)
        v[i] = s.value(rng, i, n);
    return v;
}

// v with positions lo..hi arranged by the scan version.
Vec byScans(Vec v, int lo, int hi)
{
    if (!v.empty())
        ostiv_scan::oqs_scan(v.data(), lo, hi);
    return v;
}

TEST(Oqs, LeavesEveryHardInputExactlyAsTheScansDo)
{
    std::mt19937_64 rng(64);
    for (const auto &s : kHardShapes) {
        for (int n : kHardLengths) {
            for (int t = 0; t < 4; t++) {
                const Vec v = hardInput(s, rng, n);
                ASSERT_TRUE(SameBits(byOqs(v), byScans(v, 1, n)))
                    << s.name << ", n " << n << ", array " << t;
                // A sub-range, with values around it that must stay.
                const int lo = 1 + static_cast<int>(rng() % static_cast<unsigned>(n / 3 + 1));
                const int hi = n - static_cast<int>(rng() % static_cast<unsigned>(n / 3 + 1));
                ASSERT_TRUE(SameBits(byOqs(v, lo, hi), byScans(v, lo, hi)))
                    << s.name << ", n " << n << ", positions " << lo << ".." << hi;
            }
        }
    }
}

TEST(Oqs, LeavesLongRandomArraysExactlyAsTheScansDo)
{
    std::mt19937_64 rng(100000);
    const int distincts[] = {0, 2, 3, 12, 100, 100000};
    for (int t = 0; t < 12; t++) {
        const int n = 20000 + static_cast<int>(rng() % 50000);
        const Vec v = draw(rng, static_cast<std::size_t>(n), distincts[t % 6]);
        ASSERT_TRUE(SameBits(byOqs(v), byScans(v, 1, n))) << "array " << t << ", n " << n;
    }
}

// An array flush against an inaccessible page, on one side or the other: a
// read of the position just outside the range faults.
class Fenced {
public:
    Fenced(const Vec &v, bool flushEnd)
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = v.size() * sizeof(double);
        inner_ = (bytes + page_ - 1) / page_ * page_;
        total_ = inner_ + 2 * page_;
        void *map = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        map_ = static_cast<char *>(map);
        if (mprotect(map_ + page_, inner_, PROT_READ | PROT_WRITE) != 0)
            return;
        data_ = reinterpret_cast<double *>(flushEnd ? map_ + page_ + inner_ - bytes : map_ + page_);
        std::copy(v.begin(), v.end(), data_);
    }
    ~Fenced()
    {
        if (map_ != nullptr)
            munmap(map_, total_);
    }
    Fenced(const Fenced &) = delete;
    Fenced &operator=(const Fenced &) = delete;

    double *data() const { return data_; }

private:
    std::size_t page_ = 0, inner_ = 0, total_ = 0;
    char *map_ = nullptr;
    double *data_ = nullptr;
};

TEST(Oqs, ReadsNothingBeforeOrAfterItsRange)
{
    std::mt19937_64 rng(4096);
    for (const auto &s : kHardShapes) {
        for (int n : {18, 65, 129, 257, 513, 3001}) {
            for (bool flushEnd : {false, true}) {
                const Vec v = hardInput(s, rng, n);
                Fenced f(v, flushEnd);
                ASSERT_NE(f.data(), nullptr) << "cannot map fenced pages";
                oqs(f.data(), 1, n);
                EXPECT_TRUE(SameBits(Vec(f.data(), f.data() + n), byScans(v, 1, n)))
                    << s.name << ", n " << n;
            }
        }
    }
}

} // namespace

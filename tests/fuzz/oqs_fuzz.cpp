// oqs_fuzz.cpp - libFuzzer target for the in-place sort oqs.
//
// Each input becomes an array of doubles and a range lo..hi of it (positions
// from 1, inclusive, hi <= lo included).  After oqs the range must hold the
// same values bit for bit (so +0/-0 and NaN payloads survive), in ascending
// order unless a NaN is among them, and nothing outside the range may have
// changed: neither the rest of the array nor guard values on both sides of
// it.  AddressSanitizer watches the heap block around the guards.
//
// Beyond that, the arrangement must be the one the scan version of the sort
// (tests/native/oqs_scan.h) leaves, byte for byte: the whole array is
// compared with memcmp.  The same holds for oqs_block8, the sort built with
// blocks of 8 positions, where most partitions end where the blocks meet,
// and for oqs_fast_math, the sort built with -ffast-math, which lets the
// compiler assume that there is no NaN, on both of its paths (tools/check-fuzz
// compiles oqs.cpp again under those names).  Each is also run on the range alone, copied
// into a heap block of exactly its length, so that AddressSanitizer reports
// a read just outside it.
//
// Input layout: two bytes for lo, two for hi, then the values, decoded as
// tests/fuzz/fuzz_input.h says.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_input.h"
#include "oqs_scan.h"
#include "sorting/sorting.h"

// src/sorting/oqs.cpp built with -DOSTIV_SORT_BLOCK=8 -Doqs=oqs_block8,
// with -ffast-math -Doqs=oqs_fast_math, and with its plain C++ path and
// -ffast-math -Doqs=oqs_scalar_fast_math.
extern "C" void oqs_block8(double *x, int lo, int hi);
extern "C" void oqs_fast_math(double *x, int lo, int hi);
extern "C" void oqs_scalar_fast_math(double *x, int lo, int hi);

namespace {

const int kGuard = 8;
const std::uint64_t kGuardBits = 0x7ff4deadbeef0000ULL;  // a NaN with a payload

using ostiv_fuzz::bitsOf;

[[noreturn]] void fail(const char *what, int lo, int hi, int n)
{
    std::fprintf(stderr, "oqs: %s (lo = %d, hi = %d, n = %d)\n", what, lo, hi, n);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const unsigned a = data[0] | (data[1] << 8), b = data[2] | (data[3] << 8);
    const std::vector<double> values = ostiv_fuzz::decodeValues(data + 4, size - 4);
    const int n = static_cast<int>(values.size());

    // lo in 1..n; hi from lo - 2 to n, so empty and one-value ranges occur.
    const int lo = 1 + static_cast<int>(a % static_cast<unsigned>(n > 0 ? n : 1));
    const int hi = lo - 2 + static_cast<int>(b % static_cast<unsigned>(n - lo + 3));

    std::vector<double> buf(static_cast<std::size_t>(n) + 2 * kGuard, ostiv_fuzz::fromBits(kGuardBits));
    std::copy(values.begin(), values.end(), buf.begin() + kGuard);
    const std::vector<double> before = buf;
    double *x = buf.data() + kGuard;  // x[0] is position 1

    oqs(x, lo, hi);

    // Outside lo..hi (and the guards): every bit as before.
    const int first = kGuard + lo - 1, last = kGuard + hi - 1;  // indices in buf
    for (int i = 0; i < static_cast<int>(buf.size()); i++)
        if ((hi <= lo || i < first || i > last) && bitsOf(buf[i]) != bitsOf(before[i]))
            fail("a value outside the range changed", lo, hi, n);
    if (hi <= lo)
        return 0;

    // Inside: the same multiset of bit patterns.
    std::vector<std::uint64_t> was, now;
    bool nan = false;
    for (int i = first; i <= last; i++) {
        was.push_back(bitsOf(before[i]));
        now.push_back(bitsOf(buf[i]));
        nan = nan || std::isnan(buf[i]);
    }
    std::sort(was.begin(), was.end());
    std::sort(now.begin(), now.end());
    if (was != now)
        fail("the values in the range are not the ones it held", lo, hi, n);

    // Ascending, where the order has a meaning.
    if (!nan)
        for (int i = first; i < last; i++)
            if (buf[i] > buf[i + 1])
                fail("the range is not sorted", lo, hi, n);

    // Exactly as the scans leave it, guards included.
    std::vector<double> scans = before;
    ostiv_scan::oqs_scan(scans.data() + kGuard, lo, hi);
    const std::size_t bytes = buf.size() * sizeof(double);
    const struct {
        void (*sort)(double *, int, int);
        const char *differs;
    } builds[] = {
        {oqs, "the arrangement differs from the scans'"},
        {oqs_block8, "with blocks of 8, the arrangement differs from the scans'"},
        {oqs_fast_math, "with -ffast-math, the arrangement differs from the scans'"},
        {oqs_scalar_fast_math,
         "plain path with -ffast-math, the arrangement differs from the scans'"},
    };
    for (const auto &b : builds) {
        std::vector<double> other = before;
        b.sort(other.data() + kGuard, lo, hi);
        if (std::memcmp(other.data(), scans.data(), bytes) != 0)
            fail(b.differs, lo, hi, n);
    }

    // The range alone, in a heap block of its own length.
    const int m = hi - lo + 1;
    for (const auto &b : builds) {
        double *y = new double[static_cast<std::size_t>(m)];
        std::copy(before.begin() + first, before.begin() + last + 1, y);
        b.sort(y, 1, m);
        const bool same = std::memcmp(y, scans.data() + first, m * sizeof(double)) == 0;
        delete[] y;
        if (!same)
            fail("sorted on its own, the range differs from the scans'", lo, hi, n);
    }
    return 0;
}

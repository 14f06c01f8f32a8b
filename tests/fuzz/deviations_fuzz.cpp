// deviations_fuzz.cpp - libFuzzer target for median_f_, adm_f_ and mad_f_.
//
// Each input becomes a sample, a centre and a constant.  Every routine must
// give, bit for bit, what a plain reference written here gives:
//
//   median  the scan version of the sort (tests/native/oqs_scan.h), then the
//           middle value, or the two middle values summed and halved (each
//           halved first where two finite ones overflow).  The sort's order
//           of -0 and +0 and of NaN decides which values are in the middle,
//           and so the sign of a zero median; only the scans' order gives it.
//   adm     (constant / n) * the sum, from 0.0 in index order, of |x - centre|
//   mad     the median above of |x - centre|, times the constant
//
// The median is also checked against std::nth_element where there is no
// NaN, as a value (== ignores the sign of zero): a second reference that
// shares nothing with the sort.  median_f_ must leave the sample exactly as
// the scans do; adm_f_ and mad_f_ must leave it untouched.  Each routine gets
// a heap block of exactly n values, so that AddressSanitizer reports a read
// past either end.  The same holds for the routines built with -ffast-math
// (tools/check-fuzz compiles median.cpp again under the names *_fast_math).
//
// Input layout: a byte for the centre, a byte for the constant, then the
// values (tests/fuzz/fuzz_input.h).  This unit is compiled without
// contraction, so the reference's arithmetic is as written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "estimators/estimators.h"
#include "fuzz_input.h"
#include "oqs_scan.h"

extern "C" void median_f_fast_math(double *x, int n, double *result);
extern "C" void adm_f_fast_math(const double *x, int n, const double *center,
                                const double *constant, double *result);
extern "C" void mad_f_fast_math(const double *x, int n, const double *center,
                                const double *constant, double *result);

namespace {

using ostiv_fuzz::bitsOf;
using ostiv_fuzz::Block;
using ostiv_fuzz::fromBits;

[[noreturn]] void fail(const char *what, const char *build, double got, double want, int n)
{
    std::fprintf(stderr, "%s (%s, n = %d): %a [%016llx], reference %a [%016llx]\n", what, build,
                 n, got, static_cast<unsigned long long>(bitsOf(got)), want,
                 static_cast<unsigned long long>(bitsOf(want)));
    std::abort();
}

bool finite(double v) { return (bitsOf(v) & 0x7fffffffffffffffULL) < 0x7ff0000000000000ULL; }

// The median of y as the routine defines it; sorts y with the scans.
double referenceMedian(std::vector<double> &y)
{
    const int n = static_cast<int>(y.size());
    ostiv_scan::oqs_scan(y.data(), 1, n);
    const int h = n / 2;
    if (n % 2 != 0)
        return y[h];
    const double upper = y[h], lower = y[h - 1];
    const double med = (upper + lower) * 0.5;
    if (std::isinf(med) && finite(upper) && finite(lower))
        return upper * 0.5 + lower * 0.5;
    return med;
}

// The median's value from a selection, for samples without NaN.
double selectedMedian(std::vector<double> y)
{
    const std::size_t n = y.size(), h = n / 2;
    std::nth_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(h), y.end());
    const double upper = y[h];
    if (n % 2 != 0)
        return upper;
    const double lower = *std::max_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(h));
    const double med = (upper + lower) * 0.5;
    if (std::isinf(med) && finite(upper) && finite(lower))
        return upper * 0.5 + lower * 0.5;
    return med;
}

bool sameBits(const double *a, const std::vector<double> &b)
{
    return b.empty() || std::memcmp(a, b.data(), b.size() * sizeof(double)) == 0;
}

struct Build {
    void (*median)(double *, int, double *);
    void (*adm)(const double *, int, const double *, const double *, double *);
    void (*mad)(const double *, int, const double *, const double *, double *);
    const char *name;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<double> x = ostiv_fuzz::decodeValues(data + 2, size - 2);
    const int n = static_cast<int>(x.size());

    // The centre: the sample's median (as the R functions pass it), a zero
    // of either sign, or a special value.
    double center;
    std::vector<double> sortedByScans(x);
    const double refMedian = n > 0 ? referenceMedian(sortedByScans) : fromBits(0x7ff8000000000000ULL);
    switch (data[0] % 4) {
    case 0: center = n > 0 ? refMedian : 0.0; break;
    case 1: center = 0.0; break;
    case 2: center = -0.0; break;
    default: center = ostiv_fuzz::special(data[0] / 4u); break;
    }
    const double constants[] = {1.0, 1.2533141373155001, 1.4826, -1.0, 0.0,
                                fromBits(0x7ff0000000000000ULL), fromBits(0x7ff8000000000000ULL),
                                fromBits(1)};
    const double constant = constants[data[1] % 8];

    // References.
    double refAdm = constant / static_cast<double>(n);
    {
        double sum = 0.0;
        for (int i = 0; i < n; i++)
            sum = sum + std::fabs(x[i] - center);
        refAdm = refAdm * sum;
    }
    double refMad = fromBits(0x7ff8000000000000ULL);
    if (n > 0) {
        std::vector<double> d(x.size());
        for (int i = 0; i < n; i++)
            d[i] = std::fabs(x[i] - center);
        refMad = referenceMedian(d) * constant;
    }

    // The second reference, where the order of the values is defined.
    if (n > 0 && std::none_of(x.begin(), x.end(), [](double v) { return std::isnan(v); })) {
        const double sel = selectedMedian(x);
        if (!(sel == refMedian || (std::isnan(sel) && std::isnan(refMedian))))
            fail("the scans' median differs from nth_element's", "reference", refMedian, sel, n);
    }

    const Build builds[] = {
        {median_f_, adm_f_, mad_f_, "as built"},
        {median_f_fast_math, adm_f_fast_math, mad_f_fast_math, "with -ffast-math"},
    };
    for (const Build &b : builds) {
        double got;
        {
            Block y(x);
            b.median(y.p, n, &got);
            if (bitsOf(got) != bitsOf(refMedian))
                fail("median_f_", b.name, got, refMedian, n);
            if (n > 0 && !sameBits(y.p, sortedByScans))
                fail("median_f_ left the sample otherwise than the scans", b.name, got, refMedian, n);
        }
        // adm_f_ and mad_f_: the reference's bits, and the sample untouched.
        const struct {
            const char *routine, *changed;
            void (*run)(const double *, int, const double *, const double *, double *);
            double want;
        } deviations[] = {{"adm_f_", "adm_f_ changed the sample", b.adm, refAdm},
                          {"mad_f_", "mad_f_ changed the sample", b.mad, refMad}};
        for (const auto &d : deviations) {
            Block y(x);
            d.run(y.p, n, &center, &constant, &got);
            if (bitsOf(got) != bitsOf(d.want))
                fail(d.routine, b.name, got, d.want, n);
            if (!sameBits(y.p, x))
                fail(d.changed, b.name, got, d.want, n);
        }
    }
    return 0;
}

// median.cpp - the median and the absolute deviations about a centre.
#include "estimators/strict_fp.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "estimators/estimators.h"
#include "sorting/sorting.h"

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t magnitudeBits(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u & 0x7fffffffffffffffULL;
}

bool isInfinite(double v) { return magnitudeBits(v) == 0x7ff0000000000000ULL; }
bool isFinite(double v) { return magnitudeBits(v) < 0x7ff0000000000000ULL; }
} // namespace

extern "C" void median_f_(double *x, int n, double *result)
{
    // An empty sample has no middle; x must not be read.
    if (n <= 0) {
        *result = NaN;
        return;
    }
    oqs(x, 1, n);
    const int h = n / 2;
    if (n % 2 != 0) {
        *result = x[h];
        return;
    }
    const double upper = x[h], lower = x[h - 1];
    double med = (upper + lower) * 0.5;
    // Two finite middle values always have a finite median; halve each
    // first where their sum overflows.  Both are then at least 2^970 in size,
    // so each halving is exact and even a fused form gives the same result.
    // The tests look at the exponent bits: under -ffinite-math-only a
    // compiler may take std::isinf for false and std::isfinite for true, and
    // clang on some targets (aarch64) has no pragma that stops it.
    if (isInfinite(med) && isFinite(upper) && isFinite(lower))
        med = upper * 0.5 + lower * 0.5;
    *result = med;
}

extern "C" void adm_f_(const double *x, int n, const double *center,
                       const double *constant, double *result)
{
    // (constant / n) first, for every n: n = 0 then gives inf * 0 = NaN.
    const double q = *constant / static_cast<double>(n);
    const double c = *center;
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum = sum + std::fabs(x[i] - c);
    *result = q * sum;
}

extern "C" void mad_f_(const double *x, int n, const double *center,
                       const double *constant, double *result)
{
    if (n <= 0) {
        *result = NaN;
        return;
    }
    double *d = static_cast<double *>(std::malloc(sizeof(double) * static_cast<std::size_t>(n)));
    // NaN is the library's sign of a failed computation.
    if (d == nullptr) {
        *result = NaN;
        return;
    }
    const double c = *center;
    for (int i = 0; i < n; i++)
        d[i] = std::fabs(x[i] - c);
    median_f_(d, n, result);
    *result = *result * *constant;
    std::free(d);
}

// robloc_fuzz.cpp - libFuzzer target for robLoc_f_, the M-estimate of
// location with the scale held fixed.
//
// Each input becomes a sample, a start location, a scale, maxit and tol
// (tests/fuzz/m_call.h).  Every call must keep the contract of m_call.h:
// at most maxit passes, the running estimate at *mu, the sample untouched.
// A tolerance of 0 allows no pass, and with no value a pass must give NaN.  The routine built with -ffast-math
// must give the same bits (a NaN as a NaN) after the same number of passes.
//
// Where the sample and the start are finite and the scale is a normal
// positive double small enough that n * scale cannot overflow, the location
// must be finite and within the range of the sample and the start, widened by
// kOvershoot of its width on each side (up to rounding).  Why: a pass maps m
// to g(m) = m + s * sum psi((x_i - m) / s) / (n B), whose slope
// 1 - sum psi'(u_i) / (n B) lies in [1 - 1 / (2B), 1), since psi' is in
// (0, 1/2].  The root m* is inside the sample's range, and
// g(m) - m* = g'(t) (m - m*) for some t between them: no pass moves away from
// the root, and a pass that crosses it lands at most 1 / (2B) - 1 = 0.20996
// of the distance beyond it.  The sample's range alone is not a bound: from
// m = 0 with x = (0, 10 nine times) and s = 1e6, one pass gives 10.89.
//
// Outside that case (a NaN or an infinity in the sample, a start that is not
// finite, a scale that is not positive or is subnormal, whose reciprocal
// overflows so that a value equal to the running location gives 0 * Inf, or
// one so large that the step overflows) the contract alone is checked.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "estimators/estimators.h"
#include "m_call.h"

// src/estimators/roblocscale.cpp built with -ffast-math under another name.
extern "C" void robLoc_f_fast_math(const double *x, int n, double *mu, const double *s,
                                   const int *maxit, const double *tol, double *result);

namespace {

using namespace ostiv_fuzz;

const double kB = 0.413241928283814;  // E psi'(Z) for a standard normal Z
const double kOvershoot = 1.0 / (2.0 * kB) - 1.0;

using Routine = void (*)(const double *, int, double *, const double *, const int *,
                         const double *, double *);

Outcome call(Routine routine, const char *build, const MCase &c)
{
    return countedCall("robLoc_f_", build, c, c.location,
                       [&](const double *x, int n, double &mu, double &result) {
                           routine(x, n, &mu, &c.scale, &c.maxit, &c.tol, &result);
                       });
}

// The widened range of the comment above, in halves of the values so that
// its width cannot overflow; false where the case is not one it holds for.
bool halfBounds(const MCase &c, double &low, double &high, double &slack)
{
    const std::size_t n = c.x.size();
    if (n == 0 || !allFinite(c.x) || !std::isfinite(c.location))
        return false;
    if (!(c.scale >= DBL_MIN && c.scale <= DBL_MAX / 4 / static_cast<double>(n)))
        return false;
    double lo = c.location, hi = c.location;
    for (double v : c.x) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double width = hi * 0.5 - lo * 0.5;
    low = lo * 0.5 - kOvershoot * width;
    high = hi * 0.5 + kOvershoot * width;
    if (!(std::fabs(low) <= DBL_MAX / 8 && std::fabs(high) <= DBL_MAX / 8))
        return false;
    // Rounding: of the sum (relative to the size of its terms, at most the
    // width), and where (x - m) / s is subnormal, its last bits, worth up to
    // s * 2^-1074 / B per pass; and the subnormal grid of m itself.
    slack = std::ldexp(std::fabs(lo * 0.5) + std::fabs(hi * 0.5) + width, -30) +
            std::ldexp(c.scale, -1060) + std::ldexp(1.0, -1050);
    return true;
}

// This target's checks of a call, beyond the contract of m_call.h.
void checkLocation(const MCase &c, const Outcome &built)
{
    // tol + tol is not above a zero tol: no pass.
    if (c.tol == 0 && bitsOf(built.result) != bitsOf(c.location))
        fail("robLoc_f_", "as built", "a pass ran with tol = 0", c, built);

    // A pass runs where |tol + tol| > tol.
    if (noValueChecked("robLoc_f_", c, built,
                       c.maxit > 0 && (c.tol < 0 || (c.tol > 0 && c.tol < HUGE_VAL))))
        return;

    double low, high, slack;
    if (halfBounds(c, low, high, slack)) {
        const double half = built.result * 0.5;
        if (!std::isfinite(built.result) || half < low - slack || half > high + slack)
            fail("robLoc_f_", "as built",
                 "the location is not finite or leaves the range of the sample and the start "
                 "widened by 0.21 of its width",
                 c, built);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzInput(data, size, "robLoc_f_", robLoc_f_, robLoc_f_fast_math, call, checkLocation);
}

// robscale_fuzz.cpp - libFuzzer target for robScale_f_, the M-estimate of
// scale with the location held fixed.
//
// Each input becomes a sample, a fixed location, a start scale, maxit and tol
// (tests/fuzz/m_call.h).  Every call must keep the contract of m_call.h:
// at most maxit passes, the running estimate at *s, the sample untouched.
// With no value, or one value equal to the location, a pass must end in NaN.
// The routine built with -ffast-math must give the same bits (a NaN as a NaN)
// after the same number of passes.
//
// A pass maps s to h(s) = s * v(s), v(s)^2 = (2/n) sum tanh(d_i / (2c s))^2
// with d_i = |x_i - mu|.  h is increasing (s^2 tanh(a / s)^2 is, for a >= 0),
// so from any start the passes move monotonically towards the root s* of
// v = 1 and never cross it.  Let k be the number of values other than mu.
//   k > n/2:  s* is bounded by M / (2c atanh(sqrt(n / (2k)))) <= M K above,
//             M = max d_i, K = 1 / (2c atanh(sqrt(1/2))) = 1.517, and by
//             dmin / (2c atanh(sqrt(n / (2k)))) below, dmin the least d_i > 0.
//   k <= n/2: v <= 1 always: the scale only shrinks, towards 0; once
//             s * c is too small for its reciprocal, a value equal to mu
//             gives 0 * Inf, a NaN.
// Checked, for a finite sample and location and a normal positive start at
// most DBL_MAX / 4, with M at most DBL_MAX / 4:
//   - no value equal to mu: the scale is finite and in [0, max(start, M K)]
//     (a start far above the root can underflow every term of the sum to 0,
//     and the scale with it: 0 is allowed);
//   - k > n/2: the same, where the lower bound of s* and the start are at
//     least 2^-900 and the start at most M 2^500, so that neither the
//     reciprocal overflows nor every term of the sum underflows;
//   - k <= n/2: the scale is NaN or in [0, start].
// (up to rounding).  Elsewhere the root may lie beyond the largest double
// (M above DBL_MAX / K: the scale overflows, then gives Inf * 0, a NaN,
// whatever the start), or the scale may fall so low that a value equal to mu
// makes it NaN; there the contract alone is checked.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "estimators/estimators.h"
#include "m_call.h"

// src/estimators/roblocscale.cpp built with -ffast-math under another name.
extern "C" void robScale_f_fast_math(const double *x, int n, const double *mu, double *s,
                                     const int *maxit, const double *tol, double *result);

namespace {

using namespace ostiv_fuzz;

const double kC = 0.37394112142347236;  // E tanh(Z / (2c))^2 = 1/2, Z standard normal

using Routine = void (*)(const double *, int, const double *, double *, const int *,
                         const double *, double *);

Outcome call(Routine routine, const char *build, const MCase &c)
{
    return countedCall("robScale_f_", build, c, c.scale,
                       [&](const double *x, int n, double &s, double &result) {
                           routine(x, n, &c.location, &s, &c.maxit, &c.tol, &result);
                       });
}

void checkBounds(const MCase &c, const Outcome &o)
{
    const double start = c.scale, mu = c.location;
    if (!allFinite(c.x) || !std::isfinite(mu) || !(start >= DBL_MIN && start <= DBL_MAX / 4))
        return;
    const std::size_t n = c.x.size();
    std::size_t k = 0;
    double most = 0, least = HUGE_VAL;
    for (double v : c.x) {
        const double d = std::fabs(v - mu);
        if (d > 0) {
            k++;
            least = std::min(least, d);
        }
        most = std::max(most, d);
    }
    const double grown = 1 + std::ldexp(1.0, -30);
    if (2 * k <= n) {
        if (!std::isnan(o.result) && !(o.result >= 0 && o.result <= start * grown))
            fail("robScale_f_", "as built",
                 "half or more of the values at mu, yet the scale is neither NaN nor in [0, start]",
                 c, o);
        return;
    }
    if (!(most <= DBL_MAX / 4))
        return;
    if (k < n) {
        const double least_root = least / (2 * kC * std::atanh(std::sqrt(n / (2.0 * k))));
        if (!(least_root >= std::ldexp(1.0, -900) && start >= std::ldexp(1.0, -900) &&
              start <= std::ldexp(most, 500)))
            return;
    }
    const double K = 1 / (2 * kC * std::atanh(std::sqrt(0.5)));
    const double upper = std::max(start, most * K) * grown;
    if (!(std::isfinite(o.result) && o.result >= 0 && o.result <= upper))
        fail("robScale_f_", "as built", "the scale is not finite, or outside [0, max(start, M K)]",
             c, o);
}

// This target's checks of a call, beyond the contract of m_call.h.
void checkScale(const MCase &c, const Outcome &built)
{
    // The first pass runs where |(2 + tol) - 1| > tol: for any tol <= 1.
    if (noValueChecked("robScale_f_", c, built, c.maxit > 0 && c.tol <= 1))
        return;
    // One value, at mu: the first pass gives a factor of 0, the second
    // 0 * Inf.
    if (c.x.size() == 1 && c.x[0] == c.location && std::isfinite(c.location) && c.scale > 0 &&
        c.scale < HUGE_VAL && c.maxit >= 2 && c.tol < 1 && !std::isnan(built.result))
        fail("robScale_f_", "as built", "one value at mu, yet the scale is not NaN", c, built);

    checkBounds(c, built);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzInput(data, size, "robScale_f_", robScale_f_, robScale_f_fast_math, call, checkScale);
}

// roblocscale.cpp - logistic M-estimators of location and of scale.
//
// psi(u) = tanh(u / 2).  Location: m <- m + s * sum psi((x - m) / s) / (n B),
// with B = E psi'(Z).  Scale: s <- s * sqrt((2 / n) * sum rho((x - mu) / s)),
// rho(u) = tanh(u / (2c))^2, with c chosen so that E rho(Z) = 1/2.
//
// The order of every operation below is part of the result: reciprocals are
// computed once and multiplied, halving is a multiplication by 0.5, and sums
// run in index order from 0.0.  Do not "simplify" them.
#include "estimators/strict_fp.h"

#include <cmath>

#include "estimators/estimators.h"

namespace {
const double B = 0.413241928283814;    // E psi'(Z), Z standard normal
const double C = 0.37394112142347236;  // E tanh(Z / (2C))^2 = 1/2
} // namespace

extern "C" void robLoc_f_(const double *x, int n, double *mu, const double *s,
                          const int *maxit, const double *tol, double *result)
{
    double m = *mu;
    const double sigma = *s;
    const double t = *tol;
    const double r = 1.0 / sigma;
    const double w = 1.0 / (static_cast<double>(n) * B);
    const int kmax = *maxit;

    // A NaN step or tolerance fails the test and ends the loop.
    double d = t + t;
    for (int k = 0; std::fabs(d) > t && k < kmax; k++) {
        double sum = 0.0;
        for (int i = 0; i < n; i++)
            sum = sum + std::tanh(((x[i] - m) * r) * 0.5);
        // rounded(sum): with no value in the sample, sum is known to be 0.0,
        // and clang's -ffinite-math-only (on targets where no pragma stops
        // it) would make 0 * inf a 0 rather than the NaN of an empty sample.
        d = rounded((rounded(sum) * sigma) * w);
        m = m + d;
        *mu = m;
    }
    *result = m;
}

extern "C" void robScale_f_(const double *x, int n, const double *mu, double *s,
                            const int *maxit, const double *tol, double *result)
{
    double sigma = *s;
    const double t = *tol;
    const double q = 2.0 / static_cast<double>(n);
    const int kmax = *maxit;

    double v = 2.0 + t;
    for (int k = 0; std::fabs(v - 1.0) > t && k < kmax; k++) {
        const double r = 1.0 / (sigma * C);
        const double m = *mu;
        double sum = 0.0;
        for (int i = 0; i < n; i++) {
            const double u = std::tanh(((x[i] - m) * r) * 0.5);
            sum = sum + rounded(u * u);
        }
        v = std::sqrt(rounded(sum) * q);  // rounded(): as in robLoc_f_
        sigma = sigma * v;
        *s = sigma;
    }
    *result = sigma;
}

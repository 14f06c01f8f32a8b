// estimators.h - the numeric routines of ostiv.
//
// Plain functions on an array of n doubles; they know nothing of R.  Scalars
// come by address and every estimate is stored through `result`.  A numeric
// failure shows as NaN in the result; there are no error codes.
#ifndef OSTIV_ESTIMATORS_H
#define OSTIV_ESTIMATORS_H

#ifdef __cplusplus
extern "C" {
#endif

// Logistic M-estimate of location with the scale *s held fixed, started at
// *mu.  *mu is overwritten with the running estimate after every pass.
void robLoc_f_(const double *x, int n, double *mu, const double *s,
               const int *maxit, const double *tol, double *result);

// Logistic M-estimate of scale with the location *mu held fixed, started at
// *s.  *s is overwritten with the running estimate after every pass.
void robScale_f_(const double *x, int n, const double *mu, double *s,
                 const int *maxit, const double *tol, double *result);

// Median of x[0..n-1]; leaves x sorted ascending.  n <= 0 gives NaN and reads
// nothing.
void median_f_(double *x, int n, double *result);

// (*constant / n) * sum |x_i - *center|.  n = 0 gives NaN.
void adm_f_(const double *x, int n, const double *center,
            const double *constant, double *result);

// *constant * median |x_i - *center|, through a scratch array of its own.
// n <= 0, or a scratch array that cannot be had, gives NaN.
void mad_f_(const double *x, int n, const double *center,
            const double *constant, double *result);

#ifdef __cplusplus
}
#endif

#endif

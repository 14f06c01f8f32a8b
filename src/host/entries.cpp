// entries.cpp - the .Call entry points: R objects in, plain pointers to the
// numeric routines, a fresh one-element double vector out.
//
// Every call into R that can raise an error (LENGTH, Rf_allocVector, REAL,
// INTEGER) comes before the entry takes memory of its own: an R error is a
// longjmp and would strand it.
#include <cstdlib>
#include <cstring>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "estimators/estimators.h"
#include "host/host.h"

namespace {

// A scalar parameter contributes its first element; a zero-length one has
// none to read.
inline void need_first(SEXP a, const char *name, const char *entry)
{
    if (Rf_xlength(a) < 1)
        Rf_error("%s: '%s' has length zero", entry, name);
}

typedef void deviation_fn(const double *, int, const double *, const double *, double *);

SEXP deviation(SEXP x, SEXP center, SEXP constant, deviation_fn *routine, const char *entry)
{
    const int n = LENGTH(x);
    need_first(center, "center", entry);
    need_first(constant, "constant", entry);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
    double *res = REAL(result);
    const double *px = REAL(x), *pcenter = REAL(center), *pconstant = REAL(constant);

    // Both routines only read x (mad_f_ sorts a scratch array of its own).
    routine(px, n, pcenter, pconstant, res);
    Rf_unprotect(1);
    return result;
}

// The two M-estimators share their arguments; they differ in which of mu and
// s is the start value.  The routine writes its running estimate through the
// start value's address, so it gets a private copy.
SEXP m_estimate(SEXP x, SEXP mu, SEXP s, SEXP maxit, SEXP tol, bool location, const char *entry)
{
    const int n = LENGTH(x);
    need_first(mu, "mu", entry);
    need_first(s, "s", entry);
    need_first(maxit, "maxit", entry);
    need_first(tol, "tol", entry);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
    double *res = REAL(result);
    const double *px = REAL(x), *pmu = REAL(mu), *ps = REAL(s), *ptol = REAL(tol);
    const int *pmaxit = INTEGER(maxit);

    if (location) {
        double start = pmu[0];
        robLoc_f_(px, n, &start, ps, pmaxit, ptol, res);
    } else {
        double start = ps[0];
        robScale_f_(px, n, pmu, &start, pmaxit, ptol, res);
    }
    Rf_unprotect(1);
    return result;
}

} // namespace

extern "C" SEXP median_c(SEXP x)
{
    const int n = LENGTH(x);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
    double *res = REAL(result);
    const double *px = REAL(x);

    // median_f_ sorts what it is given, so it gets a private copy.  An empty
    // sample needs none (and a zero-size malloc may return NULL).
    double *copy = NULL;
    if (n > 0) {
        copy = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
        if (copy == NULL)
            Rf_error("median_c: could not allocate a copy of %d values", n);
        std::memcpy(copy, px, sizeof(double) * static_cast<size_t>(n));
    }
    median_f_(copy, n, res);
    std::free(copy);
    Rf_unprotect(1);
    return result;
}

extern "C" SEXP adm_c(SEXP x, SEXP center, SEXP constant)
{
    return deviation(x, center, constant, adm_f_, "adm_c");
}

extern "C" SEXP mad_c(SEXP x, SEXP center, SEXP constant)
{
    return deviation(x, center, constant, mad_f_, "mad_c");
}

extern "C" SEXP robLoc_c(SEXP x, SEXP mu, SEXP s, SEXP maxit, SEXP tol)
{
    return m_estimate(x, mu, s, maxit, tol, true, "robLoc_c");
}

extern "C" SEXP robScale_c(SEXP x, SEXP mu, SEXP s, SEXP maxit, SEXP tol)
{
    return m_estimate(x, mu, s, maxit, tol, false, "robScale_c");
}

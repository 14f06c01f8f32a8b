// host.h - the .Call entry points of ostiv.
//
// Each takes the sample first, allocates and protects a one-element double
// result, hands plain pointers to a numeric routine and returns the result.
// Types are not coerced: the sample and the double parameters must be double
// vectors and maxit an integer vector, or R's accessors raise an error.  A
// scalar parameter contributes its first element; a zero-length one is an
// error.  No entry point modifies its arguments.
#ifndef OSTIV_HOST_H
#define OSTIV_HOST_H

#include <Rinternals.h>

extern "C" {
SEXP median_c(SEXP x);
SEXP adm_c(SEXP x, SEXP center, SEXP constant);
SEXP mad_c(SEXP x, SEXP center, SEXP constant);
SEXP robLoc_c(SEXP x, SEXP mu, SEXP s, SEXP maxit, SEXP tol);
SEXP robScale_c(SEXP x, SEXP mu, SEXP s, SEXP maxit, SEXP tol);
}

#endif

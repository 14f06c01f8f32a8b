# Argument checks shared by the estimators.
#
# The estimators are called thousands of times on small samples, so the checks
# of their common case (a plain double x, arguments left at their defaults)
# are written inline there with primitives only.  The helpers below run for
# the rest: an x that needs coercion, and scalar arguments that were given.
# Each returns the argument as the entry points take it (a bare double, or an
# integer for maxit) and raises its error in the name of the estimator that
# called it.

# x that is not a double vector: integer and logical are numbers, anything
# else (a factor is an integer vector too) is refused.
as_sample <- function(x) {
    if (!(is.integer(x) || is.logical(x)) || is.factor(x))
        fail("'x' must be a double, integer or logical vector")
    as.double(x)
}

check_number <- function(value, name) {
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value))
        fail(sprintf("'%s' must be a single finite number", name))
    as.double(value)
}

check_scale <- function(scale) {
    if (!is.numeric(scale) || length(scale) != 1L || !is.finite(scale) || scale <= 0)
        fail("'scale' must be NULL or a single positive finite number")
    as.double(scale)
}

check_maxit <- function(maxit) {
    if (!is.numeric(maxit) || length(maxit) != 1L || !is.finite(maxit) ||
        maxit < 0 || maxit > .Machine$integer.max || maxit != trunc(maxit))
        fail("'maxit' must be a single whole number from 0 to .Machine$integer.max")
    as.integer(maxit)
}

check_tol <- function(tol) {
    if (!is.numeric(tol) || length(tol) != 1L || !is.finite(tol) || tol <= 0)
        fail("'tol' must be a single positive finite number")
    as.double(tol)
}

# The messages of the inline checks, kept here so that the estimators' bodies
# stay short.
fail_na_rm <- function() fail("'na.rm' must be TRUE or FALSE")
fail_long <- function() fail("'x' has more than .Machine$integer.max values, which is not supported")

# Raises msg as an error of the exported function that called the helper.
fail <- function(msg) stop(simpleError(msg, sys.call(-2L)))

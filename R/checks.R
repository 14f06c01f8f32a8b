# Argument checks shared by the estimators.
#
# The estimators are called thousands of times on small samples, so an
# argument left at its default is not checked (missing() tells), and x and
# na.rm are checked in the front door (R/front.R) with primitives first.  The
# helpers below run for the rest: an x that needs coercion, and arguments
# that were given.
# Each returns the argument as the entry points take it (a bare double, or an
# integer for maxit); `call` is the user's call, for the error (R/conditions.R).

# x that is not a double vector: integer and logical are numbers, anything
# else (a factor is an integer vector too) is refused.
as_sample <- function(x, call) {
    if (!(is.integer(x) || is.logical(x)) || is.factor(x))
        fail_x(x, call)  # R/describe.R
    as.double(x)
}

check_number <- function(value, name, call) {
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value))
        fail(sprintf("'%s' must be a single finite number, not %s", name, describe_value(value)),
             call)
    as.double(value)
}

check_scale <- function(scale, call) {
    if (!is.numeric(scale) || length(scale) != 1L || !is.finite(scale) || scale <= 0)
        fail(paste("'scale' must be NULL or a single positive finite number, not",
                   describe_value(scale)), call)
    as.double(scale)
}

check_maxit <- function(maxit, call) {
    if (!is.numeric(maxit) || length(maxit) != 1L || !is.finite(maxit) ||
        maxit < 0 || maxit > .Machine$integer.max || maxit != trunc(maxit))
        fail(paste("'maxit' must be a single whole number from 0 to .Machine$integer.max, not",
                   describe_value(maxit)), call)
    as.integer(maxit)
}

# A tol below what the solvers can resolve is taken as that limit
# (tol_floor, R/front.R).
check_tol <- function(tol, call) {
    if (!is.numeric(tol) || length(tol) != 1L || !is.finite(tol) || tol <= 0)
        fail(paste("'tol' must be a single positive finite number, not", describe_value(tol)),
             call)
    if (tol < tol_floor) tol_floor else as.double(tol)
}

# The message of the front door's length check (R/front.R).
fail_long <- function(call) fail("'x' has more than .Machine$integer.max values, which is not supported", call)

check_flag <- function(value, name, call) {
    if (!is.logical(value) || length(value) != 1L || is.na(value))
        fail(sprintf("'%s' must be TRUE or FALSE, not %s", name, describe_value(value)), call)
    value
}

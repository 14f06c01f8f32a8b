# Samples at the ends of the double range.
#
# A native pass computes (x - mu) / s and sums tanh of it: with a scale s
# far from 1 the passes overflow, or lose bits to subnormal numbers.  The
# estimators therefore work on samples whose scale lies in the moderate
# window 2^-900 .. 2^900, and bring any other sample into it by dividing x
# by a power of two, which is exact: the estimate of x / 2^e times 2^e is
# then the estimate of x, to the bit, and x * 2^k has the estimates of x
# times 2^k.

# The moderate window, and whether scales s lie in it (FALSE for NA).
# Vectorised.  The prepared samples of both M-estimators (R/samples.R) hold
# it for their MADs.  prepared_sample, for one sample, robLoc's common case
# (R/estimators.R) and robLocScale's shortcut for one plain sample
# (R/locscale.R) test s > moderate_min & s < moderate_max inline, as a call
# would cost each a sizeable share on ten values; a test holds the three
# to this window at its edges (test-window.R).
moderate_min <- 0x1p-900
moderate_max <- 0x1p900
moderate <- function(s) {
    ok <- s > moderate_min & s < moderate_max
    !is.na(ok) & ok
}

# The resolution of doubles near a value m is resolution * abs(m): at most
# twice the spacing of doubles there.  A step or a bracket in the units of x
# below it cannot move or resolve an estimate near m.
resolution <- 0x1p-51

# The power of two e that brings the spread s of x about mu near 1, for
# x / 2^e.  spread(x, mu) is the raw statistic that gave s (its constant
# aside); where s overflowed to Inf from finite deviations, it is taken
# again on x / 4.  With `limit`, for a scale given by the user, e is kept
# large enough that no finite value of x overflows: a given scale can lie
# far below the spread of x.
pow2_exponent <- function(s, x, mu, spread, limit = FALSE) {
    if (s == Inf) return(floor(log2(spread(x * 0.25, mu * 0.25))) + 2)
    e <- floor(log2(s))
    if (limit && e < 0) {
        big <- max(abs(x[is.finite(x)]), 0)
        if (big > 0) e <- max(e, ceiling(log2(big)) - 1000)
    }
    e
}

# x * 2^e, exactly, for any e a double can hold (2^e itself may not).
times_pow2 <- function(x, e) {
    half <- trunc(e / 2)
    x * 2^half * 2^(e - half)
}

# Bringing sample x into the window: x / 2^e, with its location there,
# list(x, mu): the median of x / 2^e, or the given location mu scaled with
# it (centre_given = TRUE).  An estimate v made there is v * 2^e for x:
# times_pow2(v, e), which the estimators' skeleton applies once
# (m_estimates, R/samples.R).
into_window <- function(x, mu, e, centre_given) {
    x <- times_pow2(x, -e)
    list(x = x, mu = if (centre_given) times_pow2(mu, -e) else .Call(C_median_c, x))
}

# Sample x with raw MAD d about mu, outside the moderate window, as the
# estimators solve it: list(x, mu, s, e), x / 2^e with its location (as
# into_window gives it) and its MAD there, in the window.
moderate_sample <- function(x, mu, d, centre_given) {
    e <- pow2_exponent(d, x, mu, raw_mad)
    w <- into_window(x, mu, e, centre_given)
    list(x = w$x, mu = w$mu, s = .Call(C_mad_c, w$x, w$mu, 1) * mad_constant, e = e)
}

# The raw MAD and ADM (constant 1) of x about mu, as pow2_exponent takes them.
raw_mad <- function(x, mu) .Call(C_mad_c, x, mu, 1)
raw_adm <- function(x, mu) .Call(C_adm_c, x, mu, 1)

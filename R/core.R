# The rules of the two M-estimators, written once for robLoc, robScale and
# the groups of robLocScale.
#
# The callers check and prepare everything: `xs` is a list of samples, each a
# bare double vector without missing values and with at least one value;
# `n` holds their sizes, `mu` their medians (or the given location, for the
# scale) and `d` their raw MADs about it (the median absolute deviation,
# constant 1), so that a caller with both estimates of many groups works
# these out once.  `tol` is relative and no smaller than tol_floor.
#
# Per sample there is a case to settle (too few values, ties, infinities, a
# scale outside 2^-900 .. 2^900) and then the solving.  The common case is
# settled for all samples at once with vector operations; the rest go one by
# one through loc_one() and scale_one(), which hold every case.  Where an
# estimate stops short of tol within maxit passes, one warning of class
# ostiv_warning_maxit names `fname` and the user's `call` (robLocScale
# gathers these into one of its own).  robLoc settles the location's common
# case inline, exactly as loc_core does: a call of loc_core costs a sizeable
# share of robLoc on ten values.

# 1.4826 = 1 / qnorm(3/4), rounded as stats::mad does: the MAD then estimates
# the standard deviation at the normal.
mad_constant <- 1.4826

# sqrt(pi / 2): the ADM then estimates the standard deviation at the normal.
adm_constant <- sqrt(pi / 2)

# The default of tol, worked out once: evaluating the default expression on
# every call is a sizeable share of the cost of robLoc on ten values.
default_tol <- sqrt(.Machine$double.eps)

# The smallest relative tolerance the solvers work to.  A native pass sums n
# terms rounded to 2^-53, so its estimating function is known to a few
# units of 2^-52 at best; a root cannot be bracketed closer than that, and a
# tol below it is taken as this limit.
tol_floor <- 0x1p-46

# The native location iteration stops once a step is within this, in the
# units of x: a quarter of tol times the scale, so that what is left of the
# distance to the root is within tol for contraction factors up to 0.8, and
# never below what a step can still change in mu.
loc_step_tol <- function(tol, s, mu) tol * s * 0.25 + 0x1p-51 * abs(mu)

# Whether an infinite raw MAD d of x comes from overflowing deviations
# rather than from half or more of the values being infinite.
overflowed <- function(x, n) 2 * sum(is.infinite(x)) < n

# The power of two to divide x by to bring its MAD about mu near 1, from the
# raw MAD d where it is finite; where the deviations overflowed, from those
# of x / 4.
mad_power <- function(x, mu, d) {
    if (d < Inf) return(floor(log2(d)))
    y <- x * 0.25
    floor(log2(.Call(C_mad_c, y, mu * 0.25, 1))) + 2
}

# The ADM about loc, the scale of fewer than 4 values.  Worked out at a
# moderate scale where the sum would overflow or lose bits to subnormal
# numbers, so that it scales with x to the bit.
adm_scale <- function(x, loc) {
    s <- .Call(C_adm_c, x, loc, adm_constant)
    if (!(s > 0 && (s < 0x1p-900 || s > 0x1p900))) return(s)
    if (s == Inf && any(is.infinite(x))) return(s)
    e <- if (s < Inf) floor(log2(s)) else floor(log2(.Call(C_adm_c, x * 0.25, loc * 0.25, 1))) + 2
    times_pow2(.Call(C_adm_c, times_pow2(x, -e), times_pow2(loc, -e), adm_constant), e)
}

# Location.  `scale`: NULL for the MAD about the median, else the given
# scale (single samples only).  `explicit`: whether the user gave maxit.
loc_core <- function(xs, n, mu, d, scale, maxit, tol, explicit, fname, call) {
    est <- mu
    rest <- seq_along(mu)
    if (is.null(scale) && !explicit) {
        # The common case: 4 or more values and a MAD of moderate size.  The
        # native iteration from the median contracts fast with the MAD as
        # scale (at least half of the values lie within a MAD of the
        # median), and one call takes it to the root.
        s <- d * mad_constant
        go <- n >= 4L & s > 0x1p-900 & s < 0x1p900
        go <- !is.na(go) & go
        t <- loc_step_tol(tol, s, mu)
        for (i in rest)
            if (go[i]) est[i] <- .Call(C_robLoc_c, xs[[i]], mu[i], s[i], maxit, t[i])
        rest <- rest[!go]
    }
    short <- FALSE
    for (i in rest) {
        r <- loc_one(xs[[i]], n[i], mu[i], d[i], scale, maxit, tol, call)
        est[i] <- r[1]
        if (r[2] == 0) short <- TRUE
    }
    if (short) warn_maxit(fname, maxit, call)
    est
}

# Every case of the location of one sample x.  Returns c(estimate, certified
# or settled without solving).
loc_one <- function(x, n, mu, d, scale, maxit, tol, call) {
    # An infinite median means that half or more of the values are infinite
    # on one side: the estimate is there too.  (NaN: -Inf and Inf meet in the
    # middle.)
    if (!is.finite(mu)) return(c(mu, 1))
    given <- !is.null(scale)
    if (given) {
        s <- scale
    } else {
        # Below 4 values the MAD is no scale to hold fixed: one outlier among
        # 3 carries the M-estimate far past the median (inst/scripts/small-n.R).
        if (n < 4L) return(c(mu, 1))
        if (is.nan(d)) fail_native(call)
        # 0: more than half of the values tie.  Inf: half or more are
        # infinite.  Either way there is no scale to iterate with.
        if (d == 0 || (d == Inf && !overflowed(x, n))) return(c(mu, 1))
        s <- d * mad_constant
    }
    e <- 0
    if (!(s > 0x1p-900 && s < 0x1p900)) {
        # So large or small a scale would overflow the passes or lose bits to
        # subnormal numbers: solve for x / 2^e, which is exact.
        e <- if (given) rescale_power(s, x) else mad_power(x, mu, d)
        x <- times_pow2(x, -e)
        mu <- .Call(C_median_c, x)
        s <- if (given) times_pow2(s, -e) else .Call(C_mad_c, x, mu, 1) * mad_constant
    }
    est <- .Call(C_robLoc_c, x, mu, s, maxit, loc_step_tol(tol, s, mu))
    # A given scale more than 2^2000 times below the spread of x leaves
    # (x - mu) / scale undefined for some value; the sign of every deviation
    # is all that counts then, and the median balances them.
    if (is.nan(est)) return(c(if (e != 0) times_pow2(mu, e) else mu, 1))
    # An explicit maxit may stop the iteration short; a given scale may be
    # small against the spread of x, where the iteration crawls.  One or two
    # more passes tell, and a secant search from there, of at most maxit
    # passes too, finishes the work.
    ok <- 1
    if (maxit > 0L && !robLoc_converged(x, est, s, tol, given)) {
        r <- solve_location(x, est, s, maxit, tol)
        ok <- r[3]
        if (!is.nan(r[1])) est <- r[1]
    }
    c(if (e != 0) times_pow2(est, e) else est, ok)
}

# Scale about mu: the median (given = FALSE) or a given location.  `ties`:
# how many values of each sample equal its mu.
scale_core <- function(xs, n, mu, d, ties, given, maxit, tol, finite.corr, fname, call) {
    s0 <- d * mad_constant
    S <- s0
    # The common case: a MAD of moderate size, fewer than half of the values
    # at mu (so that the equation has a positive root), and 4 or more values
    # about the median.
    go <- (given | n >= 4L) & s0 > 0x1p-900 & s0 < 0x1p900 & 2 * ties != n & maxit > 0L
    go <- !is.na(go) & go
    short <- FALSE
    if (all(go)) {
        r <- solve_scale(xs, mu, s0, n, maxit, tol)
        S <- r[[1L]]
        short <- !all(r[[2L]])
    } else if (any(go)) {
        r <- solve_scale(xs[go], mu[go], s0[go], n[go], maxit, tol)
        S[go] <- r[[1L]]
        short <- !all(r[[2L]])
    }
    for (i in seq_along(go)[!go]) {
        r <- scale_one(xs[[i]], n[i], mu[i], d[i], ties[i], given, maxit, tol, call)
        S[i] <- r[1]
        if (r[2] == 0) short <- TRUE
    }
    if (short) warn_maxit(fname, maxit, call)
    if (finite.corr) S * finite_corr("robScale", n) else S
}

# Every case of the scale of one sample x.  Returns c(estimate, certified or
# settled without solving).
scale_one <- function(x, n, mu, d, ties, given, maxit, tol, call) {
    if (!given) {
        if (!is.finite(mu)) return(c(NaN, 1))
        # Below 4 values the M-estimate, like the MAD, collapses to 0
        # whenever two values tie; the ADM is far more efficient there and
        # does not (inst/scripts/small-n.R).
        if (n < 4L) return(c(adm_scale(x, mu), 1))
    }
    if (is.nan(d)) fail_native(call)
    # 0: more than half of the values equal mu.  The mean of rho then stays
    # below 1/2 for every positive scale, the equation has no positive root,
    # and the estimate is its limit, 0.  Inf: half or more are infinite.
    if (d == 0 || (d == Inf && !overflowed(x, n))) return(c(d, 1))
    s0 <- d * mad_constant
    e <- 0
    if (!(s0 > 0x1p-900 && s0 < 0x1p900)) {
        # Values far out may overflow to infinity, where rho is 1 as it was.
        e <- mad_power(x, mu, d)
        x <- times_pow2(x, -e)
        mu <- if (given) times_pow2(mu, -e) else .Call(C_median_c, x)
        s0 <- .Call(C_mad_c, x, mu, 1) * mad_constant
    }
    S <- s0
    ok <- 1
    # Exactly half of the values equal mu (possible at even n): the mean of
    # rho tends to 1/2 as the scale tends to 0 without reaching it, so there
    # is no positive root either, and the iteration would shrink the scale
    # at a rate that tends to 1.  The estimate is its start, the MAD,
    # whatever maxit and tol.
    if (maxit > 0L && 2 * ties != n) {
        r <- solve_scale(list(x), mu, s0, n, maxit, tol)
        S <- r[[1L]]
        ok <- r[[2L]]
    }
    c(if (e != 0) times_pow2(S, e) else S, ok)
}

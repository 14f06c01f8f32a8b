# The five estimators users call.
#
# Each one checks its arguments, turns x into a bare double vector, settles
# missing values and the empty sample, works out start values and scales
# through the package's own entry points, and makes the .Call.  The entry
# points check nothing and do not coerce, so everything they get is prepared
# here.  Nothing here calls another exported function: each would check its
# arguments again, and the cost per call is what the package is for.
# 2147483647 is .Machine$integer.max, the most values an entry point takes.

# 1.4826 = 1 / qnorm(3/4), rounded as stats::mad does: the MAD then estimates
# the standard deviation at the normal.
mad_constant <- 1.4826

# The default of tol, worked out once: evaluating the default expression on
# every call is a sizeable share of the cost of robLoc on ten values.
default_tol <- sqrt(.Machine$double.eps)

# sqrt(pi / 2): the ADM then estimates the standard deviation at the normal.
adm_constant <- sqrt(pi / 2)

med <- function(x, na.rm = FALSE) {
    if (!is.double(x)) x <- as_sample(x, sys.call())
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm(sys.call())
    x <- as.double(x)  # drops dims, names and any other attribute
    if (length(x) > 2147483647) fail_long(sys.call())
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    if (length(x) == 0L) return(NA_real_)
    .Call(C_median_c, x)
}

madn <- function(x, center, constant = 1.4826, na.rm = FALSE,
                 finite.corr = FALSE) {
    if (!is.double(x)) x <- as_sample(x, sys.call())
    if (!missing(center)) center <- check_number(center, "center", sys.call())
    if (!missing(constant)) constant <- check_number(constant, "constant", sys.call())
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm(sys.call())
    if (!missing(finite.corr)) check_flag(finite.corr, "finite.corr", sys.call())
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long(sys.call())
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    n <- length(x)
    if (n == 0L) return(NA_real_)
    if (missing(center)) {
        center <- .Call(C_median_c, x)
        # An infinite median leaves x - center undefined for the values
        # equal to it.
        if (!is.finite(center)) return(NaN)
    }
    s <- .Call(C_mad_c, x, center, constant)
    if (is.nan(s)) {
        # With a finite centre and no NaN in x, NaN is either 0 * Inf (a zero
        # constant and an infinite median deviation, NaN as for stats::mad)
        # or a routine that had no memory for its deviations.  With constant
        # 1 only the second gives NaN.
        d <- .Call(C_mad_c, x, center, 1)
        if (is.nan(d)) fail_native(sys.call())
        s <- d * constant
    }
    if (finite.corr) s * finite_corr("madn", n) else s
}

adm <- function(x, center, constant = sqrt(pi / 2), na.rm = FALSE) {
    if (!is.double(x)) x <- as_sample(x, sys.call())
    if (!missing(center)) center <- check_number(center, "center", sys.call())
    if (!missing(constant)) constant <- check_number(constant, "constant", sys.call())
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm(sys.call())
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long(sys.call())
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    if (length(x) == 0L) return(NA_real_)
    if (missing(center)) {
        center <- .Call(C_median_c, x)
        if (!is.finite(center)) return(NaN)
    }
    .Call(C_adm_c, x, center, constant)
}

robLoc <- function(x, scale = NULL, na.rm = FALSE, maxit = 80L,
                   tol = sqrt(.Machine$double.eps)) {
    if (!is.double(x)) x <- as_sample(x, sys.call())
    if (!is.null(scale)) scale <- check_scale(scale, sys.call())
    if (!missing(na.rm) && (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)))
        fail_na_rm(sys.call())
    if (!missing(maxit)) maxit <- check_maxit(maxit, sys.call())
    tol <- if (missing(tol)) default_tol else check_tol(tol, sys.call())
    x <- as.double(x)
    n <- length(x)
    if (n > 2147483647) fail_long(sys.call())
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
        n <- length(x)
    }
    if (n == 0L) return(NA_real_)
    mu <- .Call(C_median_c, x)
    # An infinite median means that half or more of the values are infinite
    # on one side: the estimate is there too.  (NaN: -Inf and Inf meet in the
    # middle.)
    if (!is.finite(mu)) return(mu)
    if (is.null(scale)) {
        # Below 4 values the MAD is no scale to hold fixed: one outlier among
        # 3 carries the M-estimate far past the median (tools/small-n.R).
        if (n < 4L) return(mu)
        scale <- .Call(C_mad_c, x, mu, mad_constant)
        # The common case.  With the MAD as scale the iteration contracts by
        # a factor well below 1 (at least half of the values lie within a
        # MAD of the median) and ends within tol of the root.
        if (!is.nan(scale) && scale > 0x1p-900 && scale < 0x1p900 && missing(maxit))
            return(.Call(C_robLoc_c, x, mu, scale, maxit, tol * scale))
        if (is.nan(scale)) fail_native(sys.call())
        # 0: more than half of the values tie.  Inf: half or more are
        # infinite.  Either way there is no scale to iterate with.
        if (scale == 0 || scale == Inf) return(mu)
        given <- FALSE
    } else {
        given <- TRUE
    }
    e <- 0
    if (!(scale > 0x1p-900 && scale < 0x1p900)) {
        # So large or small a scale would overflow the passes or lose bits to
        # subnormal numbers: solve for x / 2^e, which is exact.
        e <- if (given) rescale_power(scale, x) else floor(log2(scale))
        x <- times_pow2(x, -e)
        mu <- .Call(C_median_c, x)
        scale <- if (given) times_pow2(scale, -e) else .Call(C_mad_c, x, mu, mad_constant)
    }
    # tol is relative to the scale; the native step tolerance is in the
    # units of x.
    est <- .Call(C_robLoc_c, x, mu, scale, maxit, tol * scale)
    # A given scale more than 2^2000 times below the spread of x leaves
    # (x - mu) / scale undefined for some value; the sign of every deviation
    # is all that counts then, and the median balances them.
    if (is.nan(est)) return(if (e != 0) times_pow2(mu, e) else mu)
    # An explicit maxit may stop the iteration short; a given scale may be
    # small against the spread of x, where the iteration crawls.  One or two
    # more passes tell, and a secant search from there, of at most maxit
    # passes too, finishes the work.
    if (maxit > 0L && !robLoc_converged(x, est, scale, tol, given)) {
        r <- solve_location(x, est, scale, maxit, tol)
        if (!r[3]) warn_maxit("robLoc", maxit, sys.call())
        if (!is.nan(r[1])) est <- r[1]
    }
    if (e != 0) times_pow2(est, e) else est
}

robScale <- function(x, loc = NULL, na.rm = FALSE, maxit = 80L,
                     tol = sqrt(.Machine$double.eps), finite.corr = FALSE) {
    if (!is.double(x)) x <- as_sample(x, sys.call())
    if (!is.null(loc)) loc <- check_number(loc, "loc", sys.call())
    if (!missing(na.rm) && (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)))
        fail_na_rm(sys.call())
    if (!missing(maxit)) maxit <- check_maxit(maxit, sys.call())
    tol <- if (missing(tol)) default_tol else check_tol(tol, sys.call())
    if (!missing(finite.corr)) check_flag(finite.corr, "finite.corr", sys.call())
    x <- as.double(x)
    n <- length(x)
    if (n > 2147483647) fail_long(sys.call())
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
        n <- length(x)
    }
    if (n == 0L) return(NA_real_)
    given <- !is.null(loc)
    if (!given) {
        loc <- .Call(C_median_c, x)
        if (!is.finite(loc)) return(NaN)
        if (n < 4L) {
            # Below 4 values the M-estimate, like the MAD, collapses to 0
            # whenever two values tie; the ADM is far more efficient there
            # and does not (tools/small-n.R).
            s <- .Call(C_adm_c, x, loc, adm_constant)
            return(if (finite.corr) s * finite_corr("robScale", n) else s)
        }
    }
    s0 <- .Call(C_mad_c, x, loc, mad_constant)
    if (is.nan(s0)) fail_native(sys.call())
    # 0: more than half of the values equal loc.  The mean of rho then stays
    # below 1/2 for every positive scale, the equation has no positive root,
    # and the estimate is its limit, 0.  Inf: half or more are infinite.
    if (s0 == 0 || s0 == Inf) return(s0)
    e <- 0
    if (!(s0 > 0x1p-900 && s0 < 0x1p900)) {
        # Values far out may overflow to infinity, where rho is 1 as it was.
        e <- floor(log2(s0))
        x <- times_pow2(x, -e)
        loc <- if (given) times_pow2(loc, -e) else .Call(C_median_c, x)
        s0 <- .Call(C_mad_c, x, loc, mad_constant)
    }
    S <- s0
    # Exactly half of the values equal loc (possible at even n): the mean of
    # rho tends to 1/2 as the scale tends to 0 without reaching it, so there
    # is no positive root either, and the iteration would shrink the scale
    # at a rate that tends to 1.  The estimate is its start, the MAD,
    # whatever maxit and tol.
    if (maxit > 0L && !(n %% 2L == 0L && 2 * sum(x == loc) == n)) {
        r <- solve_scale(x, loc, s0, maxit, tol)
        if (!r[3]) warn_maxit("robScale", maxit, sys.call())
        S <- r[1]
    }
    if (finite.corr) S <- S * finite_corr("robScale", n)
    if (e != 0) times_pow2(S, e) else S
}

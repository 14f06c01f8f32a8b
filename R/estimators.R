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

med <- function(x, na.rm = FALSE) {
    if (!is.double(x)) x <- as_sample(x)
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm()
    x <- as.double(x)  # drops dims, names and any other attribute
    if (length(x) > 2147483647) fail_long()
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    if (length(x) == 0L) return(NA_real_)
    .Call(C_median_c, x)
}

madn <- function(x, center, constant = 1.4826, na.rm = FALSE) {
    if (!is.double(x)) x <- as_sample(x)
    if (!missing(center)) center <- check_number(center, "center")
    if (!missing(constant)) constant <- check_number(constant, "constant")
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm()
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long()
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    if (length(x) == 0L) return(NA_real_)
    if (missing(center)) {
        center <- .Call(C_median_c, x)
        # An infinite median leaves x - center undefined for the values
        # equal to it.
        if (!is.finite(center)) return(NaN)
    }
    .Call(C_mad_c, x, center, constant)
}

adm <- function(x, center, constant = sqrt(pi / 2), na.rm = FALSE) {
    if (!is.double(x)) x <- as_sample(x)
    if (!missing(center)) center <- check_number(center, "center")
    if (!missing(constant)) constant <- check_number(constant, "constant")
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm()
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long()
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
    if (!is.double(x)) x <- as_sample(x)
    if (!is.null(scale)) scale <- check_scale(scale)
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm()
    if (!missing(maxit)) maxit <- check_maxit(maxit)
    tol <- if (missing(tol)) default_tol else check_tol(tol)
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long()
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    n <- length(x)
    if (n == 0L) return(NA_real_)
    mu <- .Call(C_median_c, x)
    # An infinite median means that half or more of the values are infinite
    # on one side: the estimate is there too.  (NaN: -Inf and Inf meet in the
    # middle.)
    if (!is.finite(mu)) return(mu)
    if (is.null(scale)) {
        if (n < 4L) return(mu)
        scale <- .Call(C_mad_c, x, mu, mad_constant)
        # 0: half or more of the values tie.  Inf: half or more are infinite.
        # Either way there is no scale to iterate with.
        if (scale == 0 || scale == Inf) return(mu)
    }
    # tol is relative to the scale; the native step tolerance is in the
    # units of x.
    .Call(C_robLoc_c, x, mu, scale, maxit, tol * scale)
}

robScale <- function(x, loc = NULL, na.rm = FALSE, maxit = 80L,
                     tol = sqrt(.Machine$double.eps)) {
    if (!is.double(x)) x <- as_sample(x)
    if (!is.null(loc)) loc <- check_number(loc, "loc")
    if (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)) fail_na_rm()
    if (!missing(maxit)) maxit <- check_maxit(maxit)
    tol <- if (missing(tol)) default_tol else check_tol(tol)
    x <- as.double(x)
    if (length(x) > 2147483647) fail_long()
    if (anyNA(x)) {
        if (!na.rm) return(NA_real_)
        x <- x[!is.na(x)]
    }
    if (length(x) == 0L) return(NA_real_)
    if (is.null(loc)) {
        loc <- .Call(C_median_c, x)
        if (!is.finite(loc)) return(NaN)
    }
    s <- .Call(C_mad_c, x, loc, mad_constant)
    if (s == 0) {
        # More than half of the values equal loc.  The mean of rho over the
        # sample then stays below 1/2 for every positive scale: the equation
        # has no positive root, and the iteration, from any start, would
        # only shrink the scale by a factor below 1 per pass, returning
        # whatever maxit happens to leave.  The estimate is the limit, 0.
        return(0)
    } else if (s == Inf) {
        # Half or more of the values are infinite: so is the scale.
        return(Inf)
    }
    .Call(C_robScale_c, x, loc, s, maxit, tol)
}

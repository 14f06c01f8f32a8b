# The five estimators users call.
#
# Each one checks its arguments, turns x into a bare double vector and
# settles missing values and the empty sample.  med, madn and adm then make
# their .Call; robLoc and robScale work out the median and MAD and hand the
# sample to the rules they share with robLocScale (R/core.R).  The entry
# points check nothing and do not coerce, so everything they get is prepared
# here.  Nothing here calls another exported function: each would check its
# arguments again, and the cost per call is what the package is for.
# 2147483647 is .Machine$integer.max, the most values an entry point takes.

med <- function(x, na.rm = FALSE) {
    if (is.object(x) && inherits(x, time_classes))  # R/classes.R
        return(keep_time_class(med, FALSE, environment(), sys.call()))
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
    if (is.object(x) && inherits(x, time_classes))  # R/classes.R
        return(keep_time_class(madn, TRUE, environment(), sys.call()))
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
    if (is.object(x) && inherits(x, time_classes))  # R/classes.R
        return(keep_time_class(adm, TRUE, environment(), sys.call()))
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
    if (is.object(x) && inherits(x, time_classes))  # R/classes.R
        return(keep_time_class(robLoc, FALSE, environment(), sys.call()))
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
    d <- NA_real_
    if (is.null(scale)) {
        d <- .Call(C_mad_c, x, mu, 1)
        # loc_core's common case, settled here as it settles it, with the
        # step tolerance of loc_step_tol() written out: a call of either
        # would cost a sizeable share of robLoc on ten values.
        s <- d * mad_constant
        if (n >= 4L && !is.nan(s) && s > 0x1p-900 && s < 0x1p900 && missing(maxit))
            return(.Call(C_robLoc_c, x, mu, s, maxit, tol * s * 0.25 + 0x1p-51 * abs(mu)))
    }
    loc_core(list(x), n, mu, d, scale, maxit, tol, !missing(maxit), "robLoc", sys.call())
}

robScale <- function(x, loc = NULL, na.rm = FALSE, maxit = 80L,
                     tol = sqrt(.Machine$double.eps), finite.corr = FALSE) {
    if (is.object(x) && inherits(x, time_classes))  # R/classes.R
        return(keep_time_class(robScale, TRUE, environment(), sys.call()))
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
    if (!given) loc <- .Call(C_median_c, x)
    scale_core(list(x), n, loc, .Call(C_mad_c, x, loc, 1), sum(x == loc), given,
               maxit, tol, finite.corr, "robScale", sys.call())
}

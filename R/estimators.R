# The five estimators of one sample.
#
# Each one hands dates and times back to itself as numbers (R/classes.R),
# takes x through the front door (R/front.R), checks the arguments that
# were given, and returns NA where the front door found no sample.  The
# common sample, a double vector of no class with no NA and at least one
# value, with na.rm left at its default, is all the front door would give
# back as it is: a one-line test lets it skip the door.  Those first two
# lines are the same in all five, written once in with_entry_lines.  med,
# madn and adm then make their .Call; robLoc and robScale work out the
# median and MAD and hand the sample to the rules they share with
# robLocScale (R/location.R, R/scale.R).  Nothing here calls another
# exported function: each would check its arguments again, and the cost per
# call is what the package is for.

# f with the lines every estimator starts with put at the head of its body,
# as the package is built: dates and times handed back to the estimator
# `name` as numbers (a location, or a spread where `spread`), then the
# one-line test that lets the common sample skip the front door.  They are
# written once here and cost no call at run time, where a function of
# their own would cost robLoc on ten values a sizeable share.
with_entry_lines <- function(f, name, spread) {
    head <- bquote({
        if (is.object(x) && inherits(x, time_classes))
            return(keep_time_class(.(as.name(name)), .(spread), environment(), sys.call()))
        if (is.object(x) || !is.double(x) || anyNA(x) || !length(x) || length(x) > int_max ||
            !missing(na.rm)) x <- sample_values(x, na.rm, sys.call())
    })
    body(f) <- as.call(c(as.list(head), as.list(body(f))[-1L]))
    f
}

med <- with_entry_lines(function(x, na.rm = FALSE) {
    if (is.null(x)) return(NA_real_)
    .Call(C_median_c, x)
}, "med", FALSE)

madn <- with_entry_lines(function(x, center, constant = 1.4826, na.rm = FALSE,
                                  finite.corr = FALSE) {
    if (!missing(center)) center <- check_number(center, "center", sys.call())
    if (!missing(constant)) constant <- check_number(constant, "constant", sys.call())
    if (!missing(finite.corr)) check_flag(finite.corr, "finite.corr", sys.call())
    if (is.null(x)) return(NA_real_)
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
    # finite_corrected() only where finite.corr is given: a call would cost
    # the default a sizeable share on ten values
    if (missing(finite.corr)) s else finite_corrected(s, "madn", length(x), finite.corr)
}, "madn", TRUE)

adm <- with_entry_lines(function(x, center, constant = sqrt(pi / 2), na.rm = FALSE) {
    if (!missing(center)) center <- check_number(center, "center", sys.call())
    if (!missing(constant)) constant <- check_number(constant, "constant", sys.call())
    if (is.null(x)) return(NA_real_)
    if (missing(center)) {
        center <- .Call(C_median_c, x)
        if (!is.finite(center)) return(NaN)
    }
    .Call(C_adm_c, x, center, constant)
}, "adm", TRUE)

robLoc <- with_entry_lines(function(x, scale = NULL, na.rm = FALSE, maxit = 80L,
                                    tol = sqrt(.Machine$double.eps)) {
    if (!is.null(scale)) scale <- check_scale(scale, sys.call())
    if (!missing(maxit)) maxit <- check_maxit(maxit, sys.call())
    tol <- if (missing(tol)) default_tol else check_tol(tol, sys.call())
    if (is.null(x)) return(NA_real_)
    if (is.null(scale)) {
        # one_sample_location() of R/location.R, inline: a call would cost a
        # sizeable share of robLoc on ten values (the tests hold the two to
        # the same bits).
        mu <- .Call(C_median_c, x)
        d <- .Call(C_mad_c, x, mu, 1)
        s <- d * mad_constant
        if (length(x) >= m_least_n && maxit > 0L && !is.na(s) && s > moderate_min && s < moderate_max) {
            est <- .Call(C_robLoc_c, x, mu, s, maxit - 1L, tol * s * 0.25 + resolution * abs(mu))
            if (missing(maxit) && tol >= default_tol) return(est)   # checks_iteration()
            r <- certify_location(x, est, s, maxit, tol)
            if (!r$certified) warn_maxit("robLoc", maxit, sys.call())
            return(r$loc)
        }
    }
    samples <- if (is.null(scale)) prepared_sample(x, mu = mu, d = d) else prepared_sample(x)
    r <- location_estimates(samples, scale, maxit, tol, sys.call(),
                            certify = !missing(maxit))
    if (!r$certified) warn_maxit("robLoc", maxit, sys.call())
    r$loc
}, "robLoc", FALSE)

robScale <- with_entry_lines(function(x, loc = NULL, na.rm = FALSE, maxit = 80L,
                                      tol = sqrt(.Machine$double.eps), finite.corr = FALSE) {
    if (!is.null(loc)) loc <- check_number(loc, "loc", sys.call())
    if (!missing(maxit)) maxit <- check_maxit(maxit, sys.call())
    tol <- if (missing(tol)) default_tol else check_tol(tol, sys.call())
    if (!missing(finite.corr)) check_flag(finite.corr, "finite.corr", sys.call())
    if (is.null(x)) return(NA_real_)
    r <- scale_estimates(prepared_sample(x, loc), !is.null(loc), maxit, tol, sys.call())
    if (!r$certified) warn_maxit("robScale", maxit, sys.call())
    if (missing(finite.corr)) r$scale else finite_corrected(r$scale, "robScale", length(x), finite.corr)
}, "robScale", TRUE)

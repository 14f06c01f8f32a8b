# robLocTest: the generic, its default method (the formula method is in
# R/formula.R), and the tests of one sample, of two samples and of paired
# samples, each assembled as an htest; the interval's arithmetic (standard
# errors, q, p-values, bounds) is in R/interval.R and R/two_sample_q.R.
#
# One sample goes to one_sample_test.  Paired samples are
# one sample, the differences x - y, to the bit.  Two independent samples
# get the difference of their robLoc estimates, with the interval
#   loc(x) - loc(y) +- q * sqrt(SE(x)^2 + SE(y)^2),
# each SE the one-sample standard error (interval_one, R/interval.R), and q
# from two_sample_q (R/two_sample_q.R), which holds whatever the ratio of
# the two spreads.

# robLocTest(formula = value ~ group, data), as t.test takes it, is the
# call again with the formula as x (R/formula.R).
robLocTest <- function(x, ...) {
    if (missing(x)) return(robLocScale_named_formula(sys.call(), parent.frame()))
    UseMethod("robLocTest")
}

robLocTest.default <- function(x, y = NULL, mu = 0, paired = FALSE,
                               alternative = "two.sided", conf.level = 0.95,
                               na.rm = FALSE, ...) {
    call <- user_call(sys.nframe())
    if (...length()) fail_test_dots(dots_labels(...), call)   # R/checks.R
    xname <- data_name(substitute(x))
    if (is.null(y)) {
        if (!missing(paired) && !identical(paired, FALSE))
            fail("'paired' = TRUE needs 'y', the second sample of the pairs", call)
        return(one_sample_test(x, mu, alternative, conf.level, na.rm, call, xname))
    }
    dname <- paste(xname, "and", data_name(substitute(y)))
    if (!missing(paired)) check_flag(paired, "paired", call)
    # plain numbers pass; anything else is checked
    if (!is.double(y) || is.object(y) || is.object(x)) check_test_y(x, y, call)
    if (paired) {
        d <- paired_differences(x, y, na.rm, call)
        r <- one_sample_test(d, mu, alternative, conf.level, na.rm, call, dname)
        names(r$estimate) <- "robLoc of x - y"
        names(r$null.value) <- "location of x - y"
        r$method <- sub("^Studentised", "Paired studentised", r$method)
        return(r)
    }
    two_sample_test(x, y, mu, alternative, conf.level, na.rm, call, dname)
}

# The one-sample test of robLocTest: x as the user gave it; null, the null
# value (robLocTest's mu), alternative and conf.level missing where left at
# their defaults (missing() sees through to the caller); the user's call
# and the data name.
one_sample_test <- function(x, null = 0, alternative = "two.sided", conf.level = 0.95,
                            na.rm = FALSE, call, dname) {
    template <- NULL
    if (is.object(x) && inherits(x, time_classes)) {
        template <- x[0L]
        if (!missing(null)) null <- time_as_number(null, x, "mu", call)
        x <- unclass(x)
    }
    given <- length(x)
    x <- sample_values(x, na.rm, call)
    if (!missing(null)) null <- check_number(null, "mu", call)
    if (!missing(alternative)) alternative <- check_alternative(alternative, call)
    if (!missing(conf.level))
        conf.level <- check_conf_level(conf.level, if (alternative == "two.sided") 2L else 1L, call)

    n <- length(x)
    r <- test_estimate(x, n, call)
    loc <- r$loc
    se <- r$se
    q <- if (n >= 3L) interval_q_sided(n, conf.level, alternative) else NA_real_
    bounds <- sided_bounds(loc, q, se, alternative)
    if (is.na(se) || is.na(loc)) bounds[] <- NA_real_
    # T and its p-value from the same table: with no spread (SE 0) an
    # estimate at the null value has T = 0.
    tt <- if (isTRUE(se == 0 && loc == null)) 0 else (loc - null) / se
    p <- if (is.na(tt)) NA_real_ else sided_p(interval_tail(n, abs(tt)), tt, alternative)
    # A missing value that leaves the estimate NA (sample_values gives NULL
    # for that, and for no values left after na.rm).
    missed <- is.null(x) && !na.rm && given > 0L
    one_sample_htest(list(statistic = tt, n = if (missed) given else n, p = p, bounds = bounds,
                          loc = loc, null = null, se = se, tied = r$tied),
                     missed, alternative, conf.level, template, dname)
}

# A test's figures t (loc, bounds, null) for dates and times: the estimates
# in the class of template (x[0L]), the bounds and the null value in that of
# shift_template, which is template itself for one sample and the difftime of
# the difference for two; unchanged for plain numbers (template NULL).
in_time_class <- function(t, template, shift_template = template) {
    if (is.null(template)) return(t)
    t$loc <- as_time_of(t$loc, template)
    t$bounds <- as_time_of(t$bounds, shift_template)
    t$null <- as_time_of(t$null, shift_template)
    t
}

# The htest of the one-sample test from its figures t = list(statistic, n,
# p, bounds, loc, null, se, tied): n the values estimated from, or all of
# them where a missing value leaves the estimate NA (missed); the estimate,
# the bounds and the null value in the class of template (x[0L]) for dates
# and times.
one_sample_htest <- function(t, missed, alternative, conf.level, template, dname) {
    t <- in_time_class(t, template)
    loc <- t$loc
    bounds <- t$bounds
    null <- t$null
    attr(bounds, "conf.level") <- conf.level
    names(loc) <- "robLoc"
    names(null) <- "location"
    # Where there is no test, the method printed says why.
    method <- "Studentised robLoc, calibrated at the normal"
    if (missed) method <- paste0(method, ": no test, x has missing values (na.rm = FALSE)")
    else if (t$n < 3L) method <- paste0(method, ": no interval below 3 values; see ?robLocTest")
    structure(list(statistic = c(T = t$statistic), parameter = c(n = t$n),
                   p.value = t$p, conf.int = bounds, estimate = loc,
                   null.value = null, stderr = t$se, alternative = alternative,
                   method = test_method(method, t$tied), data.name = dname),
               class = c("ostiv_htest", "htest"))
}

# The test of two independent samples, x and y as the user gave them (y
# checked); null, the null value of the difference (robLocTest's mu),
# alternative and conf.level missing where left at their defaults.
two_sample_test <- function(x, y, null = 0, alternative = "two.sided", conf.level = 0.95,
                            na.rm = FALSE, call, dname) {
    # Dates and times: the numbers of both in one unit, the difference a
    # difftime in it.
    template <- diff_template <- NULL
    if (is.object(x) && inherits(x, time_classes)) {
        template <- x[0L]
        unit <- time_unit_of(x)
        y <- unclass(if (inherits(y, "difftime")) time_units(y, unit) else y)
        diff_template <- .difftime(numeric(), unit)
        if (!missing(null)) null <- time_as_number(null, diff_template, "mu", call)
        x <- unclass(x)
    }
    given <- c(length(x), length(y))
    x <- sample_values(x, na.rm, call)
    y <- sample_values(y, na.rm, call)
    if (!missing(null)) null <- check_number(null, "mu", call)
    if (!missing(alternative)) alternative <- check_alternative(alternative, call)
    if (!missing(conf.level))
        conf.level <- check_conf_level(conf.level, if (alternative == "two.sided") 2L else 1L, call)

    n <- c(length(x), length(y))
    rx <- test_estimate(x, n[1L], call)
    ry <- test_estimate(y, n[2L], call)
    loc <- c(rx$loc, ry$loc)
    se <- c(rx$se, ry$se)
    tied <- rx$tied || ry$tied
    est <- loc[1L] - loc[2L]
    both <- combined_se(se)
    sd <- both$sd
    w <- both$w
    shape <- if (all(n >= 3L) && !is.na(w[1L])) two_sample_shape(n[1L], n[2L], w[1L], w[2L])
    q <- if (is.null(shape)) NA_real_ else two_sample_q_sided(shape, conf.level, alternative)
    bounds <- sided_bounds(est, q, sd, alternative)
    if (is.na(q) || is.na(sd)) bounds[] <- NA_real_
    if (is.nan(est)) bounds[] <- NaN
    tt <- if (isTRUE(sd == 0 && est == null)) 0 else (est - null) / sd
    p <- if (is.na(tt) || is.na(q)) NA_real_
         else sided_p(two_sample_tail(shape, abs(tt)), tt, alternative)
    # n: the values estimated from, or all of them where a missing value
    # leaves the estimate NA.
    if (is.null(x)) n[1L] <- given[1L]
    if (is.null(y)) n[2L] <- given[2L]
    two_sample_htest(list(statistic = tt, n = n, p = p, bounds = bounds, loc = loc,
                          null = null, sd = sd, tied = tied),
                     alternative, conf.level, template, diff_template, dname)
}

# The htest of the two-sample test from its figures t = list(statistic, n,
# p, bounds, loc, null, sd, tied): for dates and times the estimates in the
# class of template (x[0L]), the bounds and the null value of the
# difference in that of diff_template (a difftime).
two_sample_htest <- function(t, alternative, conf.level, template, diff_template, dname) {
    t <- in_time_class(t, template, diff_template)
    loc <- t$loc
    bounds <- t$bounds
    null <- t$null
    names(loc) <- c("robLoc of x", "robLoc of y")
    attr(bounds, "conf.level") <- conf.level
    names(null) <- "difference in location"
    structure(list(statistic = c(T = t$statistic), parameter = c(n_x = t$n[1L], n_y = t$n[2L]),
                   p.value = t$p, conf.int = bounds,
                   estimate = loc,
                   null.value = null, stderr = t$sd, alternative = alternative,
                   method = test_method("Two-sample studentised robLoc, calibrated at the normal", t$tied),
                   data.name = dname),
               class = c("ostiv_htest", "htest"))
}

# robLoc and its SE for one sample of n values (NA for none), the one
# sample of a test or one side of two, with the warnings of its estimate
# and interval: list(loc, se, tied, ...), tied where a MAD of 0 puts the SE
# on the resolution of the data.
test_estimate <- function(x, n, call) {
    if (!n) return(list(loc = NA_real_, se = NA_real_, tied = FALSE))
    r <- interval_one(x, n, call)
    if (!r$certified) warn_maxit("robLocTest", maxit_default, call)
    if (n >= 3L && is.na(r$se) && !is.na(r$loc)) warn_all_equal(call)
    r
}

# The method of the htest, with a note where a sample's MAD of 0 puts its
# SE on the resolution of the data (tied_se, R/interval.R), off the
# calibrated table.
test_method <- function(what, tied) {
    if (tied) paste0(what, "; a MAD of 0: SE from the resolution of the data, not the table")
    else what
}


# The differences x - y of paired samples, after the checks: as long as each
# other, a pair with a missing value dropped whole where na.rm is TRUE.
# Dates and times give a difftime (in seconds for POSIXct); difftimes keep
# the units of x.
paired_differences <- function(x, y, na.rm, call) {
    if (length(x) != length(y))
        fail(sprintf("'x' and 'y' must have the same length for paired = TRUE, not %d and %d",
                     length(x), length(y)), call)
    if (!missing(na.rm)) check_flag(na.rm, "na.rm", call)
    if (isTRUE(na.rm)) {
        keep <- !(is.na(x) | is.na(y))
        x <- x[keep]
        y <- y[keep]
    }
    if (is.object(x) && inherits(x, time_classes)) {
        unit <- time_unit_of(x)
        if (inherits(y, "difftime")) y <- time_units(y, unit)
        return(.difftime(as.double(unclass(x)) - as.double(unclass(y)), unit))
    }
    if (!is.double(x)) x <- as_sample(x, call)
    if (!is.double(y)) y <- as_test_y(y, call)
    as.double(x) - as.double(y)
}

# y of a two-sample or paired test: numbers (double, integer, logical) for
# numeric x, and for dates and times the same kind as x (a difftime for a
# difftime); anything else is refused, naming y.
check_test_y <- function(x, y, call) {
    if (is.object(x) && inherits(x, time_classes)) {
        kind <- intersect(class(x), time_classes)[1L]
        if (!inherits(y, kind))
            fail(sprintf("'y' must be a %s like 'x', not %s", kind, describe_class(y)), call)
        return(invisible())
    }
    if (is.object(y) && inherits(y, time_classes))
        fail(sprintf("'y' must be a double, integer or logical vector like 'x', not %s",
                     describe_class(y)), call)
    as_test_y(y, call)
    invisible()
}

as_test_y <- function(y, call) {
    if (!(is.double(y) || is.integer(y) || is.logical(y)) || is.factor(y))
        fail(sprintf("'y' must be a double, integer or logical vector, not %s",
                     describe_class(y)), call)
    y
}

# The name of an argument as the user wrote it.
data_name <- function(e) if (is.name(e)) as.character(e) else deparse1(e)

# robLocTest's arguments that it does not take, as dots_labels shows them.
fail_test_dots <- function(nm, call) {
    fail(sprintf("unused argument%s: %s; the arguments are x, y, mu, paired, alternative, conf.level and na.rm",
                 if (length(nm) > 1L) "s" else "", paste(nm, collapse = ", ")), call)
}

# broom's tidy() of the result, with the columns it gives t.test's: for two
# samples the difference that the interval and the test are about, as
# estimate, before the two estimates (broom gives it to t.test's result
# alone, by the name of its method), and the sizes as n_x and n_y without
# broom's message about them.  Registered for generics::tidy when that is
# loaded (NAMESPACE).
tidy.ostiv_htest <- function(x, ...) {
    est <- x$estimate
    r <- if (length(est) == 2L)
             list(estimate = est[[1L]] - est[[2L]], estimate1 = est[[1L]], estimate2 = est[[2L]])
         else list(estimate = est[[1L]])
    r <- c(r, list(statistic = unname(x$statistic), p.value = x$p.value))
    par <- x$parameter
    r <- c(r, if (length(par) == 1L) list(parameter = unname(par)) else as.list(par))
    ci <- x$conf.int
    r <- c(r, list(conf.low = ci[1L], conf.high = ci[2L], method = trimws(x$method),
                   alternative = x$alternative))
    r <- lapply(r, function(v) { attr(v, "names") <- NULL; attr(v, "conf.level") <- NULL; v })
    if (requireNamespace("tibble", quietly = TRUE)) tibble::as_tibble(r)
    else as.data.frame(r, stringsAsFactors = FALSE)
}

# The print of an htest, with the null value in the class of the data
# (print.htest writes it with cat(), which shows a date as its number).
print.ostiv_htest <- function(x, ...) {
    y <- x
    if (is.object(x$null.value))
        y$null.value <- structure(format(x$null.value), names = names(x$null.value))
    class(y) <- "htest"
    print(y, ...)
    invisible(x)
}

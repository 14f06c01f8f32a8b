# What the exported functions share: their constants, and the front door
# through which every sample comes in.
#
# The entry points check nothing and do not coerce, so everything they get
# is prepared here.  The estimators are called thousands of times on small
# samples: the front door costs one function call, and the checks of
# arguments left at their defaults cost nothing (see R/checks.R).

# 1.4826 = 1 / qnorm(3/4), rounded as stats::mad does: the MAD then estimates
# the standard deviation at the normal.
mad_constant <- 1.4826

# sqrt(pi / 2): the ADM then estimates the standard deviation at the normal.
adm_constant <- sqrt(pi / 2)

# The default of maxit, as the signatures of robLoc, robScale and
# robLocScale write it, for the callers that use it without one: robLocTest,
# and robLocScale's shortcut for one plain sample.
maxit_default <- 80L

# .Machine$integer.max, the largest integer of R: the most values a sample
# may have (the most an entry point takes), and the range of integer codes
# of a key (R/keys.R).
int_max <- 2147483647

# The default of tol, worked out once: evaluating the default expression on
# every call is a sizeable share of the cost of robLoc on ten values.
default_tol <- sqrt(.Machine$double.eps)

# The smallest relative tolerance the solvers work to.  A native pass sums n
# terms rounded to 2^-53, so its estimating function is known to a few
# units of 2^-52 at best; a root cannot be bracketed closer than that, and a
# tol below it is taken as this limit.
tol_floor <- 0x1p-46

# x as the entry points take it: a bare double vector (dims, names and other
# attributes dropped) of at most .Machine$integer.max values, the most an
# entry point takes.  Integer and logical x are numbers; anything else is
# refused.  Missing values are dropped where na.rm is TRUE; otherwise, and
# for an empty sample, the result is NULL: the estimate is NA.  With
# keep_na (robLocScale's groups) missing values stay, for the caller to
# settle group by group.  `call` is the user's call, for the errors; it is
# evaluated only when one is raised.  Dates and times never come here: the
# estimators hand their numbers back to themselves first (R/classes.R).
sample_values <- function(x, na.rm, call, keep_na = FALSE) {
    if (!is.double(x)) x <- as_sample(x, call)
    # check_flag()'s test, inline, and only where the user gave na.rm
    # (missing() sees through to the caller): a call costs a sizeable share
    # of robLoc on ten values
    if (!missing(na.rm) && (!is.logical(na.rm) || length(na.rm) != 1L || is.na(na.rm)))
        check_flag(na.rm, "na.rm", call)
    x <- as.double(x)
    if (length(x) > int_max) fail_long(call)
    if (!anyNA(x) && length(x)) return(x)   # the common case, first
    if (keep_na) return(x)
    if (anyNA(x)) {
        if (!na.rm) return(NULL)
        x <- x[!is.na(x)]
    }
    if (length(x)) x
}

# Dates, times and time differences.
#
# stats::median returns a Date, POSIXct or difftime for one, and stats::mad a
# difftime; the estimators follow them.  An x of one of these classes takes a
# path of its own: its numbers (days, seconds, or the difftime's units) are
# estimated by the same exported function as any other sample, and the class
# is put back on the result.  The estimators test is.object(x) first, so the
# common path pays for one primitive call and no more:
#
#   if (is.object(x) && inherits(x, time_classes))
#       return(keep_time_class(<f>, <spread>, environment(), sys.call()))
#
# A location (med, robLoc) comes back in the class of x, with its time zone
# or units.  A spread (madn, adm, robScale) comes back as a difftime: in the
# units of x for a difftime, in days for a Date, and for a POSIXct in the
# units that x - center has, as R's difftime() chooses them (seconds below a
# minute, and so on up to days, by the smallest deviation), which is what
# stats::mad gives.  robLocScale, whose rows are stacked, gives its scales in
# one unit per class instead: seconds, days, or the units of a difftime.

time_classes <- c("Date", "POSIXct", "difftime")

# f: the exported function, called again on the numbers of x; spread: whether
# it estimates a spread; env: its frame, holding the arguments as the user
# gave them; call: the user's call, which conditions raised inside report.
keep_time_class <- function(f, spread, env, call) {
    x <- get("x", envir = env)
    args <- list()
    for (a in names(formals(f)))
        if (!eval(call("missing", as.name(a)), env)) args[a] <- list(get(a, envir = env))
    args$x <- unclass(x)
    for (a in intersect(names(args), c("center", "loc")))
        args[a] <- list(time_as_number(args[[a]], x, a, call))
    if (!is.null(args$scale) && inherits(args$scale, "difftime"))
        args$scale <- unclass(time_units(args$scale, time_unit_of(x)))
    est <- with_user_call(do.call(f, args), call)
    if (!spread) return(as_time_of(est, x))
    # The deviations x - center, of the values that were used.
    time_scale(est, x, function() {
        v <- as.double(unclass(x))
        if (isTRUE(args$na.rm)) v <- v[!is.na(v)]
        center <- if (is.null(args$center)) args$loc else args$center
        if (is.null(center))
            center <- if (length(v) == 0L || anyNA(v)) NA_real_ else .Call(C_median_c, v)
        v - center
    })
}

# Spreads est, in the numbers of x, as a difftime: in days for a Date, in
# the units of a difftime x, and for a POSIXct in the units that R's
# difftime() picks for the deviations (in seconds) that deviations() gives,
# those of the values from the centre of their sample, as stats::mad does.
# Those units change with the spread of the sample, so that spreads of
# several samples do not stack into one column; robLocScale gives its
# scales in the units of x's numbers instead (seconds for a POSIXct).
time_scale <- function(est, x, deviations) {
    if (!inherits(x, "POSIXct")) return(.difftime(est, time_unit_of(x)))
    time_units(.difftime(est, "secs"), auto_units(deviations()))
}

# Locations est in the class of x, with its time zone or units.
as_time_of <- function(est, x) {
    class(est) <- oldClass(x)
    if (inherits(x, "POSIXct")) attr(est, "tzone") <- attr(x, "tzone")
    if (inherits(x, "difftime")) attr(est, "units") <- attr(x, "units")
    est
}

# The unit in which the numbers of x count.
time_unit_of <- function(x) {
    if (inherits(x, "Date")) "days" else if (inherits(x, "difftime")) attr(x, "units") else "secs"
}

time_units <- function(d, unit) {
    units(d) <- unit
    d
}

# The units difftime() picks for time differences of z seconds.
auto_units <- function(z) {
    zz <- suppressWarnings(min(abs(z), na.rm = TRUE))
    if (!is.finite(zz) || zz < 60) "secs" else if (zz < 3600) "mins"
    else if (zz < 86400) "hours" else "days"
}

# A centre given for dated x: a plain number counts in the units of x, a
# date or time of the same kind as x, or a difftime for a difftime x.
time_as_number <- function(value, x, name, call) {
    if (!is.object(value)) return(value)
    if (inherits(x, "difftime") && inherits(value, "difftime"))
        return(unclass(time_units(value, attr(x, "units"))))
    if ((inherits(x, "Date") && inherits(value, "Date")) ||
        (inherits(x, "POSIXct") && inherits(value, "POSIXct")))
        return(unclass(value))
    fail(sprintf("'%s' must be a single finite number or a %s like 'x', not %s",
                 name, class(x)[1L], describe_class(value)), call)
}

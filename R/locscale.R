# robLocScale: location and scale of one sample, or of every group of one,
# always as a data frame (key columns, n, loc, scale), so that a call on one
# sample is also the j of a data.table or a summarise() of dplyr.  The
# formula method (R/formula.R) takes value ~ keys from a data frame and
# hands the columns to the default method.
#
# The arguments are checked once per call.  The groups are then laid out
# one after another (grouped_layout, R/keys.R), and each block of up to
# block_size whole groups goes through block_estimates (R/blocks.R).  On
# several workers of a future plan the groups are cut by position into
# chunks, one per worker (R/parallel.R).

# Plain vectors, and dates and times, go to the default method without a
# dispatch: UseMethod looks for a method of every implicit class of x
# (double, numeric) before the default, which costs a call on one sample a
# tenth of its time.  Other objects (a formula) dispatch.
#
# One plain sample and no other argument, the j of a data.table or the
# summarise() of a dplyr group, is settled here where it can be
# (plain_sample_frame): the per-group idioms call this thousands of times.
robLocScale <- function(x, ...) {
    if (missing(x)) return(robLocScale_named_formula(sys.call(), parent.frame()))
    # formula = value ~ lab beside the data by position, as the native pipe
    # gives it (df |> robLocScale(formula = value ~ lab)): x is the data.
    if (...length() && "formula" %in% names(sys.call()) && !inherits(x, "formula"))
        return(robLocScale_named_formula(sys.call(), parent.frame()))
    if (is.object(x)) {
        if (!inherits(x, time_classes)) UseMethod("robLocScale")
    } else if (!...length() && (is.double(x) || is.integer(x) || is.logical(x))) {
        r <- plain_sample_frame(x)
        if (!is.null(r)) return(verb_keys_apart(r, parent.frame()))
    }
    # Called from this frame, so that user_call() finds the user's call
    # right below the method's.
    r <- robLocScale.default(x, ...)
    verb_keys_apart(r, parent.frame())
}

# Per group in a dplyr verb or in the j of a data.table, the verb sets its
# own key columns beside the columns of the result: dplyr overwrites a key
# with a column of the same name (the key n lost to the count n), and
# data.table repeats the name.  Called there, straight from the verb's
# expression (env, the caller's frame, is then data.table's frame of the
# group or dplyr's data mask), the columns of the result named like a key
# are renamed as locscale_frame renames clashing keys (n.1).  data.table's
# frame is told by the keys of the group in it, .BY; dplyr's mask by
# rlang's marker in it, and its keys are cur_group()'s.  Both are looked up
# in env alone, with [[ (exists() would cost a call on one sample a tenth
# of its time), and names are compared by == (%in% would cost a group of
# data.table a tenth more).  A call made elsewhere, or through a function
# of the user's, keeps its names.
verb_keys_apart <- function(r, env) {
    by <- env[[".BY"]]
    nm <- names(r)
    keys <- if (is.list(by)) names(by)
            else if (!is.null(env[[".__tidyeval_data_mask__."]]) && mask_has_column(env, nm) &&
                     isNamespaceLoaded("dplyr"))
                tryCatch(names(dplyr::cur_group()), error = function(e) NULL)
    if (is.null(keys)) return(r)
    for (k in keys) if (any(nm == k)) {
        names(r) <- make.unique(c(keys, nm))[-seq_along(keys)]
        break
    }
    r
}

# Whether the data of rlang's data mask env has a column of one of the
# names nm: its keys are among its columns, and only then is cur_group(),
# which costs a group of summarise() a third more, worth asking.  The
# columns are bound in the environments from the mask's parent up to its
# top, .top_env; a mask without one is taken to have them.
mask_has_column <- function(env, nm) {
    top <- env[[".top_env"]]
    if (!is.environment(top)) return(TRUE)
    e <- env
    repeat {
        if (identical(e, emptyenv())) return(TRUE)
        e <- parent.env(e)
        cols <- names(e)
        for (k in nm) if (any(cols == k)) return(TRUE)
        if (identical(e, top)) return(FALSE)
    }
}

# robLocScale(x) of a plain vector x, with the defaults, where it is the
# common case of both estimators (4 values or more, none missing, a MAD in
# the moderate window, fewer than half of the values at the median, the
# search certified): the default method's frame, to the bit, with the
# front door, the median and the MAD once and no arguments to check.
# Every other sample gives NULL, and goes to the default method.
plain_sample_frame <- function(x) {
    n <- length(x)
    if (n < m_least_n || n > int_max || anyNA(x)) return(NULL)
    if (!is.double(x)) x <- as.double(x)
    mu <- .Call(C_median_c, x)
    s <- .Call(C_mad_c, x, mu, 1) * mad_constant
    # The tests of the common case and the location's iteration are written
    # out as robLoc writes them, without calls to moderate() and
    # loc_step_tol() and without one_sample_location's checks (made above)
    # and list: the per-group idioms call this thousands of times, and
    # robLocScale(x) costs less than robLoc(x) and robScale(x) together only
    # so.  The tests hold the shortcut's choice of samples to the prepared
    # sample's (test-robLocScale.R) and its location to one_sample_location
    # (test-robLoc.R).
    if (is.na(s) || !(s > moderate_min && s < moderate_max) || 2 * sum(x == mu) == n)
        return(NULL)
    loc <- .Call(C_robLoc_c, x, mu, s, maxit_default - 1L,
                 default_tol * s * 0.25 + resolution * abs(mu))
    sc <- solve_scales(list(x), mu, s, n, maxit_default, default_tol)
    if (!sc$certified) return(NULL)
    out <- list(n = as.integer(n), loc = loc, scale = sc$scale)
    attr(out, "row.names") <- c(NA_integer_, -1L)
    oldClass(out) <- "data.frame"
    out
}

# conf.level comes before ..., so that R matches a unique beginning of its
# name (conf = 0.9) as it does for the other arguments, and as robLocTest
# and t.test take it.
robLocScale.default <- function(x, by, na.rm = FALSE, maxit = 80L,
                                tol = sqrt(.Machine$double.eps), finite.corr = FALSE,
                                conf.level = NULL, ...) {
    # The user's call, for conditions, is user_call(nf): the checks take it
    # lazily, so that it is worked out only where one is raised.
    nf <- sys.nframe()
    if (...length()) fail_dots(dots_labels(...), user_call(nf))   # R/checks.R
    # Dates and times: the numbers are estimated, and the locations come back
    # in the class of x, the scales as a difftime in the units of x's numbers.
    template <- if (is.object(x) && inherits(x, time_classes)) x[0L]
    if (!is.null(template)) x <- unclass(x)
    x <- sample_values(x, na.rm, user_call(nf), keep_na = TRUE)
    if (!missing(maxit)) maxit <- check_maxit(maxit, user_call(nf))
    tol <- if (missing(tol)) default_tol else check_tol(tol, user_call(nf))
    if (!missing(finite.corr)) check_flag(finite.corr, "finite.corr", user_call(nf))
    # The interval of robLocTest per group, two-sided (R/interval.R): its
    # standard errors come from the blocks.
    interval <- !is.null(conf.level)
    if (interval) conf.level <- check_conf_level(conf.level, 2L, user_call(nf))
    # The pass that checks the location's iteration is taken where maxit
    # was given (and for a tol below the default), as robLoc takes it.
    certify <- !missing(maxit)

    # Left out, by means one sample: a layout of one group, its values
    # without NA (the group's estimates are NA where x has any and na.rm is
    # FALSE).  Given, by must hold keys: a NULL there is most often a
    # misspelt column (df$lbl), which must not pool the groups.
    if (missing(by)) {
        layout <- layout_of(x, length(x), list(), na.rm)
    } else {
        if (is.null(by)) fail_null_by(substitute(by), user_call(nf))
        e <- substitute(by)
        layout <- grouped_layout(x, by, na.rm, user_call(nf), by_name(e), by_list_names(e))
    }
    lens <- layout$lens
    if (length(lens) == 1L && !interval) {
        r <- if (length(layout$na_groups)) list(loc = NA_real_, scale = NA_real_, certified = TRUE)
             else sample_estimates(layout$y, maxit, tol, finite.corr, certify, user_call(nf))
    } else {
        settings <- list(maxit = maxit, tol = tol, finite.corr = finite.corr, certify = certify,
                    interval = interval)
        r <- grouped_estimates(layout$y, lens, settings, user_call(nf))
    }
    if (!r$certified) warn_maxit("robLocScale", maxit, user_call(nf))
    bounds <- if (interval) interval_bounds(r$loc, r$se, lens, conf.level, template)
    locscale_result(layout, r, bounds, template)
}

# The result frame from the layout and the estimates r of its groups, and
# the bounds of their intervals (NULL for none): NA for the groups of
# layout$na_groups, and for dates and times (template, x[0L], else NULL) the
# locations in the class of x and the scales as a difftime.
locscale_result <- function(layout, r, bounds, template) {
    loc <- r$loc
    scale <- r$scale
    na <- layout$na_groups
    if (length(na)) {
        loc[na] <- NA_real_
        scale[na] <- NA_real_
        if (!is.null(bounds)) {
            bounds$lower[na] <- NA_real_
            bounds$upper[na] <- NA_real_
        }
    }
    if (!is.null(template)) {
        # One unit for every group and every call, so that the rows of
        # separate calls stack: a group's own units, as robScale and
        # stats::mad pick them, would differ between groups.
        scale <- .difftime(scale, time_unit_of(template))
        loc <- as_time_of(loc, template)
    }
    locscale_frame(layout$keys, layout$n, loc, scale, bounds)
}

# The estimates of one sample x (bare doubles without NA): what
# block_estimates gives a block of this one group, to the bit, at the cost
# of robLoc and robScale sharing the median and the MAD.  The location's
# common case is robLoc's (one_sample_location).
sample_estimates <- function(x, maxit, tol, finite.corr, certify, call) {
    n <- length(x)
    if (!n) return(list(loc = NA_real_, scale = NA_real_, certified = TRUE))
    samples <- prepared_sample(x)
    l <- one_sample_location(x, samples$mu, samples$s, maxit, tol, certify)
    if (is.null(l)) l <- location_estimates(samples, NULL, maxit, tol, call, certify)
    sc <- scale_estimates(samples, FALSE, maxit, tol, call)
    list(loc = l$loc, scale = finite_corrected(sc$scale, "robScale", n, finite.corr),
         certified = l$certified && sc$certified)
}

# The user's call, for conditions.  A method of frame n that the generic
# called, or UseMethod dispatched to, has a call that names the method
# (robLocScale.default(x, ...), and so for robLocTest); the user's call is
# then the generic's, in the frame below.  A method called by another name
# keeps its own call.
user_call <- function(n) {
    call <- sys.call(n)
    head <- call[[1L]]
    if (n > 1L && is.name(head) &&
        (head == "robLocScale.default" || head == "robLocScale.formula" ||
         head == "robLocTest.default" || head == "robLocTest.formula"))
        sys.call(n - 1L)
    else call
}

# The result: the key columns, then n, loc and scale, and the bounds lower
# and upper where asked, one row per group.  A key named like one of these
# is renamed as make.unique() renames it (scale.1), so that r$scale is
# always the estimate.
locscale_frame <- function(keys, n, loc, scale, bounds = NULL) {
    out <- list(n = as.integer(n), loc = loc, scale = scale)
    if (!is.null(bounds)) out <- c(out, bounds)
    if (length(keys)) {
        k <- length(out)
        nm <- c(names(keys), names(out))
        if (anyDuplicated(nm)) nm <- make.unique(nm[c(length(keys) + seq_len(k), seq_along(keys))])[
                                      c(seq_along(keys) + k, seq_len(k))]
        out <- c(keys, out)
        names(out) <- nm
    }
    # Set as attributes, not through structure() or data.frame(), which
    # would cost a one-sample call more than its estimates.
    attr(out, "row.names") <- c(NA_integer_, -length(loc))
    oldClass(out) <- "data.frame"
    out
}


# robLocScale: location and scale of one sample, or of every group of one,
# always as a data frame (key columns, n, loc, scale), so that a call on one
# sample is also the j of a data.table or a summarise() of dplyr.  The
# formula method takes value ~ keys from a data frame and hands the columns
# to the default method.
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
robLocScale <- function(x, ...) {
    if (is.object(x) && !inherits(x, time_classes)) UseMethod("robLocScale")
    robLocScale.default(x, ...)
}

robLocScale.default <- function(x, by, na.rm = FALSE, maxit = 80L,
                                tol = sqrt(.Machine$double.eps), finite.corr = FALSE, ...) {
    call <- user_call(sys.nframe())
    if (...length()) fail_dots(list(...), call)
    # Dates and times: the numbers are estimated, and the locations come back
    # in the class of x, the scales as a difftime (time_scale, R/classes.R).
    dated <- if (is.object(x) && inherits(x, time_classes)) x[0L]
    if (!is.null(dated)) x <- unclass(x)
    x <- sample_values(x, na.rm, call, keep_na = TRUE)
    if (!missing(maxit)) maxit <- check_maxit(maxit, call)
    tol <- if (missing(tol)) default_tol else check_tol(tol, call)
    check_flag(finite.corr, "finite.corr", call)

    # What every block is estimated with; the pass that checks the location's
    # iteration is taken where maxit was given, as robLoc takes it.
    how <- list(maxit = maxit, tol = tol, finite.corr = finite.corr, check = !missing(maxit))

    # Left out, by means one sample; given, it must hold keys: a NULL there
    # is most often a misspelt column (df$lbl), which must not pool the
    # groups.
    if (missing(by)) {
        if (na.rm) x <- x[!is.na(x)]
        loc <- scale <- NA_real_
        if (length(x) && !anyNA(x)) {
            r <- block_estimates(x, length(x), how, call)
            if (r$short) warn_maxit("robLocScale", maxit, call)
            loc <- r$loc
            scale <- r$scale
        }
        if (!is.null(dated)) {
            scale <- time_scale(scale, dated, function() x - median_or_na(x))
            loc <- as_time_of(loc, dated)
        }
        return(locscale_frame(list(), length(x), loc, scale))
    }
    if (is.null(by)) fail_null_by(substitute(by), call)

    layout <- grouped_layout(x, by, na.rm, call, by_name(substitute(by)))
    y <- layout$y
    lens <- layout$lens
    G <- length(lens)
    workers <- parallel_workers(G, call)
    r <- if (workers > 1L) parallel_estimates(y, lens, how, call, workers)
         else block_estimates(y, lens, how, call, progress_of(ceiling(G / block_size)))
    loc <- r$loc
    scale <- r$scale
    if (r$short) warn_maxit("robLocScale", maxit, call)
    if (length(layout$missing)) {
        loc[layout$missing] <- NA_real_
        scale[layout$missing] <- NA_real_
    }
    if (!is.null(dated)) {
        # The deviations of the values from their group's median, of the
        # groups that have estimates.
        scale <- time_scale(scale, dated, function() {
            code <- rep.int(seq_len(G), lens)
            mu <- vapply(split.default(y, structure(code, levels = character(G), class = "factor")),
                         median_or_na, 0, USE.NAMES = FALSE)
            mu[layout$missing] <- NA_real_
            y - mu[code]
        })
        loc <- as_time_of(loc, dated)
    }
    locscale_frame(layout$keys, layout$n, loc, scale)
}

# The user's call, for conditions.  A method of frame n that the generic
# called, or UseMethod dispatched to, has a call that names the method
# (robLocScale.default(x, ...)); the user's call is then the generic's, in
# the frame below.  A method called by another name keeps its own call.
user_call <- function(n) {
    call <- sys.call(n)
    head <- call[[1L]]
    if (n > 1L && is.name(head) &&
        (head == "robLocScale.default" || head == "robLocScale.formula"))
        sys.call(n - 1L)
    else call
}

# The formula method: value ~ key1 + key2 with the columns of data, as
# aggregate() takes it.  The model frame keeps missing values unless
# na.action drops them (na.rm decides, as for the default method), and its
# columns are named after the terms, which name the key columns.
robLocScale.formula <- function(x, data, subset, na.action = na.pass, ...) {
    call <- user_call(sys.nframe())
    if (length(x) != 3L)
        fail(sprintf("'x' must be a formula with a response, such as value ~ group, not %s",
                     paste(deparse(x, width.cutoff = 500L), collapse = " ")), call)
    mf <- match.call(expand.dots = FALSE)
    mf <- mf[c(1L, match(c("x", "data", "subset", "na.action"), names(mf), 0L))]
    names(mf)[names(mf) == "x"] <- "formula"
    if (is.null(mf$na.action)) mf$na.action <- na.pass
    mf[[1L]] <- quote(stats::model.frame)
    mf <- eval(mf, parent.frame())
    # A key of dates and times stays one (model.frame keeps its class).
    y <- mf[[1L]]
    keys <- mf[-1L]
    attr(keys, "terms") <- NULL
    if (is.matrix(y))
        fail(sprintf("the response of 'x' must be one vector, not a matrix of %d columns",
                     ncol(y)), call)
    # Refused here, where the message can name the response as written.
    if (!((is.numeric(y) && !is.factor(y)) || is.logical(y) ||
          (is.object(y) && inherits(y, time_classes))))
        fail(sprintf("the response of 'x', %s, must be a double, integer or logical vector, not %s",
                     paste(deparse(x[[2L]], width.cutoff = 500L), collapse = " "),
                     describe_class(y)), call)
    with_user_call(
        if (length(keys)) robLocScale.default(y, by = as.list(keys), ...)
        else robLocScale.default(y, ...),
        call)
}

# The result: the key columns, then n, loc and scale, one row per group.  A
# key named like one of the three is renamed as make.unique() renames it
# (scale.1), so that r$scale is always the estimate.
locscale_frame <- function(keys, n, loc, scale) {
    out <- list(n = as.integer(n), loc = loc, scale = scale)
    if (length(keys)) {
        nm <- c(names(keys), "n", "loc", "scale")
        if (anyDuplicated(nm)) nm <- make.unique(nm[c(length(nm) - 2:0, seq_along(keys))])[
                                      c(seq_along(keys) + 3L, 1:3)]
        out <- c(keys, out)
        names(out) <- nm
    }
    # Set as attributes, not through structure() or data.frame(), which
    # would cost a one-sample call more than its estimates.
    attr(out, "row.names") <- c(NA_integer_, -length(loc))
    oldClass(out) <- "data.frame"
    out
}

# The median of the numbers v, NA where one is missing or there are none.
median_or_na <- function(v) if (length(v) && !anyNA(v)) .Call(C_median_c, v) else NA_real_

# The name of a lone key from the expression that gave it, as data.table
# names its by columns: g gives g, df$lab gives lab; anything else NULL.
by_name <- function(e) {
    if (is.name(e)) return(as.character(e))
    if (is.call(e) && length(e) == 3L && identical(e[[1L]], as.name("$")) &&
        (is.name(e[[3L]]) || is.character(e[[3L]])))
        return(as.character(e[[3L]]))
    NULL
}

# Arguments that no method takes, as R would refuse them (a misspelt
# na.rm must not be dropped in silence).
fail_dots <- function(dots, call) {
    nm <- names(dots)
    if (is.null(nm)) nm <- character(length(dots))
    nm[nm == ""] <- "(unnamed)"
    fail(sprintf("unused argument%s: %s; the arguments are x, by, na.rm, maxit, tol and finite.corr",
                 if (length(nm) > 1L) "s" else "", paste(nm, collapse = ", ")), call)
}

# by = NULL, given: name the expression, and the likely slip.
fail_null_by <- function(e, call) {
    text <- paste(deparse(e, width.cutoff = 500L), collapse = " ")
    why <- if (is.call(e) && (identical(e[[1L]], as.name("$")) || identical(e[[1L]], as.name("[["))))
        sprintf("; %s is NULL where no column or element has that name: is it misspelt?", text)
    else if (identical(e, quote(NULL)))
        "; leave 'by' out for one sample"
    else sprintf("; %s is NULL", text)
    fail(paste0("'by' must hold grouping keys, not NULL", why), call)
}

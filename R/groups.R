# robLocScale: location and scale of one sample, or of every group of one,
# always as a data frame (key columns, n, loc, scale), so that a call on one
# sample is also the j of a data.table or a summarise() of dplyr.  The
# formula method takes value ~ keys from a data frame and hands the columns
# to the default method.
#
# The arguments are checked once per call.  The groups are then laid out
# one after another (grouped_layout), and each block of up to block_size
# whole groups goes through block_estimates: one median and one MAD per
# group, shared by the two estimates, and the estimators' rules
# (R/location.R, R/scale.R) applied to all the groups of the block at once.
# On several workers of a future plan the groups are cut by position into
# chunks, one per worker (fewer, larger ones for the jobs of a batch
# scheduler: parallel_workers), each sent as two plain vectors (the values
# and the group sizes); every estimate is a function of its group alone, so
# the plan does not change a bit of the result.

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
    if (workers > 1L) {
        # Contiguous chunks of about equal numbers of groups, as many as
        # parallel_workers gives: the groups of a call are alike, and each
        # future costs a round trip.
        starts <- unique(c(0L, as.integer(round(seq_len(workers - 1L) * (G / workers))))) + 1L
        progress <- progress_of(sum(ceiling(diff(c(starts, G + 1L)) / block_size)))
        r <- joined(future.apply::future_lapply(cut_groups(y, lens, starts), worker_runner(),
            how = how, boxed_call = list(call), progress = progress))
    } else {
        progress <- progress_of(ceiling(G / block_size))
        r <- block_estimates(y, lens, how, call, progress)
    }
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

# A progressr progressor of `steps` steps (one per block of groups), when
# progressr is loaded (enabling a handler, with_progress() or
# handlers(global = TRUE), loads it) and there are two steps or more.  Else
# NULL, and nothing is signalled: a progressor costs about 1 ms, more than a
# call of a few groups, and one step has nothing to show between its start
# and its end.  progressr shows the steps only where a handler is enabled.
# The progress ends with the frame of the caller (robLocScale), also on an
# error.
progress_of <- function(steps, envir = parent.frame()) {
    if (steps < 2 || !isNamespaceLoaded("progressr")) return(NULL)
    progressr::progressor(steps = steps, envir = envir)
}

# Blocks of a few thousand groups at most: the rounds of the scale search
# work on vectors as long as a block, which then stay in the caches, and
# the garbage they leave is collected young.
block_size <- 4096L

# The estimates of groups laid out one after another in y, of sizes lens
# (0 for a group left empty by na.rm), with how = list(maxit, tol,
# finite.corr, check).  Returns list(loc, scale, short),
# short telling whether any estimate stopped short of tol (the warning is
# given once, by the caller).  progress, a progressor or NULL, is called
# once per block.
block_estimates <- function(y, lens, how, call, progress = NULL) {
    G <- length(lens)
    if (G > block_size)
        return(joined(lapply(cut_groups(y, lens, seq(1L, G, by = block_size)), function(p)
            block_estimates(p$y, p$lens, how, call, progress))))
    loc <- rep(NA_real_, G)
    scale <- loc
    short <- FALSE
    has <- which(lens > 0L)
    if (length(has)) {
        n <- lens[has]
        code <- rep.int(seq_along(has), n)
        xs <- split.default(y, structure(code, levels = character(length(has)), class = "factor"))
        mu <- d <- rep(0, length(has))
        for (i in seq_along(has)) {
            m <- .Call(C_median_c, xs[[i]])
            mu[i] <- m
            d[i] <- .Call(C_mad_c, xs[[i]], m, 1)
        }
        ties <- tabulate(code[y == mu[code]], length(has))
        samples <- list(xs = xs, n = n, mu = mu, d = d, ties = ties)
        l <- location_estimates(samples, NULL, how$maxit, how$tol, call, how$check)
        s <- scale_estimates(samples, FALSE, how$maxit, how$tol, call)
        loc[has] <- l$loc
        scale[has] <- if (how$finite.corr) s$scale * finite_corr("robScale", n) else s$scale
        short <- !all(l$certified) || !all(s$certified)
    }
    if (!is.null(progress)) progress()
    list(loc = loc, scale = scale, short = short)
}

# The groups laid out in y with sizes lens, cut into runs of whole groups
# (the chunks of the workers, the blocks of the search) that begin at the
# groups `starts` (increasing, the first 1): a list of list(y, lens), as
# block_estimates takes them.  A run of groups left empty by na.rm has no
# values.
cut_groups <- function(y, lens, starts) {
    ends <- cumsum(lens)
    last <- c(starts[-1L] - 1L, length(lens))
    lapply(seq_along(starts), function(k) {
        from <- if (starts[k] == 1L) 1L else ends[starts[k] - 1L] + 1L
        list(y = y[seq.int(from, length.out = ends[last[k]] - from + 1L)],
             lens = lens[starts[k]:last[k]])
    })
}

# The results of block_estimates on consecutive runs of groups, as one.
joined <- function(parts)
    list(loc = unlist(lapply(parts, `[[`, "loc"), use.names = FALSE),
         scale = unlist(lapply(parts, `[[`, "scale"), use.names = FALSE),
         short = any(vapply(parts, `[[`, NA, "short")))

# block_estimates on one chunk of a parallel run.  It is defined here, not
# inside robLocScale: a function travels to the workers with its
# environment, and robLocScale's holds all of the data.  The call travels
# boxed in a list: future.apply hands the extra arguments on through
# do.call(), which would evaluate a bare call.
worker_estimates <- function(p, how, boxed_call, progress)
    block_estimates(p$y, p$lens, how, boxed_call[[1L]], progress)

# The function the workers run on each chunk.  A function of this namespace
# would reach a worker as a reference to the namespace, which the worker
# must load before anything of ours runs: from its own library paths, which
# lack a library the caller loaded the package from with lib.loc.  This one
# lives in the base environment and holds that library as the default of
# its argument lib; it puts it first on the worker's library paths, loads
# the package from it, and then hands the chunk to worker_estimates.
worker_runner <- function() {
    run <- function(p, ..., lib) {
        if (!isNamespaceLoaded("ostiv")) {
            if (!(lib %in% .libPaths())) .libPaths(c(lib, .libPaths()))
            loadNamespace("ostiv", lib.loc = lib)
        }
        get("worker_estimates", envir = asNamespace("ostiv"))(p, ...)
    }
    formals(run)$lib <- dirname(getNamespaceInfo("ostiv", "path"))
    environment(run) <- baseenv()
    run
}

# How many chunks to cut the groups into, one future each, on the user's
# future plan: 1 (the groups run here) unless future.apply is installed and
# the plan has more than one worker.  Then one per worker, as each future
# costs a round trip; but on a batchtools plan each future is a job of the
# scheduler that starts an R session of its own, seconds where a
# multisession worker takes milliseconds, so a job gets batch_job_groups
# groups at least (fewer jobs, or none: a single chunk runs here).
# options(ostiv.chunk.size = n) asks for chunks of about n groups
# instead, as future.apply's future.chunk.size does.
parallel_workers <- function(G, call = NULL) {
    if (G < 2L || !requireNamespace("future.apply", quietly = TRUE)) return(1L)
    w <- future::nbrOfWorkers()
    if (w < 2) return(1L)
    size <- getOption("ostiv.chunk.size")
    if (!is.null(size)) {
        if (!is.numeric(size) || length(size) != 1L || is.na(size) || size < 1)
            fail("option 'ostiv.chunk.size' must be a single number of groups, 1 or more", call)
        return(as.integer(min(ceiling(G / size), G)))
    }
    if (!is.finite(w)) w <- G
    if (inherits(future::plan("next"), "batchtools")) w <- min(w, G %/% batch_job_groups)
    as.integer(max(1, min(w, G)))
}

# The fewest groups a batchtools job gets: about as many as take, one after
# another, as long as starting the job (make bench, on a Slurm cluster of
# this machine, found a job's fixed cost near 200,000 groups of 6).
batch_job_groups <- 250000L

# The codes of the combinations of two keys' codes (code, of `size` values,
# varying fastest; f of nlev), in the same order as code + (f - 1) * size.
# Past 2^53 combinations that sum no longer tells all of them apart in a
# double: the pairs are then sorted and numbered.
combined_codes <- function(code, size, f, nlev) {
    if (as.double(size) * nlev <= 2^53)
        return(list(code = code + (f - 1) * size, size = as.double(size) * nlev))
    o <- order(f, code, na.last = NA, method = "radix")
    m <- length(o)
    a <- f[o]
    b <- code[o]
    new <- c(m > 0L, a[-1L] != a[-m] | b[-1L] != b[-m])
    out <- rep(NA_real_, length(code))
    out[o] <- cumsum(new)
    list(code = out, size = sum(new))
}

# The doubles of key as their own codes where, NA aside, they are whole
# numbers below 1e15 in size (as integers where they fit); else NULL.  min
# and max take one pass each and allocate nothing, so a key of millions of
# values that is not whole, or too large, costs little; a whole one then
# costs one conversion and one comparison.
whole_codes <- function(key) {
    lo <- suppressWarnings(min(key, na.rm = TRUE))   # no value but NA: Inf
    hi <- suppressWarnings(max(key, na.rm = TRUE))
    # NaN, unlike NA, is a group of split()'s (sorted last): as.factor() forms it.
    if (anyNA(key) && any(is.nan(key))) return(NULL)
    if (lo > hi) return(key)
    if (!(lo > -1e15 && hi < 1e15)) return(NULL)
    if (lo >= -2147483647 && hi <= 2147483647) {
        codes <- as.integer(key)
        return(if (all(codes == key, na.rm = TRUE)) codes)
    }
    if (all(key == trunc(key), na.rm = TRUE)) key
}

# The groups of x by the keys `by`, as split(x, by) forms them: the values
# of each non-empty group one after another in y, in split's order of the
# groups; their sizes lens and the n to report; the key columns (one row per
# group); and the groups whose estimates are NA (missing values with
# na.rm = FALSE).
grouped_layout <- function(x, by, na.rm, call, name = NULL) {
    keys <- if (is.list(by) && !inherits(by, "POSIXlt")) by
            else structure(list(by), names = if (is.null(name)) "group" else name)
    if (!length(keys))
        fail(sprintf("'by' must be a vector, factor, list or data.frame of grouping keys, not %s",
                     describe_value(by)), call)
    nm <- names(keys)
    if (is.null(nm)) nm <- character(length(keys))
    nm[nm == ""] <- paste0("Group.", seq_along(keys))[nm == ""]
    code <- NULL
    size <- NA
    for (k in seq_along(keys)) {
        key <- keys[[k]]
        if (inherits(key, "POSIXlt")) key <- as.POSIXct(key)
        # split() cannot sort raw vectors either.
        if (!(is.atomic(key) || is.factor(key)) || is.null(key) || is.raw(key))
            fail(sprintf("'by' must hold atomic vectors (not raw) or factors; %s is %s",
                         if (length(keys) > 1L) sprintf("'%s'", nm[k]) else "it",
                         describe_class(key)), call)
        if (length(key) != length(x))
            fail(sprintf("'by' must be as long as 'x' (%d); %s has length %d", length(x),
                         if (length(keys) > 1L) sprintf("'%s'", nm[k]) else "it",
                         length(key)), call)
        keys[[k]] <- key
        # The codes split() gives: the factor's own, or those of as.factor().
        # Integers, and doubles that are whole numbers below 1e15 (which
        # as.character() keeps apart), make the same levels in the same
        # order without the detour through character strings; a lone such
        # key is its own code.
        plain <- NULL
        if (!is.object(key))
            plain <- if (is.double(key)) whole_codes(key) else if (is.integer(key)) key
        if (!is.null(plain) && length(keys) == 1L) {
            f <- plain
            nlev <- NA
        } else if (!is.null(plain)) {
            lev <- sort.int(unique.default(plain))
            f <- match(plain, lev)
            nlev <- length(lev)
        } else {
            f <- if (is.factor(key)) key else as.factor(key)
            nlev <- nlevels(f)
            f <- as.integer(f)
        }
        # The first key varies fastest, as in interaction().
        if (is.null(code)) {
            code <- f
            size <- nlev
        } else {
            both <- combined_codes(code, size, f, nlev)
            code <- both$code
            size <- both$size
        }
    }
    # The values in the order of their codes (a stable radix sort keeps each
    # group's values in their order); values with an NA key, sorted last,
    # belong to no group.  Each run of one code is a non-empty group.  Data
    # already sorted by group (is.unsorted is NA where a key is) stay as
    # they are: o = NULL, the identity, saves the copies of the order and of
    # x, the larger part of the grouping then.
    sorted <- identical(is.unsorted(code), FALSE)
    o <- NULL
    m <- length(code)
    if (!sorted) {
        o <- order(code, method = "radix")
        m <- sum(!is.na(code))
        o <- o[seq_len(m)]
    }
    top <- if (m) max(code, na.rm = TRUE) else 0
    if (m && min(code, na.rm = TRUE) >= 1 && top <= 2 * m + 1e6) {
        # Codes of a moderate range, as factors give: count them.
        lens <- tabulate(code, top)
        lens <- lens[lens > 0L]
    } else {
        sc <- if (sorted) code else code[o]
        lens <- diff(c(if (m) c(1L, which(sc[-1L] != sc[-m]) + 1L), m + 1L))
    }
    G <- length(lens)
    first <- cumsum(lens) - lens + 1L
    if (!sorted) first <- o[first]
    keycols <- lapply(keys, function(key) {
        v <- key[first]
        if (is.null(dim(key))) v else as.vector(v)
    })
    names(keycols) <- nm

    y <- if (sorted) x else x[o]
    total <- lens
    missing <- integer(0)
    nay <- is.na(y)
    if (any(nay)) {
        g <- rep.int(seq_len(G), lens)[nay]
        if (!na.rm) missing <- unique(g)
        lens <- lens - tabulate(g, G)
        y <- y[!nay]
    }
    list(y = y, lens = lens, n = if (na.rm) lens else total, keys = keycols,
         missing = missing)
}

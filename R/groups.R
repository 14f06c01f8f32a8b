# robLocScale: location and scale of one sample, or of every group of one.
#
# The arguments are checked once per call.  The groups are then laid out
# one after another (grouped_layout), and each stretch of whole groups goes
# through locscale_chunk: one median and one MAD per group, shared by the
# two estimates, and the estimators' rules (R/location.R, R/scale.R)
# applied to all the groups at once.  On several workers of a future plan
# the stretches are cut by position, one per worker (fewer, larger ones for
# the jobs of a batch scheduler: parallel_workers), and sent as two plain
# vectors each (the
# values and the group sizes); every estimate is a function of its group
# alone, so the plan does not change a bit of the result.

robLocScale <- function(x, by = NULL, na.rm = FALSE, maxit = 80L,
                        tol = sqrt(.Machine$double.eps), finite.corr = FALSE) {
    call <- sys.call()
    # Dates and times: the numbers are estimated, and the locations come back
    # in the class of x, the scales as a difftime in the units x counts in
    # (days, the difftime's own, seconds for a POSIXct).
    dated <- if (is.object(x) && inherits(x, time_classes)) x[0L]
    if (!is.null(dated)) x <- unclass(x)
    x <- sample_values(x, na.rm, call, keep_na = TRUE)
    if (!missing(maxit)) maxit <- check_maxit(maxit, call)
    tol <- if (missing(tol)) default_tol else check_tol(tol, call)
    check_flag(finite.corr, "finite.corr", call)

    if (is.null(by)) {
        if (na.rm) x <- x[!is.na(x)]
        loc <- scale <- NA_real_
        if (length(x) && !anyNA(x)) {
            r <- locscale_chunk(x, length(x), maxit, tol, finite.corr, call)
            if (r$short) warn_maxit("robLocScale", maxit, call)
            loc <- r$loc
            scale <- r$scale
        }
        if (!is.null(dated))
            return(list(loc = as_time_of(loc, dated),
                        scale = .difftime(scale, time_unit_of(dated))))
        return(c(loc = loc, scale = scale))
    }

    layout <- grouped_layout(x, by, na.rm, call)
    y <- layout$y
    lens <- layout$lens
    G <- length(lens)
    workers <- parallel_workers(G, call)
    if (workers > 1L) {
        # Contiguous stretches of about equal numbers of groups, as many as
        # parallel_workers gives: the groups of a call are alike, and each
        # future costs a round trip.
        starts <- unique(c(0L, as.integer(round(seq_len(workers - 1L) * (G / workers))))) + 1L
        r <- joined(future.apply::future_lapply(stretches(y, lens, starts), locscale_piece,
            maxit = maxit, tol = tol, finite.corr = finite.corr,
            boxed_call = list(call)))
    } else {
        r <- locscale_chunk(y, lens, maxit, tol, finite.corr, call)
    }
    loc <- r$loc
    scale <- r$scale
    if (r$short) warn_maxit("robLocScale", maxit, call)
    if (length(layout$missing)) {
        loc[layout$missing] <- NA_real_
        scale[layout$missing] <- NA_real_
    }
    if (!is.null(dated)) {
        loc <- as_time_of(loc, dated)
        scale <- .difftime(scale, time_unit_of(dated))
    }
    out <- c(layout$keys, list(n = layout$n, loc = loc, scale = scale))
    structure(out, names = c(names(layout$keys), "n", "loc", "scale"),
              row.names = c(NA_integer_, -G), class = "data.frame")
}

# The estimates of groups laid out one after another in y, of sizes lens
# (0 for a group left empty by na.rm).  Returns list(loc, scale, short),
# short telling whether any estimate stopped short of tol (the warning is
# given once, by the caller).
locscale_chunk <- function(y, lens, maxit, tol, finite.corr, call) {
    G <- length(lens)
    # Blocks of a few thousand groups: the rounds of the scale search work on
    # vectors as long as a block, which then stay in the caches, and the
    # garbage they leave is collected young.
    size <- 4096L
    if (G > size)
        return(joined(lapply(stretches(y, lens, seq(1L, G, by = size)), function(p)
            locscale_chunk(p$y, p$lens, maxit, tol, finite.corr, call))))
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
        l <- location_estimates(samples, NULL, maxit, tol, call)
        s <- scale_estimates(samples, FALSE, maxit, tol, call)
        loc[has] <- l$loc
        scale[has] <- if (finite.corr) s$scale * finite_corr("robScale", n) else s$scale
        short <- !all(l$certified) || !all(s$certified)
    }
    list(loc = loc, scale = scale, short = short)
}

# The groups laid out in y with sizes lens, cut into stretches of whole
# groups that begin at the groups `starts` (increasing, the first 1): a list
# of list(y, lens), as locscale_chunk takes them.  A stretch of groups left
# empty by na.rm has no values.
stretches <- function(y, lens, starts) {
    ends <- cumsum(lens)
    last <- c(starts[-1L] - 1L, length(lens))
    lapply(seq_along(starts), function(k) {
        from <- if (starts[k] == 1L) 1L else ends[starts[k] - 1L] + 1L
        list(y = y[seq.int(from, length.out = ends[last[k]] - from + 1L)],
             lens = lens[starts[k]:last[k]])
    })
}

# The results of locscale_chunk on consecutive stretches, as one.
joined <- function(parts)
    list(loc = unlist(lapply(parts, `[[`, "loc"), use.names = FALSE),
         scale = unlist(lapply(parts, `[[`, "scale"), use.names = FALSE),
         short = any(vapply(parts, `[[`, NA, "short")))

# locscale_chunk on one piece of a parallel run.  It is defined here, not
# inside robLocScale: a function travels to the workers with its
# environment, and robLocScale's holds all of the data.  The call travels
# boxed in a list: future.apply hands the extra arguments on through
# do.call(), which would evaluate a bare call.
locscale_piece <- function(p, maxit, tol, finite.corr, boxed_call)
    locscale_chunk(p$y, p$lens, maxit, tol, finite.corr, boxed_call[[1L]])

# How many stretches to cut the groups into, one future each, on the user's
# future plan: 1 (the groups run here) unless future.apply is installed and
# the plan has more than one worker.  Then one per worker, as each future
# costs a round trip; but on a batchtools plan each future is a job of the
# scheduler that starts an R session of its own, seconds where a
# multisession worker takes milliseconds, so a job gets batch_job_groups
# groups at least (fewer jobs, or none: a single stretch runs here).
# options(ostiv.chunk.size = n) asks for stretches of about n groups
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

# The doubles of key as their own codes where, NA aside, they are whole
# numbers below 1e15 in size (as integers where they fit); else NULL.  min
# and max take one pass each and allocate nothing, so a key of millions of
# values that is not whole, or too large, costs little; a whole one then
# costs one conversion and one comparison.
whole_codes <- function(key) {
    lo <- suppressWarnings(min(key, na.rm = TRUE))   # no value but NA: Inf
    hi <- suppressWarnings(max(key, na.rm = TRUE))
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
grouped_layout <- function(x, by, na.rm, call) {
    keys <- if (is.list(by) && !inherits(by, "POSIXlt")) by else list(group = by)
    if (!length(keys)) fail("'by' must be a vector, factor, list or data.frame of grouping keys", call)
    nm <- names(keys)
    if (is.null(nm)) nm <- character(length(keys))
    nm[nm == ""] <- paste0("Group.", seq_along(keys))[nm == ""]
    code <- NULL
    size <- 1
    for (k in seq_along(keys)) {
        key <- keys[[k]]
        if (inherits(key, "POSIXlt")) key <- as.POSIXct(key)
        # split() cannot sort raw vectors either.
        if (!(is.atomic(key) || is.factor(key)) || is.null(key) || is.raw(key))
            fail(sprintf("'by' must hold atomic vectors (not raw) or factors; %s is %s",
                         if (length(keys) > 1L) sprintf("'%s'", nm[k]) else "it",
                         class(key)[1L]), call)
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
        code <- if (is.null(code)) f else code + (f - 1L) * size
        size <- size * nlev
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

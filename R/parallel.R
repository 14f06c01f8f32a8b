# robLocScale on the workers of a future plan, and its progress.  The
# groups are cut by position into chunks, one per worker (fewer, larger
# ones for the jobs of a batch scheduler: parallel_workers), each sent as
# two plain vectors (the values and the group sizes); every estimate is a
# function of its group alone, so the plan does not change a bit of the
# result.

# The estimates of the groups laid out in y with sizes lens, as
# block_estimates gives them, on `workers` futures of the user's plan.
# Contiguous chunks of about equal numbers of groups, as many as
# parallel_workers gives: the groups of a call are alike, and each future
# costs a round trip.
parallel_estimates <- function(y, lens, how, call, workers) {
    G <- length(lens)
    starts <- unique(c(0L, as.integer(round(seq_len(workers - 1L) * (G / workers))))) + 1L
    progress <- progress_of(sum(ceiling(diff(c(starts, G + 1L)) / block_size)))
    joined(future.apply::future_lapply(cut_groups(y, lens, starts), worker_runner(),
        how = how, boxed_call = list(call), progress = progress))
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
# the package from it, puts the paths back as they were (the workers may
# be the user's own, of makePSOCKcluster()), and then hands the chunk to
# worker_estimates.
worker_runner <- function() {
    run <- function(p, ..., lib) {
        if (!isNamespaceLoaded("ostiv")) {
            # The library is the worker's only while the package loads.
            paths <- .libPaths()
            if (!(lib %in% paths)) {
                .libPaths(c(lib, paths))
                on.exit(.libPaths(paths))
            }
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

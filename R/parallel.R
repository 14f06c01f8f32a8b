# robLocScale's groups on the workers of a future plan, or in blocks here
# where it has one worker, and the progress.  The
# groups are cut by position into chunks, one per worker (fewer, larger
# ones for the jobs of a batch scheduler: parallel_workers), each sent as
# two plain vectors (the values and the group sizes); every estimate is a
# function of its group alone, so the plan does not change a bit of the
# result.

# The estimates of the groups laid out in y with sizes lens, on the
# workers of the user's future plan where it has several, in blocks of
# groups here otherwise.
grouped_estimates <- function(y, lens, settings, call) {
    G <- length(lens)
    workers <- parallel_workers(G, call)
    if (workers > 1L) parallel_estimates(y, lens, settings, call, workers)
    else {
        progress <- progress_of(ceiling(G / block_size))
        block_estimates(y, lens, settings, call, progress)
    }
}

# The estimates of the groups laid out in y with sizes lens, as
# block_estimates gives them, on `workers` futures of the user's plan:
# contiguous chunks of about equal numbers of groups, as many as
# parallel_workers gives (the groups of a call are alike, and each future
# costs a round trip), joined in order.  A worker that cannot run its chunk
# fails the call with an ostiv_error_worker (worker_failure); workers that
# could not report progress are named in one message.
parallel_estimates <- function(y, lens, settings, call, workers) {
    G <- length(lens)
    starts <- unique(c(0L, as.integer(round(seq_len(workers - 1L) * (G / workers))))) + 1L
    progress <- progress_of(sum(ceiling(diff(c(starts, G + 1L)) / block_size)))
    parts <- tryCatch(
        lapply(parallel_futures(y, lens, settings, call, starts, progress), function(f)
            tryCatch(future::value(f), error = function(e) worker_failure(e, call, f))),
        error = function(e) worker_failure(e, call))
    silent <- unique(unlist(lapply(parts, `[[`, "no_progress")))
    if (length(silent))
        message(sprintf(paste("robLocScale: no progress from the workers on %s, where the",
                              "progressr package is not installed; their estimates are complete"),
                        paste(silent, collapse = ", ")))
    concat_estimates(parts)
}

# A failure of the worker that ran future f (NULL where none was made), as
# an ostiv_error_worker with the user's call and the worker's or future's
# condition as its parent.  An ostiv_error of the worker's own (no package
# there) goes on as it is.  On a plan of persistent workers (multisession,
# cluster) a FutureError means the worker is lost: dead, or silent past
# the plan's timeout, and the plan's later futures on it fail the same way
# until the plan is made again.  A batch job is a process of its own,
# which the next call starts afresh: its failure keeps future's word on
# the cause (a job that never started, the scheduler not answering).
worker_failure <- function(e, call, f = NULL) {
    if (inherits(e, "ostiv_error")) stop(e)
    # A worker of a cluster plan is named by the host it was started on;
    # a FutureError carries its future, also where future() itself failed.
    if (!is.null(attr(e, "future"))) f <- attr(e, "future")
    host <- tryCatch(as.character(f$workers[[f$node]]$host), error = function(e) NULL)
    worker <- if (is.character(host) && length(host) == 1L)
        sprintf("the worker on '%s'", host) else "a worker of the future plan"
    msg <- if (inherits(future::plan("next"), "batchtools"))
        sprintf("robLocScale: a batch job of the future plan failed: %s", conditionMessage(e))
    else if (inherits(e, "FutureError"))
        sprintf(paste("robLocScale: %s was lost (it stopped or stopped answering); make",
                      "the plan again with future::plan() and repeat the call.  future said: %s"),
                worker, conditionMessage(e))
    else sprintf("robLocScale: %s failed on its chunk of groups: %s", worker, conditionMessage(e))
    ostiv_error(msg, "ostiv_error_worker", call, parent = e)
}

# One future of the user's plan per chunk of groups, each launched as it is
# made (lazy = TRUE makes them without launching: the benchmarks look at
# what they carry).  Each carries, as its globals given in full (nothing is
# searched for), the function the worker runs (worker_runner), its chunk as
# two plain vectors and the few small arguments; no package is attached
# for it.  The progressor goes serialized: a worker without progressr
# cannot read it, and drops it (worker_estimates).  The futures' values
# are taken one after the other with value(), which waits on the
# worker's connection or process: value() on a list of
# futures, as future_lapply takes them, polls every future in turns, which
# costs this process about as much time as the workers save when the
# plan's workers have the machine's cores.  future() waits for a free
# worker where all are busy, so more chunks than workers take turns.
parallel_futures <- function(y, lens, settings, call, starts, progress, lazy = FALSE) {
    run <- worker_runner()
    # The call names the caller in an error of the workers.  One made
    # through do.call() holds the values of its arguments, the data itself
    # perhaps, and the function itself: then only the function's name goes.
    if (!is.name(call[[1L]]) || !all(vapply(as.list(call)[-1L], function(a)
        is.language(a) || (is.atomic(a) && length(a) <= 100L), NA)))
        call <- quote(robLocScale())
    if (!is.null(progress)) progress <- serialize(progress, NULL)
    lapply(cut_groups(y, lens, starts), function(p)
        future::future(quote(run(p, settings, progress = progress, call = call)), substitute = FALSE,
                       envir = baseenv(), lazy = lazy, seed = FALSE,
                       globals = list(run = run, p = p, settings = settings, call = call,
                                      progress = progress),
                       packages = character()))
}

# A progressr progressor of `steps` steps (one per block of groups), when
# progressr is loaded (enabling a handler, with_progress() or
# handlers(global = TRUE), loads it), not switched off by its option
# progressr.enable = FALSE, and there are two steps or more.  Else NULL,
# and nothing is signalled: a progressor costs about 1 ms, more than a
# call of a few groups, and one step has nothing to show between its start
# and its end.  progressr shows the steps only where a handler is enabled.
# The progress ends when the function that called progress_of returns
# (grouped_estimates, or parallel_estimates for the workers' chunks), also
# on an error.
progress_of <- function(steps, envir = parent.frame()) {
    if (steps < 2 || !isNamespaceLoaded("progressr") || isFALSE(getOption("progressr.enable")))
        return(NULL)
    progressr::progressor(steps = steps, envir = envir)
}

# block_estimates on one chunk of a parallel run, with the progressor as
# parallel_futures sends it, serialized: a worker without progressr cannot
# read it, and drops it, returning its host as no_progress for the
# caller's one message.  It is defined here, not inside robLocScale: a
# function travels to the workers with its environment, and robLocScale's
# holds all of the data.
worker_estimates <- function(p, settings, call, progress) {
    silent <- NULL
    if (!is.null(progress)) {
        if (requireNamespace("progressr", quietly = TRUE)) {
            progress <- unserialize(progress)
        } else {
            progress <- NULL
            silent <- Sys.info()[["nodename"]]
        }
    }
    r <- block_estimates(p$y, p$lens, settings, call, progress)
    r$no_progress <- silent
    r
}

# The function the workers run on each chunk.  A function of this namespace
# would reach a worker as a reference to the namespace, which the worker
# must load before anything of ours runs, and a worker that has the
# package elsewhere or not at all would fail with R's own error.  This one
# lives in the base environment and holds, as defaults of its arguments,
# the library this session loaded the package from and the package's
# version.  A worker without the package loaded loads it from that
# library where it holds the package (a library of the user's own, loaded
# with lib.loc, on a machine that shares it), with the library first on
# its paths until the chunk is done, and else from its own library paths
# (another machine, with the package installed at another path).  Where
# neither holds it, or the version differs from this session's (its
# estimates could differ), it fails with an ostiv_error_worker that names
# its host, the paths tried and the remedy.  Then the chunk goes to
# worker_estimates.
worker_runner <- function() {
    run <- function(p, ..., call, lib, version) {
        refuse <- function(...) stop(structure(list(message = paste0(
            "robLocScale: the worker on host '", Sys.info()[["nodename"]], "' ", ...,
            ".  Install ostiv ", version, " there, into a library on its R_LIBS or",
            " .libPaths(), or name the library with plan(cluster, ..., rscript_libs =)"),
            call = call), class = c("ostiv_error_worker", "ostiv_error", "error", "condition")))
        if (!isNamespaceLoaded("ostiv")) {
            paths <- .libPaths()
            if (file.exists(file.path(lib, "ostiv", "DESCRIPTION"))) {
                if (!(lib %in% paths)) {
                    .libPaths(c(lib, paths))
                    on.exit(.libPaths(paths))
                }
                loadNamespace("ostiv", lib.loc = lib)
            } else if (nzchar(system.file(package = "ostiv"))) {
                loadNamespace("ostiv")
            } else {
                refuse("has no package 'ostiv', neither in the library this session",
                       " loaded it from (", lib, ") nor in its own library paths (",
                       paste(paths, collapse = ", "), ")")
            }
        }
        if (as.character(getNamespaceVersion("ostiv")) != version)
            refuse("has ostiv ", getNamespaceVersion("ostiv"), " (in ",
                   dirname(getNamespaceInfo("ostiv", "path")), "), this session ", version,
                   ", and their estimates could differ")
        get("worker_estimates", envir = asNamespace("ostiv"))(p, ..., call = call)
    }
    formals(run)$lib <- dirname(getNamespaceInfo("ostiv", "path"))
    formals(run)$version <- as.character(getNamespaceVersion("ostiv"))
    environment(run) <- baseenv()
    run
}

# How many chunks to cut the groups into, one future each, on the user's
# future plan: 1 (the groups run here) unless future is installed and the
# plan has more than one worker.  Then one per worker, as each future costs
# a round trip, but only as many as can pay for it: a future costs a fixed
# time (made, sent or forked, run, returned) that its groups must win back
# by running beside the others, so each gets future_groups groups at least,
# and fewer than two such chunks run here, where they cost nothing more.
# A batchtools job is a future that starts an R session of its own on the
# scheduler, seconds where a multisession worker takes milliseconds, so it
# gets batch_job_groups groups at least.  options(ostiv.chunk.size = n)
# asks for chunks of about n groups instead, on any plan of several
# workers, as future.apply's future.chunk.size does.
parallel_workers <- function(G, call = NULL) {
    size <- getOption("ostiv.chunk.size")
    # Checked where it is read, whatever the plan: a bad value is refused
    # under a sequential plan too, not only once a plan of workers uses it.
    if (!is.null(size) && (!is.numeric(size) || length(size) != 1L || is.na(size) || size < 1))
        fail("option 'ostiv.chunk.size' must be a single number of groups, 1 or more", call)
    # Fewer groups than two futures get run here on any plan, so future is
    # not asked for its workers: that takes 0.05 to 0.1 ms, about 1% of a
    # call on 1,000 groups and far more of one on a few.
    if (G < 2L || (is.null(size) && G < 2L * future_groups)) return(1L)
    if (!requireNamespace("future", quietly = TRUE)) return(1L)
    w <- future::nbrOfWorkers()
    if (w < 2) return(1L)
    if (!is.null(size)) return(as.integer(min(ceiling(G / size), G)))
    least <- if (inherits(future::plan("next"), "batchtools")) batch_job_groups else future_groups
    if (!is.finite(w)) w <- G
    as.integer(max(1, min(w, G %/% least)))
}

# The fewest groups a future of a plan of local workers (multisession,
# multicore, cluster) gets.  A future's fixed cost (made, sent or forked,
# run, its value returned) is about the time of 6,000 groups of 6 in one
# process, under multisession and multicore alike, so 2 workers break
# even near 12,000 groups (bench/parallel-stages.R).  With 20,000 a
# future's fixed cost is under a third of its work: 2 workers gain about
# 1.5 times from 40,000 groups, and below that the groups run here.
future_groups <- 20000L

# The fewest groups a batchtools job gets: about as many as take, one after
# another, as long as starting the job (make bench, on a Slurm cluster of
# this machine, found a job's fixed cost near 200,000 groups of 6).
batch_job_groups <- 250000L

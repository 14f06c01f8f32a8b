# check.R - robLocScale on a Slurm cluster and on batchtools' multicore
# plan, each against the sequential run: the same data frame to the bit,
# the same warnings (a maxit warning given once), dates kept.  Then slurmd
# is stopped, and the next call must fail with an error that says the job
# never started, within a bounded time; then slurmctld, and the next call
# must fail at once.
#
#   SLURM_CONF=... SLURMD_PID_FILE=... Rscript tests/slurm/check.R TEMPLATE LIB WORK_DIR
#
# ostiv is loaded from LIB, which the session adds to .libPaths() itself:
# the jobs' R finds it only through the template, which hands the caller's
# library paths on to the job (its resource 'libs').
args <- commandArgs(trailingOnly = TRUE)
template <- args[1]
lib <- args[2]
work <- args[3]
stopifnot(nzchar(Sys.getenv("SLURM_CONF")), nzchar(Sys.getenv("SLURMD_PID_FILE")))
.libPaths(c(lib, .libPaths()))
suppressPackageStartupMessages({
    library(ostiv)
    library(future)
})
options(future.cache.path = file.path(work, "registry"),
        # A future still waiting after 5 minutes fails instead of hanging.
        future.wait.timeout = 300)

failures <- 0L
check <- function(ok, what) {
    cat(sprintf("%s: %s\n", if (isTRUE(ok)) "ok" else "FAILED", what))
    if (!isTRUE(ok)) failures <<- failures + 1L
}

# The result and every warning of one run.
run <- function(args) {
    warnings <- list()
    value <- withCallingHandlers(do.call(robLocScale, args), warning = function(w) {
        warnings[[length(warnings) + 1L]] <<- w
        invokeRestart("muffleWarning")
    })
    list(value = value, warnings = warnings)
}
# Jobs the controller knows of, finished ones included (it keeps them 5
# minutes).
jobs_known <- function()
    length(system2("squeue", c("-h", "-t", "all", "-o", "%i"), stdout = TRUE))

G <- 100000L
set.seed(24)
y <- round(rnorm(6L * G, sd = 30))
g <- rep(seq_len(G), each = 6L)
day <- as.Date("2024-01-01") + y
# maxit = 2 stops many groups short of tol.
cases <- list(
    "numbers" = list(x = rnorm(6L * G), by = g),
    "dates, maxit = 2" = list(x = day, by = g, maxit = 2L),
    "times by two keys, NA dropped" = list(
        x = replace(as.POSIXct("2024-01-01", tz = "UTC") + 3600 * y, 7L, NA),
        by = list(half = g %% 2L, g = g), na.rm = TRUE))

plan(sequential)
expected <- lapply(cases, run)
check(length(expected[["dates, maxit = 2"]]$warnings) == 1L &&
      inherits(expected[["dates, maxit = 2"]]$warnings[[1]], "ostiv_warning_maxit"),
      "sequential: maxit = 2 gives one maxit warning")
check(inherits(expected[["dates, maxit = 2"]]$value$loc, "Date") &&
      inherits(expected[["times by two keys, NA dropped"]]$value$loc, "POSIXct"),
      "sequential: locations keep the class of x")

# Two chunks of groups, so two jobs: on a batchtools plan robLocScale
# would run 10^5 groups in the session.
options(ostiv.chunk.size = G / 2)
plans <- list(
    "batchtools_slurm" = function() plan(future.batchtools::batchtools_slurm, template = template,
                                         workers = 2L, resources = list(walltime = 300, memory = 1024)),
    "batchtools_multicore" = function() plan(future.batchtools::batchtools_multicore, workers = 2L))
for (p in names(plans)) {
    plans[[p]]()
    before <- jobs_known()
    for (case in names(cases)) {
        got <- run(cases[[case]])
        check(identical(got$value, expected[[case]]$value), sprintf("%s, %s: result identical", p, case))
        check(identical(lapply(got$warnings, conditionMessage),
                        lapply(expected[[case]]$warnings, conditionMessage)) &&
              identical(lapply(got$warnings, conditionCall),
                        lapply(expected[[case]]$warnings, conditionCall)),
              sprintf("%s, %s: the same warnings", p, case))
    }
    if (p == "batchtools_slurm")
        check(jobs_known() - before == 2L * length(cases), "batchtools_slurm: two Slurm jobs a call")
}

# slurmd stopped: the job cannot start, Slurm drops it past its deadline
# (the template's 'pending' seconds, plus its walltime), and the future
# fails saying so.
plan(future.batchtools::batchtools_slurm, template = template, workers = 2L,
     resources = list(walltime = 60, pending = 30))
# Stops the daemon of a pid file of tools/slurm-up, and times the next call.
stop_and_call <- function(daemon) {
    pid <- as.integer(readLines(file.path(dirname(Sys.getenv("SLURMD_PID_FILE")),
                                          paste0(daemon, ".pid"))))
    stopifnot(identical(readLines(sprintf("/proc/%d/comm", pid)), daemon))
    tools::pskill(pid)
    t0 <- proc.time()[["elapsed"]]
    err <- tryCatch(robLocScale(cases[["numbers"]]$x, g), error = identity)
    took <- proc.time()[["elapsed"]] - t0
    cat(sprintf("with %s stopped, robLocScale failed after %.0f s:\n%s\n", daemon, took,
                if (inherits(err, "error")) conditionMessage(err) else "(no error)"))
    list(err = err, took = took)
}
r <- stop_and_call("slurmd")
check(inherits(r$err, "ostiv_error_worker") && inherits(r$err$parent, "FutureError") &&
      grepl("^robLocScale: a batch job of the future plan failed: .*Slurm has not started",
            conditionMessage(r$err)),
      "slurmd stopped: an error of robLocScale saying the job never started")
check(r$took < 200, "slurmd stopped: the error comes within 200 s")
# And with the controller gone too, sbatch and squeue fail at once.
r <- stop_and_call("slurmctld")
check(inherits(r$err, "ostiv_error_worker") &&
      grepl("Unable to contact slurm controller", conditionMessage(r$err)),
      "slurmctld stopped: an error saying the controller does not answer")
check(r$took < 60, "slurmctld stopped: the error comes within 60 s")

plan(sequential)
if (failures) {
    cat(failures, "checks failed\n")
    quit(status = 1)
}
cat("check-slurm: all passed\n")

# check.R - robLocScale on workers started over SSH (tools/check-ssh), whose
# file system lacks the caller's library and progressr: the workers that
# have ostiv in a library of their own give the sequential result to the
# bit, warnings and classes included, and drop the progress with one
# message; workers without ostiv fail the call with an error that names
# the host, the paths tried and the remedy; a dead worker and a frozen one
# (past the plan's timeout) fail it with an error of robLocScale that says
# to make the plan again, and the plan made again works.
#
#   Rscript tests/ssh/check.R ALIAS PORT KEYS CALLER_LIB WORKER_LIB
#
# KEYS holds the client keys 'with' (whose logins have WORKER_LIB on
# R_LIBS) and 'without', and known_hosts with the key of ALIAS.
args <- commandArgs(trailingOnly = TRUE)
alias <- args[1]
port <- args[2]
keys <- args[3]
caller_lib <- normalizePath(args[4])
worker_lib <- normalizePath(args[5])
library(ostiv, lib.loc = caller_lib)
suppressPackageStartupMessages(library(future))

failures <- 0L
check <- function(ok, what) {
    cat(sprintf("%s: %s\n", if (isTRUE(ok)) "ok" else "FAILED", what))
    if (!isTRUE(ok)) failures <<- failures + 1L
}

# The options of ssh for a login with the client key `key`: the host key
# is pinned, and ssh reads no configuration but these.
ssh_options <- function(key) c(
    "-F", "/dev/null", "-i", file.path(keys, key), "-o", "IdentitiesOnly=yes",
    "-o", "BatchMode=yes", "-o", "HostName=127.0.0.1", "-o", paste0("Port=", port),
    "-o", paste0("HostKeyAlias=", alias),
    "-o", paste0("UserKnownHostsFile=", file.path(keys, "known_hosts")),
    "-o", "StrictHostKeyChecking=yes")
# n workers on the host alias, logged in with the client key `key`.
workers <- function(key, n = 2L, ...)
    parallelly::makeClusterPSOCK(rep(alias, n), rshopts = ssh_options(key), ...)

# The result and every warning of one call; its error, printed, where it
# fails.
run <- function(args) tryCatch({
    warnings <- list()
    value <- withCallingHandlers(do.call(robLocScale, args), warning = function(w) {
        warnings[[length(warnings) + 1L]] <<- list(class(w), conditionMessage(w), conditionCall(w))
        invokeRestart("muffleWarning")
    })
    list(value = value, warnings = warnings)
}, error = function(e) {
    cat("  the call failed:", conditionMessage(e), "\n")
    e
})
# The error of a call, or NULL.
error_of <- function(expr) tryCatch({
    expr
    NULL
}, error = identity)

G <- 20000L
set.seed(41)
sizes <- rep_len(c(6L, 3L, 1L, 9L, 12L), G)
g <- rep(seq_len(G), sizes)
x <- rnorm(length(g), 10, 2)
x[g %% 7 == 0] <- round(x[g %% 7 == 0])
x[g %% 11 == 0 & !duplicated(g)] <- NA
day <- as.Date("2024-01-01") + round(x * 30)
cases <- list(
    "numbers, NA dropped" = list(x = x, by = g, na.rm = TRUE),
    "numbers with their interval" = list(x = x, by = g, na.rm = TRUE, conf.level = 0.9),
    "dates by two keys, maxit = 2" = list(x = day, by = list(g = g, odd = g %% 2L), maxit = 2L,
                                          na.rm = TRUE))
expected <- lapply(cases, run)
check(length(expected[["dates by two keys, maxit = 2"]]$warnings) == 1L,
      "sequential: maxit = 2 gives one warning")

# 40 chunks of 500 groups, 20 for each worker.
options(ostiv.chunk.size = 500)

cat("== workers with ostiv in a library of their own\n")
cl <- workers("with")
seen <- parallel::clusterEvalQ(cl, list(
    ssh = Sys.getenv("SSH_CONNECTION"),
    loaded = "ostiv" %in% loadedNamespaces(),
    paths = .libPaths(),
    progressr = requireNamespace("progressr", quietly = TRUE)))
check(all(vapply(seen, function(s) nzchar(s$ssh), NA)), "the workers were started through ssh")
check(!any(vapply(seen, function(s) s$loaded, NA)), "the workers have not loaded ostiv")
check(!dir.exists(file.path(caller_lib, "ostiv")) ||
      !any(unlist(parallel::clusterCall(cl, function(l) dir.exists(file.path(l, "ostiv")), caller_lib))),
      "the workers cannot see the caller's library")
check(all(vapply(seen, function(s) worker_lib %in% normalizePath(s$paths) &&
                     !caller_lib %in% s$paths, NA)),
      "the workers' library paths hold their own library, not the caller's")
check(!any(vapply(seen, function(s) s$progressr, NA)), "the workers have no progressr")
plan(cluster, workers = cl)
for (case in names(cases)) {
    got <- run(cases[[case]])
    check(identical(got$value, expected[[case]]$value), sprintf("%s: result identical", case))
    check(identical(got$warnings, expected[[case]]$warnings), sprintf("%s: the same warnings", case))
}
where <- unlist(parallel::clusterEvalQ(cl, if ("ostiv" %in% loadedNamespaces())
    normalizePath(dirname(getNamespaceInfo("ostiv", "path"))) else ""))
check(identical(where, rep(worker_lib, 2L)),
      "the workers loaded ostiv from their own library")

# Progress enabled here, progressr missing there: the estimates, and one
# message.
invisible(loadNamespace("progressr"))
options(progressr.enable = TRUE)
said <- character()
got <- withCallingHandlers(run(cases[[1L]]), message = function(m) {
    said <<- c(said, conditionMessage(m))
    invokeRestart("muffleMessage")
})
options(progressr.enable = FALSE)
check(identical(got$value, expected[[1L]]$value), "progress enabled: result identical")
check(length(said) == 1L && grepl("no progress from the workers on .*progressr package is not installed",
                                  said), "progress enabled: one message, progress dropped")
cat(said, sep = "\n")

# A dead worker: killed by the other one (the pids are the namespace's).
pids <- unlist(parallel::clusterEvalQ(cl, Sys.getpid()))
invisible(parallel::clusterCall(cl[1], tools::pskill, pids[2], tools::SIGKILL))
Sys.sleep(1)
lost <- function(err, what) {
    check(inherits(err, "ostiv_error_worker") && inherits(err$parent, "FutureError") &&
          grepl(sprintf("^robLocScale: the worker on '%s' was lost.*make the plan again", alias),
                conditionMessage(err)), what)
    if (inherits(err, "error")) cat(conditionMessage(err), "\n")
}
lost(error_of(robLocScale(x, by = g)), "a dead worker: an error of robLocScale, to make the plan again")
lost(error_of(robLocScale(x, by = g)), "a dead worker, next call: the same error")
try(parallel::stopCluster(cl[1]), silent = TRUE)

# A frozen worker: stopped, it does not answer within the plan's timeout.
cl <- workers("with", timeout = 20)
plan(cluster, workers = cl)
pids <- unlist(parallel::clusterEvalQ(cl, Sys.getpid()))
invisible(parallel::clusterCall(cl[1], tools::pskill, pids[2], tools::SIGSTOP))
t0 <- proc.time()[["elapsed"]]
lost(error_of(robLocScale(x, by = g)), "a frozen worker: an error of robLocScale, to make the plan again")
took <- proc.time()[["elapsed"]] - t0
check(took < 60, sprintf("a frozen worker: the error came after %.0f s, the timeout being 20 s", took))
invisible(parallel::clusterCall(cl[1], tools::pskill, pids[2], tools::SIGKILL))
try(parallel::stopCluster(cl[1]), silent = TRUE)

# The plan made again.
cl <- workers("with")
plan(cluster, workers = cl)
check(identical(run(cases[[1L]]), expected[[1L]]), "the plan made again: result identical")
plan(sequential)
parallel::stopCluster(cl)

cat("== workers without ostiv\n")
cl <- workers("without")
plan(cluster, workers = cl)
err <- error_of(robLocScale(x, by = g))
check(inherits(err, "ostiv_error_worker") &&
      identical(conditionCall(err), quote(robLocScale(x, by = g))) &&
      grepl(sprintf("^robLocScale: the worker on host '%s' has no package 'ostiv'",
                    Sys.info()[["nodename"]]), conditionMessage(err)) &&
      grepl(caller_lib, conditionMessage(err), fixed = TRUE) &&
      grepl(.Library, conditionMessage(err), fixed = TRUE) &&
      grepl("Install ostiv", conditionMessage(err), fixed = TRUE),
      "no ostiv there: an error naming the host, the paths tried and the remedy")
if (inherits(err, "error")) cat(conditionMessage(err), "\n")
plan(sequential)
parallel::stopCluster(cl)

# The remedy the error gives: the library named to the plan.
plan(cluster, workers = rep(alias, 2L), rshopts = ssh_options("without"), rscript_libs = worker_lib)
check(identical(run(cases[[1L]]), expected[[1L]]),
      "no ostiv on their paths, its library given as rscript_libs: result identical")
plan(sequential)

if (failures) {
    cat(failures, "checks failed\n")
    quit(status = 1)
}
cat("check-ssh: all passed\n")

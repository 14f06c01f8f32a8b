# groups.R - one estimate per group over many small groups: the cost per group
# of the idioms a user writes, and the speed-up on several cores.
#
#   Rscript bench/groups.R OUT.csv
#
# Loads ostiv from the library path (R_LIBS).  An idiom whose package
# (data.table, dplyr, future.apply) is not installed is reported as skipped.
# Writes one row per measurement: the part (idiom or cores), the idiom, the
# function, the median time of the workload in seconds, the number of groups,
# the runs behind the median, the processes used and the 1-minute load
# average at the end.
#
# Idioms: 10,000 groups of 6 values, each workload timed by the CPU time of
# this process (every idiom here runs in it), median of 7 runs that alternate
# between robLoc and stats::median, so both see the same state of a shared
# machine.
#
# Cores: 10^6 groups of 6 values with robLoc, timed by elapsed time (the work
# is in other processes), median of 3 rounds that alternate between the
# serial run and the parallel ones.  The parallel runs cut the data into one
# chunk of whole groups per worker; each worker splits its chunk and runs
# vapply over it.  future_vapply instead sends the list of groups itself, as
# the simplest code would.  chunks_of, the cutting alone, is timed as well:
# it is the serial part of the chunked runs.  Starting the workers is not timed: a user starts
# them once per session.
suppressPackageStartupMessages(library(ostiv))

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "groups.csv"

has <- function(pkg) requireNamespace(pkg, quietly = TRUE)
rows <- list()
# The 1-minute load average when a measurement ends: on a shared machine it
# says how many cores other work left free.
load1 <- function() {
    l <- tryCatch(readLines("/proc/loadavg", warn = FALSE), error = function(e) "")
    suppressWarnings(as.numeric(strsplit(l, " ")[[1]][1]))
}
add <- function(part, idiom, fun, seconds, groups, runs, workers = 1L)
    rows[[length(rows) + 1]] <<- data.frame(
        part = part, idiom = idiom, fun = fun, seconds = seconds,
        groups = groups, runs = runs, workers = workers, load1 = load1())

## Idioms -----------------------------------------------------------------

set.seed(20261216)
k <- 1e4
g <- rep(seq_len(k), each = 6)
y <- rnorm(6 * k)
m <- matrix(y, nrow = 6)
df <- data.frame(g = g, y = y)

# Each idiom as a function of the estimator f; the quoted text is what the
# user writes, as the vignette shows it.
idioms <- list(
    "vapply(split(y, g), f, 0)" = function(f) vapply(split(y, g), f, 0),
    "tapply(y, g, f)" = function(f) tapply(y, g, f),
    "aggregate(y ~ g, df, f)" = function(f) aggregate(y ~ g, df, f),
    "apply(m, 2, f)" = function(f) apply(m, 2, f))
if (has("data.table")) {
    dt <- data.table::data.table(g = g, y = y)
    # data.table evaluates j in dt's frame and looks f up by name there.
    data.table::setDTthreads(1L)  # one process, one thread, like the rest
    idioms[["dt[, .(loc = f(y)), by = g]"]] <- function(f) dt[, list(loc = f(y)), by = g]
} else message("skipped: data.table (not installed)")
if (has("dplyr")) {
    idioms[["summarise(group_by(df, g), loc = f(y))"]] <- function(f)
        dplyr::summarise(dplyr::group_by(df, g), loc = f(y))
} else message("skipped: dplyr (not installed)")

funs <- list("ostiv::robLoc" = robLoc, "stats::median" = stats::median)
process_time <- function(f) {
    t0 <- proc.time()
    f()
    t1 <- proc.time()
    (t1[["user.self"]] - t0[["user.self"]]) + (t1[["sys.self"]] - t0[["sys.self"]])
}
for (idiom in names(idioms)) {
    run <- idioms[[idiom]]
    cpu <- matrix(NA_real_, 7, length(funs), dimnames = list(NULL, names(funs)))
    for (f in names(funs)) run(funs[[f]])  # warm up
    for (i in seq_len(nrow(cpu)))
        for (f in names(funs)) {
            gc(verbose = FALSE)
            cpu[i, f] <- process_time(function() run(funs[[f]]))
        }
    for (f in names(funs))
        add("idiom", idiom, f, median(cpu[, f]), k, nrow(cpu))
    message("idiom done: ", idiom)
}
if (has("data.table")) {
    # data.table computes a median(y) written as such internally (GForce),
    # without calling any R function per group.
    # Ten workloads per run: one takes about a millisecond, the resolution of
    # the clock.
    cpu <- vapply(1:7, function(i) process_time(function()
        for (j in 1:10) dt[, list(loc = median(y)), by = g]), 0)
    add("idiom", "dt[, .(loc = median(y)), by = g]", "data.table median", median(cpu) / 10, k, 7L)
}

## Cores ------------------------------------------------------------------

K <- 1e6
G <- rep(seq_len(K), each = 6)
Y <- rnorm(6 * K)
workers <- max(1L, min(parallel::detectCores(), 8L), na.rm = TRUE)
# Cutting the data into chunks is part of each parallel run.
# Whole groups, in the order of split(), so that the chunks' results put
# together are in the serial order.
chunks_of <- function(y, g, k) {
    groups <- sort(unique(g))
    chunk <- ceiling(match(g, groups) * k / length(groups))
    lapply(seq_len(k), function(j) {
        i <- which(chunk == j)
        list(y = y[i], g = g[i])
    })
}
per_chunk <- function(ch) vapply(split(ch$y, ch$g), ostiv::robLoc, 0)

runs <- list(serial = function() vapply(split(Y, G), robLoc, 0, USE.NAMES = FALSE),
             mclapply = function() unlist(parallel::mclapply(chunks_of(Y, G, workers), per_chunk,
                                                            mc.cores = workers),
                                          use.names = FALSE))
if (.Platform$OS.type == "windows") runs$mclapply <- NULL
if (has("future.apply")) {
    future::plan(future::multisession, workers = workers)
    invisible(future.apply::future_lapply(seq_len(workers), function(i) ostiv::robLoc(1:4)))
    runs$future_lapply <- function()
        unlist(future.apply::future_lapply(chunks_of(Y, G, workers), per_chunk),
               use.names = FALSE)
    # The simple way: the list of groups itself goes to the workers.
    runs$future_vapply <- function()
        future.apply::future_vapply(split(Y, G), robLoc, 0, USE.NAMES = FALSE)
} else message("skipped: future.apply (not installed)")

# The serial part of every parallel run: cutting the chunks, alone.
runs$chunks_of <- function() chunks_of(Y, G, workers)

serial <- NULL
elapsed <- matrix(NA_real_, 3, length(runs), dimnames = list(NULL, names(runs)))
for (i in seq_len(nrow(elapsed)))
    for (r in names(runs)) {
        gc(verbose = FALSE)
        t0 <- proc.time()[["elapsed"]]
        v <- runs[[r]]()
        elapsed[i, r] <- proc.time()[["elapsed"]] - t0
        if (r == "chunks_of") next
        if (is.null(serial)) serial <- unname(v)
        if (!identical(unname(v), serial)) stop(r, " differs from the serial run")
    }
if (has("future.apply")) future::plan(future::sequential)
for (r in names(runs))
    add("cores", r, "ostiv::robLoc", median(elapsed[, r]), K, nrow(elapsed),
        if (r %in% c("serial", "chunks_of")) 1L else workers)
message("cores done")

write.csv(do.call(rbind, rows), out, row.names = FALSE)

# groups.R - location and scale over many small groups: robLocScale against
# the idioms a user writes otherwise, the per-call idioms themselves, and the
# speed-up on several cores.
#
#   Rscript bench/groups.R OUT.csv
#
# Loads ostiv from the library path (R_LIBS).  An idiom whose package
# (data.table, dplyr, future.apply) is not installed is reported as skipped.
# OSTIV_BENCH_SMALL=1 divides every number of groups by 100: a quick run to
# try the script, whose figures mean nothing.
# Writes one row per measurement: the part (grouped, floor, progress, idiom
# or cores), the idiom or run, the function, the median time of the
# workload in seconds, the number of groups and their size, the runs behind
# the median, the processes used and the 1-minute load average at the end.
#
# Grouped: robLocScale(y, by = g) against the two calls
# sp <- split(y, g); vapply(sp, robLoc, 0); vapply(sp, robScale, 0) and
# against vapply(split(y, g), median, 0), on 10^5 groups of 6 and of 10 and
# 10^4 groups of 100.  Each starts from the raw y and g, so each pays for
# its own grouping.  CPU time of this process, median of 7 runs that
# alternate between the three.
#
# Progress: robLocScale(y, by = g) on 10^5 groups of 6, with progressr
# loaded and progress enabled (progressr.enable = TRUE, so every block
# signals its step) but no handler, against the same call with progressr not
# loaded (no progressor at all).  CPU time, median of 11 runs that alternate
# between the two, progressr being loaded and unloaded in between.
#
# Idioms: 10,000 groups of 6 values, each workload timed by the CPU time of
# this process (every idiom here runs in it), median of 7 runs that alternate
# between robLoc and stats::median, so both see the same state of a shared
# machine.
#
# Cores: 10^3 to 10^6 groups of 6 values, timed by elapsed time (the work
# is in other processes), median of 5 rounds, each running every size
# under the plans one right after the other: robLocScale under
# plan(sequential), plan(multisession, workers = 2) (also with this
# session's sockets made without delay) and plan(multicore, workers = 2),
# as called and with one chunk per worker forced; and, for an estimator
# called once per group, on 10^6 groups, vapply(split(y, g), robLoc, 0)
# against the same work on chunks of whole groups cut by position, one per
# worker, through future_lapply.  Beside them, the bound that 2 processes
# allow (half_job).  Starting the workers (and loading ostiv in them) is not
# timed: a user does it once per session.
suppressPackageStartupMessages(library(ostiv))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])), "helpers.R"))

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "groups.csv"
scale_groups <- if (nzchar(Sys.getenv("OSTIV_BENCH_SMALL"))) 0.01 else 1

has <- function(pkg) requireNamespace(pkg, quietly = TRUE)
rows <- list()
# The 1-minute load average when a measurement ends: on a shared machine it
# says how many cores other work left free.
add <- function(part, idiom, fun, seconds, groups, runs, workers = 1L, size = 6L)
    rows[[length(rows) + 1]] <<- data.frame(
        part = part, idiom = idiom, fun = fun, seconds = seconds,
        groups = groups, size = size, runs = runs, workers = workers, load1 = load1())
process_time <- function(f) {
    t0 <- proc.time()
    f()
    t1 <- proc.time()
    (t1[["user.self"]] - t0[["user.self"]]) + (t1[["sys.self"]] - t0[["sys.self"]])
}
# Every run here is sequential whatever plan a profile may have set.
if (has("future")) future::plan(future::sequential)

## Grouped: location and scale of every group ------------------------------

grouped <- list(
    "robLocScale(y, by = g)" = function(y, g) robLocScale(y, by = g),
    "vapply(split(y, g), robLoc / robScale, 0)" = function(y, g) {
        sp <- split(y, g)
        list(vapply(sp, robLoc, 0), vapply(sp, robScale, 0))
    },
    "vapply(split(y, g), median, 0)" = function(y, g) vapply(split(y, g), stats::median, 0))
grouped_fun <- setNames(c("ostiv::robLocScale", "ostiv::robLoc, ostiv::robScale", "stats::median"),
                        names(grouped))
shapes <- data.frame(groups = c(1e5, 1e5, 1e4) * scale_groups, size = c(6L, 10L, 100L))

# The floor of the grouped job: only the native calls that robLocScale makes
# for each group of y (a median, a MAD, the location iteration and the pass
# that checks it, and the passes of the scale search), in a compiled loop
# over split(y, g), with nothing else of R around them.  The number of scale
# passes is counted on the same groups, with robLocScale's own code run
# against a .Call that counts them.
ns <- asNamespace("ostiv")
# The native scale passes that run(<the package's functions>) makes, counted
# as the tests count them (with_counted_calls).
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])),
                 "..", "tests", "testthat", "helper-calls.R"))
scale_passes <- function(run) {
    passes <- 0
    with_counted_calls(run, function(.NAME, args)
        if (identical(.NAME, ns$C_robScale_c)) passes <<- passes + 1)
    passes
}
bare_calls <- compiler::cmpfun(function(y, g, passes) {
    xs <- split(y, g)
    G <- length(xs)
    extra <- passes - G * (passes %/% G)   # groups that take one pass more
    mu <- s <- loc <- scale <- numeric(G)
    for (i in seq_len(G)) {
        m <- .Call(ns$C_median_c, xs[[i]])
        mu[i] <- m
        s[i] <- .Call(ns$C_mad_c, xs[[i]], m, 1)
    }
    s <- s * ns$mad_constant
    # robLoc's step tolerance, for all groups at once as robLocScale has it
    step_tol <- ns$loc_step_tol(sqrt(.Machine$double.eps), s, mu)
    for (i in seq_len(G)) {
        x <- xs[[i]]
        loc[i] <- .Call(ns$C_robLoc_c, x, mu[i], s[i], 79L, step_tol[i])
        .Call(ns$C_robLoc_c, x, loc[i], s[i], 1L, -1)
        for (p in seq_len(passes %/% G + (i <= extra)))
            scale[i] <- .Call(ns$C_robScale_c, x, mu[i], s[i], 1L, -1)
    }
    list(loc, scale)
})
set.seed(20270121)
for (s in seq_len(nrow(shapes))) {
    k <- shapes$groups[s]
    size <- shapes$size[s]
    g <- rep(seq_len(k), each = size)
    y <- rnorm(k * size)
    # The contenders must agree before their times mean anything.
    one <- grouped[[1]](y, g)
    two <- grouped[[2]](y, g)
    if (!identical(one$loc, unname(two[[1]])) || !identical(one$scale, unname(two[[2]])))
        stop("robLocScale differs from the per-group calls, groups of ", size)
    passes <- scale_passes(function(pkg) pkg$robLocScale(y, by = g))
    if (!identical(bare_calls(y, g, passes)[[1L]], one$loc))
        stop("the bare calls do not repeat robLocScale's location iteration, groups of ", size)
    runs <- c(grouped, list("the bare native calls" = function(y, g) bare_calls(y, g, passes)))
    cpu <- matrix(NA_real_, 7, length(runs), dimnames = list(NULL, names(runs)))
    for (i in seq_len(nrow(cpu)))
        for (r in names(runs)) {
            gc(verbose = FALSE)
            cpu[i, r] <- process_time(function() runs[[r]](y, g))
        }
    for (r in names(grouped))
        add("grouped", r, grouped_fun[[r]], median(cpu[, r]), k, nrow(cpu), size = size)
    # fun: the mean number of scale passes a group
    add("floor", "the bare native calls", format(passes / k), median(cpu[, length(runs)]),
        k, nrow(cpu), size = size)
    message(sprintf("grouped done: %g groups of %d", k, size))
}
rm(y, g, one, two)

# The mean number of native scale passes per certified scale of one sample
# of 10 (fun holds it, as in the floor rows).
set.seed(20270122)
singles <- replicate(1e4 * scale_groups, rnorm(10), simplify = FALSE)
passes <- scale_passes(function(pkg) for (x in singles) pkg$robScale(x))
add("passes", "robScale(x), normal samples of 10", format(passes / length(singles)), NA_real_,
    length(singles), 1L, size = 10L)

## Progress ---------------------------------------------------------------

if (has("progressr")) {
    set.seed(20261217)
    k <- 1e5 * scale_groups
    g <- rep(seq_len(k), each = 6)
    y <- rnorm(6 * k)
    modes <- c("progressr not loaded", "progressr loaded, no handler")
    cpu <- matrix(NA_real_, 11, 2, dimnames = list(NULL, modes))
    old <- options(progressr.enable = TRUE)
    for (i in seq_len(nrow(cpu))) for (mode in modes) {
        if (mode == modes[1]) unloadNamespace("progressr") else loadNamespace("progressr")
        gc(verbose = FALSE)
        cpu[i, mode] <- process_time(function() robLocScale(y, by = g))
    }
    options(old)
    for (mode in modes)
        add("progress", mode, "ostiv::robLocScale", median(cpu[, mode]), k, nrow(cpu))
    message(sprintf("progress done: %.4f of the time without progressr",
                    median(cpu[, 2]) / median(cpu[, 1])))
    rm(y, g)
} else message("skipped: progress (progressr not installed)")

## Idioms -----------------------------------------------------------------

set.seed(20261216)
k <- 1e4 * scale_groups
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

# robLocScale(y, by = g) on 10^3 to 10^6 groups of 6 under plan(sequential),
# plan(multisession, workers = 2), the same with this session's sockets
# made with options(socketOptions = "no-delay"), and plan(multicore,
# workers = 2) (where forking is supported), as a user calls it: the
# package decides whether the groups pay for the futures.  Beside it, the same calls with the
# chunks forced (ostiv.chunk.size, one chunk per worker) where the package
# keeps the groups here, which show what that saves and where a future
# breaks even.  Elapsed time, median of 5 rounds; each round runs every
# size under the plans one right after the other, in a fresh order,
# so that the runs compared see the same state of a shared machine, and
# beside the sizes of 2 * 10^5 groups and more, the bound (half_job).
K <- 1e6 * scale_groups
Ks <- c(1e3, 1e4, 1e5, 2e5, 1e6) * scale_groups
Ks <- Ks[Ks >= 10]
workers <- 2L
have_future <- has("future")
fork_plans <- have_future && future::supportsMulticore()
G <- rep(seq_len(K), each = 6)   # sorted by group, as chunks_of needs
Y <- rnorm(6 * K)

# k chunks of whole groups, cut by position: y and g sorted by group.
chunks_of <- function(y, g, k) {
    start <- which(c(TRUE, g[-1L] != g[-length(g)]))   # first value of each group
    end <- c(start[floor(seq_len(k - 1L) * length(start) / k) + 1L] - 1L, length(g))
    from <- c(1L, end[-k] + 1L)
    lapply(seq_len(k), function(j) list(y = y[from[j]:end[j]], g = g[from[j]:end[j]]))
}
per_chunk <- function(ch) vapply(split(ch$y, ch$g), ostiv::robLoc, 0, USE.NAMES = FALSE)

ours <- "robLocScale(y, by = g)"
forced <- "robLocScale(y, by = g), one chunk per worker forced"
# The runs of one plan on the first k groups.
runs_of <- function(mode, k) {
    n <- 6 * k
    r <- list()
    r[[ours]] <- function() robLocScale(Y[seq_len(n)], by = G[seq_len(n)])[c("loc", "scale")]
    if (mode != "sequential") {
        r[[forced]] <- function() {
            old <- options(ostiv.chunk.size = ceiling(k / workers))
            on.exit(options(old))
            robLocScale(Y[seq_len(n)], by = G[seq_len(n)])[c("loc", "scale")]
        }
    }
    if (k == K && mode == "sequential")
        r[["vapply(split(y, g), robLoc, 0)"]] <- function()
            vapply(split(Y, G), robLoc, 0, USE.NAMES = FALSE)
    if (k == K && mode == "multisession" && has("future.apply"))
        r[["vapply(split(y, g), robLoc, 0)"]] <- function()
            unlist(future.apply::future_lapply(chunks_of(Y, G, workers), per_chunk),
                   use.names = FALSE)
    r
}
# The plans, each made once: switching between them with .cleanup = FALSE
# keeps the multisession workers running, so that every size is timed
# under the plans one right after the other.  The 2 virtual cores of
# a shared machine change speed by a third from one minute to the next (a
# loop pinned to either), so timings minutes apart are not comparable.
plans <- list()
# Starts the workers of the plan set and loads ostiv in them, untimed.
start_workers <- function() {
    old <- options(ostiv.chunk.size = 300)
    on.exit(options(old))
    invisible(robLocScale(Y[1:3600], by = G[1:3600]))
}
if (have_future) {
    future::plan(future::multisession, workers = workers)
    plans$multisession <- future::plan("list")
    start_workers()
    # The guide's advice for socket plans: this session's sockets made
    # without Nagle's delay (parallelly makes the workers' side so).  The
    # workers are those multisession starts, made here and given to
    # plan(cluster): future keeps one multisession cluster per number of
    # workers, and a second plan(multisession) here would reuse the first.
    old <- options(socketOptions = "no-delay")
    no_delay <- parallelly::makeClusterPSOCK(workers)
    options(old)
    future::plan(future::cluster, workers = no_delay, .cleanup = FALSE)
    plans[["multisession, no-delay"]] <- future::plan("list")
    start_workers()
    if (fork_plans) {
        future::plan(future::multicore, workers = workers, .cleanup = FALSE)
        plans$multicore <- future::plan("list")
    }
    future::plan(future::sequential, .cleanup = FALSE)
    plans$sequential <- future::plan("list")
    use_plan <- function(mode) future::plan(plans[[mode]], .cleanup = FALSE, .init = FALSE)
} else {
    use_plan <- function(mode) invisible(NULL)
    message("skipped: the runs on several cores (future not installed)")
}
modes <- if (have_future) names(plans) else "sequential"

# The elapsed time of f(), per call over reps calls: a call on fewer than
# 10^5 groups takes milliseconds, which one timing on a shared machine
# cannot tell apart from its noise, so those are repeated to about the
# time of one call on 10^5 groups.
elapsed <- function(f, reps = 1L) {
    gc(verbose = FALSE)
    t0 <- proc.time()[["elapsed"]]
    for (i in seq_len(reps)) v <- f()
    list(seconds = (proc.time()[["elapsed"]] - t0) / reps, value = v)
}
reps_of <- function(k) max(1L, as.integer(ceiling(1e5 * scale_groups / k)))
times <- list()
loads <- list()
reference <- list()
note <- function(run, mode, k, r) {
    key <- paste(mode, k, run, sep = "|")
    times[[key]] <<- c(times[[key]], r$seconds)
    loads[[key]] <<- load1()
    ref <- paste(k, sub(", one chunk.*", "", run))
    if (is.null(reference[[ref]])) reference[[ref]] <<- r$value
    if (!identical(r$value, reference[[ref]])) stop(run, " on ", mode, " differs from the first run")
}
# The most two processes gain on this machine, whatever the code: each
# worker makes k / 2 groups of its own and estimates them, both at once, so
# there is no transfer and no serial part.  The gain over the sequential
# run of k groups bounds any run on 2 workers; where it is below 2, the
# workers slow each other (shared caches, or a core shared with other work).
# Timed in every round beside the runs on the same k.
half_job <- function(i, k) {
    g <- rep(seq_len(k / 2), each = 6)
    y <- rnorm(length(g))
    t0 <- proc.time()[["elapsed"]]
    ostiv::robLocScale(y, by = g)
    proc.time()[["elapsed"]] - t0
}
bound_Ks <- if (have_future) Ks[Ks >= 2e5 * scale_groups] else numeric(0)
bounds <- list()
rounds <- 5L
for (round in seq_len(rounds)) {
    for (k in Ks) {
        # the plans in a fresh order each round, one after the other
        for (mode in sample(modes)) {
            use_plan(mode)
            runs <- runs_of(mode, k)
            for (r in names(runs)) note(r, mode, k, elapsed(runs[[r]], reps_of(k)))
        }
        if (k %in% bound_Ks) {
            use_plan("multisession")
            f <- lapply(1:2, function(i) future::future(half_job(i, k), seed = TRUE))
            bounds[[as.character(k)]] <- cbind(bounds[[as.character(k)]], unlist(future::value(f)))
        }
    }
    message(sprintf("cores: round %d done", round))
}
future::plan(future::sequential)
if (have_future) parallel::stopCluster(no_delay)
for (key in names(times)) {
    parts <- strsplit(key, "|", fixed = TRUE)[[1]]
    mode <- parts[1]
    add("cores", parts[3], mode, median(times[[key]]), as.numeric(parts[2]), length(times[[key]]),
        if (mode == "sequential") 1L else workers)
    rows[[length(rows)]]$load1 <- loads[[key]]
}
for (k in bound_Ks) {
    w <- bounds[[as.character(k)]]
    add("cores", "K / 2 groups made in each worker, both at once", "slower worker",
        median(apply(w, 2, max)), k / 2, ncol(w), 2L)
    add("cores", "K / 2 groups made in each worker, both at once", "faster worker",
        median(apply(w, 2, min)), k / 2, ncol(w), 2L)
}
# Cutting the chunks alone: the serial part of the chunked recipe.
cut_s <- median(vapply(1:3, function(i) elapsed(function() chunks_of(Y, G, workers))$seconds, 0))
add("cores", "chunks_of(y, g, 2)", "cutting", cut_s, K, 3L)
message("cores done")

# Per group: robLocScale(v) called once per group, as data.table's j or in
# dplyr's summarise(), against robLocScale(v, by = g), one call for all
# groups, also written inside data.table with the keys of its columns.
# 10^5 groups of 6 keyed by two columns, g1 (1000 values) and g2 (100), and
# g for the pair.  CPU time of this process, median of 3 runs that
# alternate between the idioms (the slowest take tens of seconds a run).
per_group_idioms <- function() {
    set.seed(20261219)
    k <- 1e5 * scale_groups
    n1 <- max(1, round(k / 100))
    g1 <- rep(seq_len(n1), each = 600)
    g2 <- rep(rep(1:100, each = 6), n1)
    g <- (g1 - 1) * 100 + g2
    v <- rnorm(length(g))
    df <- data.frame(g1 = g1, g2 = g2, g = g, v = v)
    runs <- list("robLocScale(v, by = g)" = function() robLocScale(v, by = g))
    if (has("data.table")) {
        dt <- data.table::as.data.table(df)
        data.table::setDTthreads(1L)
        runs[["dt[, robLocScale(v, by = .(g1, g2))]"]] <- function()
            dt[, robLocScale(v, by = .(g1, g2))]
        runs[["dt[, robLocScale(v), by = g]"]] <- function() dt[, robLocScale(v), by = g]
        runs[["dt[, robLocScale(v), by = .(g1, g2)]"]] <- function() dt[, robLocScale(v), by = .(g1, g2)]
    } else message("skipped: the data.table idioms per group (not installed)")
    if (has("dplyr")) {
        runs[["summarise(group_by(df, g1, g2), robLocScale(v))"]] <- function()
            dplyr::summarise(dplyr::group_by(df, g1, g2), robLocScale(v), .groups = "drop")
    } else message("skipped: the dplyr idiom per group (not installed)")
    # The idioms must agree before their times mean anything.
    want <- sort(runs[[1]]()$loc)
    for (r in names(runs))
        if (!identical(sort(runs[[r]]()$loc), want)) stop(r, " differs from robLocScale(v, by = g)")
    cpu <- matrix(NA_real_, 3, length(runs), dimnames = list(NULL, names(runs)))
    for (i in seq_len(nrow(cpu)))
        for (r in names(runs)) {
            gc(verbose = FALSE)
            cpu[i, r] <- process_time(runs[[r]])
        }
    for (r in names(runs)) add("per-group", r, "ostiv::robLocScale", median(cpu[, r]), k, nrow(cpu))
    message("per group done")
}
per_group_idioms()

## The interval: what conf.level adds to robLocScale ------------------------

# robLocScale on 10^5 groups of 6 with and without conf.level = 0.95,
# alternated, each timed by the CPU time of this process, median of 15 runs
# (the difference is a few per cent, within the noise of fewer runs).
interval_groups <- function(runs = 15L) {
    k <- 1e5 * scale_groups
    set.seed(20261217)
    y <- rnorm(6 * k)
    g <- rep(seq_len(k), each = 6L)
    calls <- list("no conf.level" = function() robLocScale(y, by = g),
                  "conf.level = 0.95" = function() robLocScale(y, by = g, conf.level = 0.95))
    for (f in calls) f()   # warm up
    cpu <- matrix(NA_real_, runs, length(calls), dimnames = list(NULL, names(calls)))
    for (i in seq_len(runs))
        for (m in names(calls)) cpu[i, m] <- process_time(calls[[m]])
    for (m in names(calls))
        add("interval", m, "ostiv::robLocScale", median(cpu[, m]), k, runs)
}
interval_groups()
message("interval done")

write.csv(do.call(rbind, rows), out, row.names = FALSE)

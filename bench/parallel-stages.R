# parallel-stages.R - where the time of robLocScale(y, by = g) on 2 workers
# goes, stage by stage, under plan(multisession) and plan(multicore).
#
#   Rscript bench/parallel-stages.R OUT.csv [GROUPS] [REPS]
#
# Writes OUT.csv (a row per round and plan), OUT-globals.csv and, beside
# them, parallel-stages.md, its section of BENCHMARKS.md.
#
# Loads ostiv from the library path (R_LIBS).  GROUPS groups of 6 (default
# 2 * 10^5), REPS rounds (default 5) that alternate between one process and
# the two plans; every figure is the median over the rounds, in seconds of
# elapsed time.
#
# The stages are those of the package's own parallel call, timed from
# inside it: the bench traces (base::trace) the package's functions that
# mark a stage's end, cut_groups (the chunks are cut), worker_estimates (a
# worker starts and ends its chunk; its process traces it too) and
# concat_estimates (they are joined), and future's value() (the values are
# back), and stamps each with the clock of the machine and the process id:
#   cut       the groups cut into one chunk per worker, in this process;
#   launch    from the cut to the moment a worker starts its chunk: the
#             futures built with their globals, sent (or forked) and
#             unpacked by the worker, for the later of the two workers;
#   compute   a worker's chunk, for the slower worker, with the part of it
#             spent collecting garbage (gc.time()), its CPU time, its minor
#             page faults (copies of the pages a forked worker shares with
#             this process, among others) and the CPU time of the same chunk
#             run here, alone, for the slowdown of a worker;
#   return    from the end of the later worker to the joined values: the
#             results serialized, sent back and collected by future;
#   join      the two results made one.
# It also times a future's fixed cost (2 futures of 5 groups each), and
# writes what each future carries: the globals of the futures that
# parallel_estimates makes, names and serialized sizes, from the future
# objects themselves (a future built lazily by the same code and never run).
suppressPackageStartupMessages(library(ostiv))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])), "helpers.R"))
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "parallel-stages.csv"
K <- if (length(args) >= 2) as.numeric(args[2]) else 2e5
reps <- if (length(args) >= 3) as.integer(args[3]) else 5L
ns <- asNamespace("ostiv")

stamps <- tempfile("stamps-")
# Every traced point appends one line: the stage, the process, the clock,
# the process's time collecting garbage so far, its CPU time so far.
stamp_code <- function(what) bquote({
    .t <- proc.time()
    cat(.(what), Sys.getpid(), format(as.numeric(Sys.time()), digits = 17),
        gc.time()[1], .t[["user.self"]] + .t[["sys.self"]],
        scan("/proc/self/stat", "", quiet = TRUE)[10], "\n",
        file = .(stamps), append = TRUE)
})
trace_stages <- function() {
    ns <- asNamespace("ostiv")
    suppressMessages({
        trace("worker_estimates", where = ns, print = FALSE,
              tracer = stamp_code("worker_start"), exit = stamp_code("worker_end"))
        trace("cut_groups", where = ns, print = FALSE, exit = stamp_code("cut"))
        trace("concat_estimates", where = ns, print = FALSE,
              exit = stamp_code("join_end"))
        # The values are back when the last value() returns (a tracer of
        # concat_estimates would run before its argument is evaluated).
        if (isNamespaceLoaded("future"))
            trace("value", where = asNamespace("future"), print = FALSE,
                  exit = stamp_code("value"))
    })
    invisible(TRUE)
}
environment(trace_stages) <- list2env(list(stamp_code = stamp_code, stamps = stamps),
                                      parent = globalenv())

set.seed(20270301)
g <- rep(seq_len(K), each = 6)
y <- rnorm(6 * K)
layout <- ns$grouped_layout(y, g, FALSE, NULL, "g")
settings <- list(maxit = 80L, tol = ns$default_tol, finite.corr = FALSE, certify = FALSE)
call <- quote(robLocScale(y, by = g))
sequential <- ns$block_estimates(layout$y, layout$lens, settings, call)

stages_once <- function() {
    unlink(stamps)
    trace_stages()
    c0 <- proc.time()
    t0 <- as.numeric(Sys.time())
    r <- ns$parallel_estimates(layout$y, layout$lens, settings, call, 2L)
    t1 <- as.numeric(Sys.time())
    c1 <- proc.time() - c0
    t_cpu <- c1[["user.self"]] + c1[["sys.self"]]
    if (!identical(r, sequential)) stop("the parallel estimates differ from the sequential ones")
    s <- read.table(stamps, col.names = c("what", "pid", "time", "gc", "cpu", "faults"))
    me <- Sys.getpid()
    main <- s[s$pid == me & s$what %in% c("cut", "value", "join_end"), ]
    main$what[main$what == "value"] <- "join_start"
    main <- main[rev(seq_len(nrow(main))), ]   # the last value() first
    # Within a worker, worker_estimates runs once per chunk; block_estimates
    # calls cut_groups and concat_estimates on its blocks there, which the
    # filter on the process id leaves out.
    ws <- s[s$what == "worker_start", ]
    we <- s[s$what == "worker_end", ]
    we <- we[match(ws$pid, we$pid), ]
    at <- function(w) main$time[main$what == w][1]
    cpu_at <- function(w) main$cpu[main$what == w][1]
    slower <- which.max(we$time - ws$time)
    data.frame(total = t1 - t0,
               cut = at("cut") - t0,
               launch = max(ws$time) - at("cut"),
               compute = max(we$time - ws$time),
               compute_gc = (we$gc - ws$gc)[slower],
               compute_faults = (we$faults - ws$faults)[slower],
               compute_cpu = max(we$cpu - ws$cpu),
               `return` = at("join_start") - max(we$time),
               join = at("join_end") - at("join_start"),
               main_cpu_futures = cpu_at("join_start") - cpu_at("cut"),
               main_cpu_total = t_cpu,
               check.names = FALSE)
}

# The chunk of the slower worker run here, alone: what a worker's compute
# would take without the other.
half <- ns$cut_groups(layout$y, layout$lens, c(1L, K / 2 + 1L))[[1L]]
cpu_of <- function(f) { t <- proc.time(); f(); t <- proc.time() - t; t[["user.self"]] + t[["sys.self"]] }

tiny <- ns$grouped_layout(y[1:60], g[1:60], FALSE, NULL, "g")
# R's sockets delay a small write while an earlier one waits for its
# acknowledgement, and the receiver delays that by up to 40 ms (Nagle's
# rule meeting delayed acknowledgements).  parallelly switches this off on
# the workers' side only; options(socketOptions = "no-delay"), set in this
# session when the plan starts its workers, switches it off on this side,
# where the futures are sent from.  The third plan measures that advice.
plans <- list(
    multisession = function() future::plan(future::multisession, workers = 2),
    multicore = function() future::plan(future::multicore, workers = 2),
    "multisession, no-delay" = function() {
        old <- options(socketOptions = "no-delay")
        on.exit(options(old))
        future::plan(future::multisession, workers = 2)
    })
rows <- list()
for (p in names(plans)) {
    plans[[p]]()
    # Start the workers, load ostiv in them and trace it there, untimed.
    invisible(future.apply::future_lapply(1:2, function(i) {
        loadNamespace("ostiv")
        trace_stages()
    }, future.chunk.size = 1))
    invisible(ns$parallel_estimates(tiny$y, tiny$lens, settings, call, 2L))
    # What each future carries: the futures of one call, built and not run.
    carried <- tryCatch({
        fs <- ns$parallel_futures(layout$y, layout$lens, settings, call, c(1L, K / 2 + 1L), NULL,
                                  lazy = TRUE)
        do.call(rbind, lapply(seq_along(fs), function(i) {
            gl <- fs[[i]]$globals
            data.frame(plan = p, future = i, global = names(gl),
                       bytes = vapply(gl, function(v) length(serialize(v, NULL)), 0))
        }))
    }, error = function(e) NULL)
    if (!is.null(carried)) rows[[paste(p, "globals")]] <- carried
    for (i in seq_len(reps)) {
        gc(verbose = FALSE)
        one <- system.time(ns$block_estimates(layout$y, layout$lens, settings, call))[["elapsed"]]
        f0 <- as.numeric(scan("/proc/self/stat", "", quiet = TRUE)[10])
        half_cpu <- cpu_of(function() ns$block_estimates(half$y, half$lens, settings, call))
        half_faults <- as.numeric(scan("/proc/self/stat", "", quiet = TRUE)[10]) - f0
        # A future's fixed cost: one chunk per worker of 5 groups each.
        gc(verbose = FALSE)
        fixed <- system.time(ns$parallel_estimates(tiny$y, tiny$lens, settings, call, 2L))
        gc(verbose = FALSE)
        rows[[paste(p, i)]] <- cbind(plan = p, rep = i, groups = K, one_process = one,
                                     fixed = fixed[["elapsed"]],
                                     fixed_main_cpu = fixed[["user.self"]] + fixed[["sys.self"]],
                                     half_here_cpu = half_cpu, half_here_faults = half_faults,
                                     stages_once(),
                                     load1 = load1())
    }
    future::plan(future::sequential)
    message(p, " done")
}
timed <- do.call(rbind, rows[!grepl("globals", names(rows))])
carried <- do.call(rbind, rows[grepl("globals", names(rows))])
cols <- setdiff(names(timed), c("plan", "rep"))
med <- aggregate(timed[cols], timed["plan"], median)
# A group's time in one process, and the groups of 2 workers at which a
# future's fixed cost equals the time the second worker saves (half the
# groups' time): the break-even of 2 workers.
med$per_group <- med$one_process / K
med$break_even <- 2 * med$fixed / med$per_group
print(med, digits = 3)
if (!is.null(carried)) print(carried)
write.csv(timed, out, row.names = FALSE)
if (!is.null(carried)) write.csv(carried, sub("[.]csv$", "-globals.csv", out), row.names = FALSE)

# The section of BENCHMARKS.md (bench/report.R takes it as it is).
col <- function(name) vapply(names(plans), function(p) med[[name]][med$plan == p], 0)
stage_rows <- list(
    "cut the chunks" = "cut",
    "launch: futures made, sent (or forked), unpacked, to the later worker's start" = "launch",
    "compute: the slower worker's chunk" = "compute",
    "  of which collecting garbage" = "compute_gc",
    "  its CPU time" = "compute_cpu",
    "  the same chunk here alone, CPU time" = "half_here_cpu",
    "return: from the later worker's end to the values here" = "return",
    "join the two results" = "join",
    "the whole parallel call" = "total",
    "this process's CPU time over the call" = "main_cpu_total",
    "one process, all groups" = "one_process")
stage_table <- data.frame(stage = names(stage_rows), check.names = FALSE)
for (p in names(plans))
    stage_table[[paste(p, "s")]] <- decimals3(vapply(stage_rows, function(v) med[[v]][med$plan == p], 0))
one_future <- if (!is.null(carried)) carried[carried$plan == names(plans)[1] & carried$future == 1, ]
md <- c("### Where the time of a parallel call goes",
    "",
    strwrap(sprintf(paste(
        "`bench/parallel-stages.R`: `robLocScale` on %s groups of 6 on 2 workers,",
        "each stage of the package's own parallel call timed from inside it",
        "(traced functions stamp the clock in this process and in the",
        "workers); elapsed seconds, median of %d rounds that alternate with",
        "the same groups in one process.  1-minute load average %s at the end",
        "(2 cores)."),
        format(K, big.mark = ",", scientific = FALSE), reps,
        decimals3(max(timed$load1))), 76),
    "",
    md_table(stage_table),
    "",
    if (!is.null(one_future) && nrow(one_future)) c(strwrap(paste(
        "What each future carries (its globals, serialized bytes; the same",
        "under every plan):",
        paste(sprintf("`%s` %s", one_future$global,
                      format(one_future$bytes, big.mark = ",")), collapse = ", "),
        "(the chunk: its values and the sizes of its groups)."), 76), ""),
    strwrap(sprintf(paste(
        "A future's fixed cost, 2 futures of 5 groups each: %s s under",
        "multisession, %s s under multicore, of which %s s and %s s of this",
        "process's CPU.  A group takes %s µs in one process, so 2 workers break",
        "even at about %s groups under multisession and %s under multicore;",
        "the package gives a future %s groups at least (`future_groups`), and",
        "runs fewer groups in the calling process."),
        decimals3(col("fixed")[["multisession"]]), decimals3(col("fixed")[["multicore"]]),
        decimals3(col("fixed_main_cpu")[["multisession"]]), decimals3(col("fixed_main_cpu")[["multicore"]]),
        formatC(med$per_group[1] * 1e6, digits = 2, format = "f"),
        format(round(col("break_even")[["multisession"]], -3), big.mark = ",", scientific = FALSE),
        format(round(col("break_even")[["multicore"]], -3), big.mark = ",", scientific = FALSE),
        format(ns$future_groups, big.mark = ",")), 76),
    "",
    strwrap(sprintf(paste(
        "Multisession with `options(socketOptions = \"no-delay\")` set when the",
        "plan starts its workers: the futures leave this session without",
        "waiting on the workers' delayed acknowledgements (up to 40 ms each;",
        "parallelly switches the delay off on the workers' side only).  Its",
        "launch takes %s s against %s s, a future's fixed cost is %s s, and 2",
        "workers break even at about %s groups."),
        decimals3(col("launch")[["multisession, no-delay"]]), decimals3(col("launch")[["multisession"]]),
        decimals3(col("fixed")[["multisession, no-delay"]]),
        format(round(col("break_even")[["multisession, no-delay"]], -3), big.mark = ",",
               scientific = FALSE)), 76),
    "")
writeLines(md, file.path(dirname(out), "parallel-stages.md"))

# per-call.R - time per call of the ostiv estimators and of their peers.
#
#   Rscript bench/per-call.R OUT.csv
#
# Loads ostiv from the library path (R_LIBS); the peers (stats, MASS,
# robustbase, matrixStats) are used where installed and reported as skipped
# otherwise.  Writes one row per timed expression: the section, n, the
# function, the median time per call in seconds and the iterations behind it
# (NA for a peer that is not installed).
# Every row of a run is measured in the same R session, so ratios between
# rows compare like with like.
suppressPackageStartupMessages({
    library(ostiv)
    library(bench)
})

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "per-call.csv"

peers <- c("MASS", "robustbase", "matrixStats")
present <- vapply(peers, requireNamespace, logical(1), quietly = TRUE)
skipped <- peers[!present]
if (length(skipped))
    message("skipped peers (not installed): ", paste(skipped, collapse = ", "))

# The calls timed, by section; a call whose package is missing is dropped.
# Calls on x see the sample; xm is the same sample as a one-column matrix
# (colMedians' input), m0 its median (the fixed location given to hubers).
call_table <- read.table(header = TRUE, stringsAsFactors = FALSE, text = "
    section   fun                       call
    med       ostiv::med                med(x)
    med       stats::median             stats::median(x)
    med       matrixStats::colMedians   matrixStats::colMedians(xm)
    madn      ostiv::madn               madn(x)
    madn      stats::mad                stats::mad(x)
    robLoc    ostiv::robLoc             robLoc(x)
    robLoc    robustbase::huberM        robustbase::huberM(x)
    robLoc    MASS::huber               MASS::huber(x)
    robScale  ostiv::robScale           robScale(x)
    robScale  MASS::hubers              'MASS::hubers(x, mu = m0)'
    robScale  robustbase::scaleTau2     robustbase::scaleTau2(x)")
# As bench::mark takes them: per section, the quoted calls named by fun.
calls <- lapply(split(call_table, factor(call_table$section, unique(call_table$section))),
                function(d) setNames(lapply(d$call, str2lang), d$fun))

usable <- function(fun) {
    pkg <- sub("::.*", "", fun)
    pkg %in% c("ostiv", "stats") || isTRUE(present[pkg])
}

# A skipped call keeps its row, with NA for the time.
time_calls <- function(exprs, env, min_time, max_iterations) {
    ok <- vapply(names(exprs), usable, logical(1))
    m <- bench::mark(exprs = exprs[ok], env = env, min_time = min_time,
                     min_iterations = 3, max_iterations = max_iterations,
                     check = FALSE, memory = FALSE, filter_gc = TRUE,
                     time_unit = "s")
    r <- data.frame(fun = names(exprs), seconds = NA_real_, iterations = NA_integer_,
                    stringsAsFactors = FALSE)
    r$seconds[ok] <- as.numeric(m$median)
    r$iterations[ok] <- as.integer(m$n_itr)
    r
}

# Three rounds over every n and section, each a short bench::mark: a change
# of load on a shared machine then touches every function alike.  The time
# reported is the median of the three rounds' medians.
set.seed(20261216)
sizes <- c(5, 10, 30, 1000, 1e5)
envs <- lapply(sizes, function(n) {
    env <- new.env()
    env$x <- rnorm(n)
    env$xm <- matrix(env$x, ncol = 1)
    env$m0 <- stats::median(env$x)
    env
})
rounds <- list()
for (round in 1:3) {
    for (k in seq_along(sizes)) {
        n <- sizes[k]
        # Large samples take milliseconds per call: fewer iterations suffice.
        min_time <- if (n >= 1e5) 0.1 else 0.05
        for (section in names(calls)) {
            r <- time_calls(calls[[section]], envs[[k]], min_time, max_iterations = 10000)
            rounds[[length(rounds) + 1]] <- cbind(section = section, n = n, r)
        }
    }
    message(sprintf("round %d done", round))
}
all <- do.call(rbind, rounds)
key <- paste(all$section, all$n, all$fun, sep = "|")
rows <- lapply(split(all, factor(key, levels = unique(key))), function(d)
    data.frame(section = d$section[1], n = d$n[1], fun = d$fun[1],
               seconds = median(d$seconds), iterations = sum(d$iterations)))

# Grouped workloads: one estimate per group over 10,000 groups.  Each run
# takes tens to hundreds of milliseconds, long enough for other processes on
# a shared machine to take turns: so the workloads alternate and each is
# timed by the CPU time of this process, median of 7 runs.
grouped_rows <- function(section, n, workloads) {
    cpu <- matrix(NA_real_, 7, length(workloads), dimnames = list(NULL, names(workloads)))
    for (f in workloads) f()  # warm up
    for (i in seq_len(nrow(cpu)))
        for (f in names(workloads))
            cpu[i, f] <- as.numeric(bench::system_time(workloads[[f]]())[["process"]])
    message(sprintf("%-9s done", section))
    data.frame(section = section, n = n, fun = names(workloads),
               seconds = apply(cpu, 2, median), iterations = nrow(cpu))
}
# Groups of 6 values, split beforehand.
groups <- split(rnorm(6e4), rep(seq_len(1e4), each = 6))
rows[[length(rows) + 1]] <- grouped_rows("grouped", 6, list(
    "ostiv::robLoc" = function() vapply(groups, robLoc, numeric(1)),
    "stats::median" = function() vapply(groups, stats::median, numeric(1))))
# The idiom as users write it, split included, on groups of 10 values.
y <- rnorm(1e5)
g <- rep(seq_len(1e4), each = 10)
rows[[length(rows) + 1]] <- grouped_rows("split", 10, list(
    "ostiv::robLoc" = function() vapply(split(y, g), robLoc, 0),
    "stats::median" = function() vapply(split(y, g), stats::median, 0)))

# One sample as a data frame: robLocScale(x), the j of a data.table or the
# summarise() of dplyr per group, against the two estimators it stands for,
# c(robLoc(x), robScale(x)), at n = 6 and 10.  A call takes tens of
# microseconds: blocks of 1000 calls of each, the two in random order in
# every round, each block timed by the CPU time of this process; the median
# of 41 rounds.
one_sample <- function() {
    set.seed(20261218)
    calls <- list("ostiv::robLocScale" = function(x) robLocScale(x),
                  "c(robLoc(x), robScale(x))" = function(x) c(robLoc(x), robScale(x)))
    block <- 1000L
    out <- list()
    for (n in c(6, 10)) {
        x <- rnorm(n)
        cpu <- matrix(NA_real_, 41, length(calls), dimnames = list(NULL, names(calls)))
        for (f in calls) for (i in seq_len(block)) f(x)  # warm up
        for (round in seq_len(nrow(cpu))) for (f in sample(names(calls))) {
            call <- calls[[f]]
            t0 <- proc.time()
            for (i in seq_len(block)) call(x)
            t1 <- proc.time()
            cpu[round, f] <- (t1[["user.self"]] - t0[["user.self"]] +
                              t1[["sys.self"]] - t0[["sys.self"]]) / block
        }
        out[[length(out) + 1]] <- data.frame(section = "locscale", n = n, fun = names(calls),
                                             seconds = apply(cpu, 2, median),
                                             iterations = nrow(cpu) * block)
    }
    message("one sample done")
    do.call(rbind, out)
}
rows[[length(rows) + 1]] <- one_sample()

# robLocTest against the two estimates it stands beside, at n = 10, and
# its two-sample call on 10 values a side: the four calls alternate in each
# of 7 rounds of bench::mark, and each time is the median of the rounds'
# medians.
interval_per_call <- function(rounds = 7L) {
    env <- new.env()
    set.seed(20261217)
    env$x <- rnorm(10)
    env$y <- rnorm(10, 1)
    exprs <- list("ostiv::robLocTest" = quote(robLocTest(x)),
                  "ostiv::robLocTest(x, y)" = quote(robLocTest(x, y)),
                  "ostiv::robLoc" = quote(robLoc(x)),
                  "ostiv::robScale" = quote(robScale(x)))
    t <- do.call(rbind, lapply(seq_len(rounds), function(i)
        time_calls(exprs, env, 0.05, max_iterations = 10000)$seconds))
    data.frame(section = "interval", n = 10, fun = names(exprs),
               seconds = apply(t, 2L, median), iterations = rounds)
}
rows[[length(rows) + 1]] <- interval_per_call()
message("interval  done")

write.csv(do.call(rbind, rows), out, row.names = FALSE)

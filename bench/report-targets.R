# report-targets.R - the figures of one benchmark run, and the targets
# measured on them (bench/report.R sources this first, with run set).

## The run --------------------------------------------------------------------

r <- read.csv(file.path(run, "per-call.csv"), stringsAsFactors = FALSE)

# Google Benchmark writes a few lines of context before its CSV header.  A
# row per benchmark: the group (sort or pass), what (input shape or
# routine), n, and the medians over the repetitions of the counters ours_ns,
# ref_ns (time per value) and ratio.
read_native <- function(file) {
    lines <- readLines(file)
    d <- read.csv(text = lines[grep("^name,", lines)[1]:length(lines)],
                  stringsAsFactors = FALSE)
    d <- d[grepl("_median$", d$name), ]
    parts <- strsplit(sub("(/manual_time)?_median$", "", d$name), "/")
    data.frame(group = vapply(parts, `[`, "", 1), what = vapply(parts, `[`, "", 2),
               n = as.numeric(vapply(parts, `[`, "", 3)),
               ours = d$ours_ns, ref = d$ref_ns, ratio = d$ratio,
               stringsAsFactors = FALSE)
}
native <- list(O2 = read_native(file.path(run, "native-O2.csv")),
               native = read_native(file.path(run, "native-native.csv")))
machine <- readLines(file.path(run, "machine.txt"))
# bench/groups.R: the idioms over many groups and the run on several cores.
groups_file <- file.path(run, "groups.csv")
groups <- if (file.exists(groups_file)) read.csv(groups_file, stringsAsFactors = FALSE)

## Figures --------------------------------------------------------------------

# The first of v, or NA where it is empty: a figure that was not measured.
first_or_na <- function(v) if (length(v)) as.numeric(v[1]) else NA_real_

# bench/per-call.R: the time per call of fun at n.
time_of <- function(section, fun, n)
    first_or_na(r$seconds[r$section == section & r$fun == fun & r$n == n])

# The native benchmark of build v (O2, native): `col` of group/what at n;
# worst(), the largest ratio over the sizes n in [from, to].
native_rows <- function(v, group, what) {
    d <- native[[v]]
    d[d$group == group & d$what == what, ]
}
nat <- function(v, group, what, n, col) {
    d <- native_rows(v, group, what)
    first_or_na(d[[col]][d$n == n])
}
worst <- function(v, group, what, from = 0, to = Inf) {
    d <- native_rows(v, group, what)
    x <- d$ratio[d$n >= from & d$n <= to]
    if (length(x)) max(x) else NA_real_
}
# bench/per-call.R: the time per call of fun over that of peer, both at n
# (peer in the same section unless peer_section says another).
call_ratio <- function(section, fun, peer, n, peer_section = section)
    time_of(section, fun, n) / time_of(peer_section, peer, n)

# A figure of bench/groups.R: `column` of the first row of `part` whose
# other fields are as given (idiom, fun, size); NA where the part was not
# run.
groups_figure <- function(part, ..., column = "seconds") {
    if (is.null(groups)) return(NA_real_)
    want <- list(...)
    keep <- groups$part == part
    for (field in names(want)) keep <- keep & groups[[field]] == want[[field]]
    first_or_na(groups[[column]][keep])
}
grouped_time <- function(fun, size) groups_figure("grouped", fun = fun, size = size)
floor_time <- function(size) groups_figure("floor", size = size)
# The mean passes that bench/groups.R counted (its fun column).
passes_of <- function(part, size) groups_figure(part, size = size, column = "fun")
progress_time <- function(mode) groups_figure("progress", idiom = mode)
# The runs on several cores, on k groups (by default the most that ran).
cores_K <- function() if (is.null(groups)) NA else max(groups$groups[groups$part == "cores"])
cores_time <- function(run, mode, k = cores_K())
    groups_figure("cores", idiom = run, fun = mode, groups = k)
cores_load <- function() {
    l <- if (is.null(groups)) NA else groups$load1[groups$part == "cores" & groups$fun == "multisession"]
    if (length(l) && !all(is.na(l))) max(l, na.rm = TRUE) else NA_real_
}
speedup <- cores_time("robLocScale(y, by = g)", "sequential") /
    cores_time("robLocScale(y, by = g)", "multisession")
two_calls <- "ostiv::robLoc, ostiv::robScale"

## Targets --------------------------------------------------------------------

# at_least: the limit is a floor (a speed-up), not a ceiling.
target <- function(what, got, limit, at_least = FALSE) {
    met <- if (at_least) got >= limit else got <= limit
    data.frame(Target = what, Limit = sprintf(if (at_least) "≥ %.2f" else "≤ %.2f", limit),
               Measured = ifelse(is.na(got), "–", sprintf("%.3f", got)),
               Met = ifelse(is.na(got), "not measured", ifelse(met, "yes", "**no**")))
}
## Parallel targets: robLocScale on 2 workers against one process -----------
# From bench/groups.R: the speed-up of robLocScale(y, by = g) as called, on
# k groups of 6, under plan(multisession) and plan(multicore), against one
# process in the same run; the bound that 2 processes allow (each worker
# making and estimating k / 2 groups at once), where it was run; the load.
parallel_speedup <- function(mode, k)
    cores_time("robLocScale(y, by = g)", "sequential", k) / cores_time("robLocScale(y, by = g)", mode, k)
parallel_bound <- function(k)
    cores_time("robLocScale(y, by = g)", "sequential", k) /
        cores_time("K / 2 groups made in each worker, both at once", "slower worker", k / 2)
parallel_targets <- function() {
    if (is.null(groups)) return(NULL)
    load <- function(mode) {
        l <- groups$load1[groups$part == "cores" & groups$fun == mode]
        if (length(l)) formatC(max(l), digits = 2, format = "f") else "–"
    }
    do.call(rbind, lapply(c("multisession", "multicore"), function(mode) {
        b <- parallel_bound(1e6)
        rbind(
            target(sprintf("`robLocScale` on 2 workers (`plan(%s)`) ÷ one process, 2×10^5 groups of 6; bound %s, load %s",
                           mode, formatC(parallel_bound(2e5), digits = 2, format = "f"), load(mode)),
                   parallel_speedup(mode, 2e5), 1.5, at_least = TRUE),
            # 1.65, or within 5% of what 2 processes allow here
            target(sprintf("`robLocScale` on 2 workers (`plan(%s)`) ÷ one process, 10^6 groups of 6; bound %s, load %s",
                           mode, formatC(b, digits = 2, format = "f"), load(mode)),
                   parallel_speedup(mode, 1e6), min(1.65, 0.95 * b, na.rm = TRUE), at_least = TRUE),
            do.call(rbind, lapply(c(1e3, 1e4, 1e5), function(k)
                target(sprintf("`robLocScale` on 2 workers (`plan(%s)`) ÷ one process, %s groups of 6",
                               mode, format(k, big.mark = ",", scientific = FALSE)),
                       parallel_speedup(mode, k), 0.95, at_least = TRUE))))
    }))
}

# robLocTest at n = 10 against robLoc and robScale together, and its
# two-sample call against the one-sample one (bench/per-call.R),
# and what conf.level adds to robLocScale on 10^5 groups of 6 (bench/groups.R).
interval_call <- function(fun) time_of("interval", fun, 10)
interval_targets <- rbind(
    target("`robLocTest` ÷ (`robLoc` + `robScale`), n = 10",
           interval_call("ostiv::robLocTest") /
           (interval_call("ostiv::robLoc") + interval_call("ostiv::robScale")), 1.5),
    target("`robLocTest(x, y)` ÷ `robLocTest(x)`, n = 10 a side",
           call_ratio("interval", "ostiv::robLocTest(x, y)", "ostiv::robLocTest", 10), 2.2),
    target("`robLocScale(conf.level = 0.95)` ÷ `robLocScale`, 10^5 groups of 6",
           groups_figure("interval", idiom = "conf.level = 0.95") /
           groups_figure("interval", idiom = "no conf.level"), 1.10))

# Tables of targets, a line each: the target, then its figure's arguments
# and the limit, separated by "|".  The ratio of two calls of
# bench/per-call.R at n (call_ratio: the section and the call, the peer's
# section and the peer, n), and the worst ratio of an -O2 native benchmark
# to its reference over the sizes from .. to (worst: the group and the
# benchmark).
# Split by hand rather than by read.table, which in the C locale would turn
# the UTF-8 of "÷" into escapes.
target_table <- function(table, columns, figure) {
    lines <- trimws(strsplit(table, "\n", fixed = TRUE)[[1L]])
    rows <- lapply(strsplit(lines[nzchar(lines)], "|", fixed = TRUE), trimws)
    do.call(rbind, lapply(rows, function(f) {
        args <- lapply(f[seq_along(columns) + 1L], type.convert, as.is = TRUE)
        target(f[1L], do.call(figure, setNames(args, columns)), as.numeric(f[length(f)]))
    }))
}
call_targets <- function(table)
    target_table(table, c("section", "fun", "peer_section", "peer", "n"),
                 function(section, fun, peer_section, peer, n)
                     call_ratio(section, fun, peer, n, peer_section))
native_targets <- function(table)
    target_table(table, c("group", "bench", "from", "to"),
                 function(group, bench, from, to) worst("O2", group, bench, from, to))

# The plain fixed-point iteration of robScale, 30 to 40 passes, takes 7.6
# times as long as hubers: the search must stay below it.
targets <- rbind(
    call_targets("
        `robLoc` ÷ `stats::median`, n = 10 | robLoc | ostiv::robLoc | med | stats::median | 10 | 0.2
        `robScale` ÷ `stats::mad`, n = 10 | robScale | ostiv::robScale | madn | stats::mad | 10 | 0.30
        `robScale` ÷ `MASS::hubers`, n = 10^5 | robScale | ostiv::robScale | robScale | MASS::hubers | 1e5 | 7.6
        `med` ÷ `stats::median`, n = 10 | med | ostiv::med | med | stats::median | 10 | 0.1
        `madn` ÷ `stats::mad`, n = 10 | madn | ostiv::madn | madn | stats::mad | 10 | 0.1
        grouped: `robLoc` ÷ `stats::median`, 10,000 groups of 6 | grouped | ostiv::robLoc | grouped | stats::median | 6 | 0.2
        `vapply(split(y, g), robLoc, 0)` ÷ the same with `median`, 10,000 groups of 10 | split | ostiv::robLoc | split | stats::median | 10 | 0.2"),
    target("`robLocScale` ÷ the two `vapply(split())` calls (`robLoc`, `robScale`), 10^5 groups of 6",
           grouped_time("ostiv::robLocScale", 6) / grouped_time(two_calls, 6), 0.3),
    target("`robLocScale` ÷ `vapply(split(y, g), median, 0)`, 10^5 groups of 6",
           grouped_time("ostiv::robLocScale", 6) / grouped_time("stats::median", 6), 0.25),
    target("`robLocScale` ÷ the bare native calls it makes (its floor in R), 10^5 groups of 6",
           grouped_time("ostiv::robLocScale", 6) / floor_time(6), 1.05),
    target("native scale passes per certified scale, 10^5 groups of 6",
           passes_of("floor", 6), 6),
    target("native scale passes per certified scale, `robScale` on samples of 10",
           passes_of("passes", 10), 6),
    target("`robLocScale` with progressr loaded but no handler ÷ without progressr, 10^5 groups of 6",
           progress_time("progressr loaded, no handler") / progress_time("progressr not loaded"),
           1.02),
    parallel_targets(),
    call_targets("
        `robLocScale(x)` ÷ `c(robLoc(x), robScale(x))`, n = 6 | locscale | ostiv::robLocScale | locscale | c(robLoc(x), robScale(x)) | 6 | 0.9
        `robLocScale(x)` ÷ `c(robLoc(x), robScale(x))`, n = 10 | locscale | ostiv::robLocScale | locscale | c(robLoc(x), robScale(x)) | 10 | 0.9
        `med` ÷ `stats::median`, n = 100,000 | med | ostiv::med | med | stats::median | 1e5 | 3
        `madn` ÷ `stats::mad`, n = 100,000 | madn | ostiv::madn | madn | stats::mad | 1e5 | 2.5
        `robLoc` ÷ `robustbase::huberM`, n = 100,000 | robLoc | ostiv::robLoc | robLoc | robustbase::huberM | 1e5 | 2"),
    native_targets("
        `oqs` ÷ `std::sort`, random doubles, worst n (-O2) | sort | random | 0 | Inf | 1.1
        `oqs` ÷ `std::sort`, random doubles, worst n from 10^4 to 10^6 (-O2) | sort | random | 1e4 | 1e6 | 0.6
        `oqs` ÷ scan version, sorted input, worst n (-O2) | scan | sorted | 0 | Inf | 1.05
        `oqs` ÷ scan version, reverse-sorted input, worst n (-O2) | scan | reverse | 0 | Inf | 1.05
        `oqs` ÷ scan version, few-distinct input, worst n (-O2) | scan | few-distinct | 0 | Inf | 1.05
        `robLoc_f_` pass ÷ tanh loop, worst n (-O2) | pass | robLoc | 0 | Inf | 1.1
        `robScale_f_` pass ÷ tanh loop, worst n (-O2) | pass | robScale | 0 | Inf | 1.1"),
    interval_targets)

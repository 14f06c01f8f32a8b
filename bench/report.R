# report.R - BENCHMARKS.md and the per-call plot from one benchmark run.
#
#   Rscript bench/report.R RUN_DIR TOP_DIR
#
# RUN_DIR holds what tools/bench measured: per-call.csv (bench/per-call.R),
# native-O2.csv and native-native.csv (Google Benchmark, CSV), machine.txt,
# and slurm.md (bench/slurm.R writes its section itself).
# Writes TOP_DIR/BENCHMARKS.md and TOP_DIR/bench/per-call.png.
args <- commandArgs(trailingOnly = TRUE)
run <- args[1]
top <- args[2]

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

## Formatting ----------------------------------------------------------------

us <- function(s) ifelse(is.na(s), "skipped", formatC(s * 1e6, digits = 3, format = "fg", flag = "#"))
ratio <- function(a, b) ifelse(is.na(a) | is.na(b), "–", formatC(a / b, digits = 3, format = "f"))
md_table <- function(d) {
    c(paste("|", paste(names(d), collapse = " | "), "|"),
      paste("|", paste(c(":---", rep("---:", ncol(d) - 1)), collapse = " | "), "|"),
      apply(d, 1, function(row) paste("|", paste(row, collapse = " | "), "|")))
}
time_of <- function(section, fun, n) {
    v <- r$seconds[r$section == section & r$fun == fun & r$n == n]
    if (length(v)) v[1] else NA_real_
}

## Per-call tables -----------------------------------------------------------

sections <- c("med", "madn", "robLoc", "robScale")
per_call_table <- function(section) {
    s <- r[r$section == section, ]
    funs <- unique(s$fun)
    own <- funs[1]
    ns <- sort(unique(s$n))
    d <- data.frame(n = format(ns, scientific = FALSE, big.mark = ","))
    for (f in funs)
        d[[paste0("`", f, "` µs")]] <- us(vapply(ns, function(n) time_of(section, f, n), 0))
    for (f in funs[-1])
        d[[paste0("÷ `", f, "`")]] <- ratio(vapply(ns, function(n) time_of(section, own, n), 0),
                                            vapply(ns, function(n) time_of(section, f, n), 0))
    md_table(d)
}

## Native tables -------------------------------------------------------------

nat <- function(v, group, what, n, col) {
    d <- native[[v]]
    x <- d[[col]][d$group == group & d$what == what & d$n == n]
    if (length(x)) x[1] else NA_real_
}
f3 <- function(x) formatC(x, digits = 3, format = "fg", flag = "#")
native_table <- function(v, group, whats, labels) {
    ns <- sort(unique(native[[v]]$n[native[[v]]$group == group]))
    d <- data.frame(n = format(ns, scientific = FALSE, big.mark = ","))
    for (i in seq_along(whats)) {
        get <- function(col) vapply(ns, function(n) nat(v, group, whats[i], n, col), 0)
        d[[paste0(labels[[i]][1], " ns")]] <- f3(get("ours"))
        d[[paste0(labels[[i]][2], " ns")]] <- f3(get("ref"))
        d[[paste0(labels[[i]][3], " ratio")]] <- formatC(get("ratio"), digits = 3, format = "f")
    }
    md_table(d)
}
sort_table <- function(v) {
    shapes <- c("random", "sorted", "reverse", "few-distinct")
    native_table(v, "sort", shapes, lapply(shapes, function(sh)
        c(paste(sh, "`oqs`"), paste(sh, "`std::sort`"), sh)))
}
# oqs against the scan version of the same sort, which it must match byte for
# byte: the change of speed that its block partition makes.
scan_table <- function(v) {
    shapes <- c("random", "sorted", "reverse", "few-distinct")
    native_table(v, "scan", shapes, lapply(shapes, function(sh)
        c(paste(sh, "`oqs`"), paste(sh, "scans"), sh)))
}
pass_table <- function(v)
    native_table(v, "pass", c("robLoc", "robScale"),
                 list(c("`robLoc_f_`", "tanh (loc)", "robLoc"),
                      c("`robScale_f_`", "tanh (scale)", "robScale")))

## Targets -------------------------------------------------------------------

# at_least: the limit is a floor (a speed-up), not a ceiling.
target <- function(what, got, limit, at_least = FALSE) {
    met <- if (at_least) got >= limit else got <= limit
    data.frame(Target = what, Limit = sprintf(if (at_least) "≥ %.2f" else "≤ %.2f", limit),
               Measured = ifelse(is.na(got), "–", sprintf("%.3f", got)),
               Met = ifelse(is.na(got), "not measured", ifelse(met, "yes", "**no**")))
}
# The largest ratio over the sizes n in [from, to].
worst <- function(v, group, what, from = 0, to = Inf) {
    d <- native[[v]]
    x <- d$ratio[d$group == group & d$what == what & d$n >= from & d$n <= to]
    if (length(x)) max(x) else NA_real_
}
at_1e5 <- function(section, fun, peer_section, peer)
    time_of(section, fun, 1e5) / time_of(peer_section, peer, 1e5)
# A figure of bench/groups.R: `column` of the first row of `part` whose
# other fields are as given (idiom, fun, size); NA where the part was not
# run.
groups_figure <- function(part, ..., column = "seconds") {
    if (is.null(groups)) return(NA_real_)
    want <- list(...)
    keep <- groups$part == part
    for (field in names(want)) keep <- keep & groups[[field]] == want[[field]]
    v <- groups[[column]][keep]
    if (length(v)) as.numeric(v[1]) else NA_real_
}
grouped_time <- function(fun, size) groups_figure("grouped", fun = fun, size = size)
floor_time <- function(size) groups_figure("floor", size = size)
# The mean passes that bench/groups.R counted (its fun column).
passes_of <- function(part, size) groups_figure(part, size = size, column = "fun")
progress_time <- function(mode) groups_figure("progress", idiom = mode)
cores_time <- function(run, mode) groups_figure("cores", idiom = run, fun = mode)
cores_load <- function() {
    l <- if (is.null(groups)) NA else groups$load1[groups$part == "cores" & groups$fun == "multisession"]
    if (length(l) && !all(is.na(l))) max(l, na.rm = TRUE) else NA_real_
}
speedup <- cores_time("robLocScale(y, by = g)", "sequential") /
    cores_time("robLocScale(y, by = g)", "multisession")
two_calls <- "ostiv::robLoc, ostiv::robScale"

targets <- rbind(
    target("`robLoc` ÷ `stats::median`, n = 10",
           time_of("robLoc", "ostiv::robLoc", 10) / time_of("med", "stats::median", 10), 0.2),
    target("`robScale` ÷ `stats::mad`, n = 10",
           time_of("robScale", "ostiv::robScale", 10) / time_of("madn", "stats::mad", 10), 0.30),
    # The plain fixed-point iteration, 30 to 40 passes, takes 7.6 times as
    # long as hubers: the search must stay below it.
    target("`robScale` ÷ `MASS::hubers`, n = 10^5",
           time_of("robScale", "ostiv::robScale", 1e5) / time_of("robScale", "MASS::hubers", 1e5), 7.6),
    target("`med` ÷ `stats::median`, n = 10",
           time_of("med", "ostiv::med", 10) / time_of("med", "stats::median", 10), 0.1),
    target("`madn` ÷ `stats::mad`, n = 10",
           time_of("madn", "ostiv::madn", 10) / time_of("madn", "stats::mad", 10), 0.1),
    target("grouped: `robLoc` ÷ `stats::median`, 10,000 groups of 6",
           time_of("grouped", "ostiv::robLoc", 6) / time_of("grouped", "stats::median", 6), 0.2),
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
    target(sprintf(paste("`robLocScale` speed-up on 2 workers (`plan(multisession)`), 10^6 groups",
                         "of 6; 1-minute load average %s at the end"),
                   formatC(cores_load(), digits = 2, format = "f")),
           speedup, 1.7, at_least = TRUE),
    target("`med` ÷ `stats::median`, n = 100,000",
           at_1e5("med", "ostiv::med", "med", "stats::median"), 3),
    target("`madn` ÷ `stats::mad`, n = 100,000",
           at_1e5("madn", "ostiv::madn", "madn", "stats::mad"), 2.5),
    target("`robLoc` ÷ `robustbase::huberM`, n = 100,000",
           at_1e5("robLoc", "ostiv::robLoc", "robLoc", "robustbase::huberM"), 2),
    target("`oqs` ÷ `std::sort`, random doubles, worst n (-O2)",
           worst("O2", "sort", "random"), 1.1),
    target("`oqs` ÷ `std::sort`, random doubles, worst n from 10^4 to 10^6 (-O2)",
           worst("O2", "sort", "random", 1e4, 1e6), 0.6),
    target("`oqs` ÷ scan version, sorted input, worst n (-O2)",
           worst("O2", "scan", "sorted"), 1.05),
    target("`oqs` ÷ scan version, reverse-sorted input, worst n (-O2)",
           worst("O2", "scan", "reverse"), 1.05),
    target("`oqs` ÷ scan version, few-distinct input, worst n (-O2)",
           worst("O2", "scan", "few-distinct"), 1.05),
    target("`robLoc_f_` pass ÷ tanh loop, worst n (-O2)",
           worst("O2", "pass", "robLoc"), 1.1),
    target("`robScale_f_` pass ÷ tanh loop, worst n (-O2)",
           worst("O2", "pass", "robScale"), 1.1))

## Many groups: idioms and cores -------------------------------------------

f3s <- function(x) formatC(x, digits = 3, format = "fg", flag = "#")
idiom_table <- function() {
    d <- groups[groups$part == "idiom", ]
    per <- function(idiom, fun) {
        v <- d$seconds[d$idiom == idiom & d$fun == fun] / d$groups[d$idiom == idiom & d$fun == fun]
        if (length(v)) v[1] else NA_real_
    }
    ids <- unique(d$idiom[d$fun == "ostiv::robLoc"])
    ours <- vapply(ids, per, 0, "ostiv::robLoc")
    peer <- vapply(ids, per, 0, "stats::median")
    md_table(data.frame(
        "idiom (`f` is the estimator)" = paste0("`", ids, "`"),
        "`robLoc` µs per group" = f3s(ours * 1e6),
        "`stats::median` µs per group" = f3s(peer * 1e6),
        "÷ `stats::median`" = ratio(ours, peer),
        check.names = FALSE))
}
grouped_table <- function() {
    d <- groups[groups$part == "grouped", ]
    shapes <- unique(d[c("groups", "size")])
    per <- function(fun) vapply(seq_len(nrow(shapes)), function(i)
        grouped_time(fun, shapes$size[i]) / shapes$groups[i], 0)
    ours <- per("ostiv::robLocScale")
    two <- per(two_calls)
    med <- per("stats::median")
    fl <- groups[groups$part == "floor", ]
    at <- match(paste(shapes$groups, shapes$size), paste(fl$groups, fl$size))
    bare <- fl$seconds[at] / shapes$groups
    md_table(data.frame(
        groups = paste(format(shapes$groups, big.mark = ",", scientific = FALSE), "of", shapes$size),
        "`robLocScale` µs per group" = f3s(ours * 1e6),
        "two `vapply` calls µs" = f3s(two * 1e6),
        "`median` idiom µs" = f3s(med * 1e6),
        "÷ two calls" = ratio(ours, two),
        "÷ `median` idiom" = ratio(ours, med),
        "scale passes a group" = formatC(as.numeric(fl$fun[at]), digits = 2, format = "f"),
        "bare native calls µs" = f3s(bare * 1e6),
        "bare calls ÷ `median` idiom" = ratio(bare, med),
        check.names = FALSE))
}
# The most 2 workers can gain on this machine (bench/groups.R, half_job).
ceiling_of <- function() {
    w <- cores_time("K / 2 groups made in each worker, both at once", "slower worker")
    cores_time("robLocScale(y, by = g)", "sequential") / w
}
cores_table <- function() {
    d <- groups[groups$part == "cores" & groups$fun %in% c("sequential", "multisession"), ]
    seq_s <- vapply(d$idiom, cores_time, 0, "sequential")
    md_table(data.frame(
        run = paste0("`", d$idiom, "`"), plan = d$fun, processes = d$workers,
        "elapsed s" = f3s(d$seconds),
        "speed-up over sequential" = formatC(seq_s / d$seconds, digits = 2, format = "f"),
        "1-min load at the end" = formatC(d$load1, digits = 2, format = "f"),
        check.names = FALSE))
}
groups_section <- function() {
    if (is.null(groups)) return(character(0))
    gt <- groups[groups$part == "idiom" & groups$fun == "data.table median", ]
    cores <- groups[groups$part == "cores", ]
    cut_s <- cores$seconds[cores$fun == "cutting"]
    c("### Location and scale of every group",
      "",
      strwrap(paste(
          "`bench/groups.R`: `robLocScale(y, by = g)` against the two calls",
          "`sp <- split(y, g); vapply(sp, robLoc, 0); vapply(sp, robScale, 0)`",
          "and against `vapply(split(y, g), median, 0)`, each from the raw `y`",
          "and `g`, so that each pays for its own grouping; standard normal",
          "values.  CPU time of the whole workload divided by the number of",
          "groups, median of 7 runs that alternate between the three; the",
          "estimates of `robLocScale` are checked identical to the two calls'",
          "first."), 76),
      "",
      strwrap(paste(
          "The last three columns give the floor of the job in R: the mean",
          "number of passes robLocScale's scale search makes a group (counted",
          "by running its own code against a counting `.Call`), and the time of",
          "a compiled loop over `split(y, g)` that makes only the native calls",
          "robLocScale makes for each group (median, MAD, the location",
          "iteration and the pass that checks it, that many scale passes) and",
          "nothing else.  Its locations",
          "are checked identical to robLocScale's."), 76),
      "",
      grouped_table(),
      "",
      "### Idioms over many groups",
      "",
      strwrap(sprintf(paste(
          "One estimate per group over %s groups of 6",
          "values, written as users write it for an estimator called once per",
          "group.  CPU time of the whole",
          "workload divided by the number of groups, median of 7 runs that",
          "alternate between `robLoc` and `stats::median`; data.table runs on",
          "one thread."),
          format(groups$groups[groups$part == "idiom"][1], big.mark = ",")), 76),
      "",
      idiom_table(),
      "",
      if (nrow(gt)) c(strwrap(sprintf(paste(
          "data.table computes a `median(y)` written as such in `j` internally,",
          "without an R call per group: `dt[, .(loc = median(y)), by = g]`",
          "took %s µs per group."), f3s(gt$seconds / gt$groups * 1e6)), 76), ""),
      "### Several cores",
      "",
      if (!any(cores$fun == "multisession")) c("Not run: future.apply is not installed.", ""),
      strwrap(sprintf(paste(
          "%s groups of 6 values, sorted by group.  `robLocScale(y, by = g)` under",
          "`plan(sequential)` and under `plan(multisession, workers = 2)`, where",
          "it cuts the groups into chunks by position and runs them through",
          "future.apply; and, as an estimator called once per group is run,",
          "`vapply(split(y, g), robLoc, 0)` in one process against the data cut",
          "into one chunk of whole groups per worker by position",
          "(`chunks_of`, the vignette's recipe; cutting took %s s), each worker",
          "splitting its chunk, through `future_lapply`.  Elapsed time, median",
          "of %d rounds that alternate between the sequential and the parallel",
          "runs; starting the workers and loading ostiv in them is not timed.",
          "Every parallel result is identical to the sequential one.  The",
          "1-minute load average is this run's own processes included, on %s",
          "cores."),
          format(cores$groups[1], big.mark = ",", scientific = FALSE),
          f3s(cut_s), cores$runs[1],
          sub(".*, ([0-9]+) cores available.*", "\\1", machine[grepl("^CPU:", machine)][1])), 76),
      "",
      cores_table(),
      "",
      if (!is.na(ceiling_of())) c(strwrap(sprintf(paste(
          "What 2 processes can gain here, whatever the code: each worker made",
          "%s groups of its own and estimated them with `robLocScale`, both at",
          "once, with nothing to transfer and nothing serial (median of 3",
          "rounds): the slower worker took %s s, the faster %s s, against %s s",
          "for all %s groups in one process.  No run on these 2 workers can",
          "gain more than %s."),
          format(cores$groups[1] / 2, big.mark = ",", scientific = FALSE),
          f3s(cores_time("K / 2 groups made in each worker, both at once", "slower worker")),
          f3s(cores_time("K / 2 groups made in each worker, both at once", "faster worker")),
          f3s(cores_time("robLocScale(y, by = g)", "sequential")),
          format(cores$groups[1], big.mark = ",", scientific = FALSE),
          formatC(ceiling_of(), digits = 2, format = "f")), 76), ""))
}

## The plot ------------------------------------------------------------------

png(file.path(top, "bench", "per-call.png"), width = 1000, height = 800, res = 110)
op <- par(mfrow = c(2, 2), mar = c(4, 4.2, 2.5, 1), las = 1)
cols <- c("#D55E00", "#0072B2", "#009E73", "#CC79A7")
for (section in sections) {
    s <- r[r$section == section & !is.na(r$seconds), ]
    funs <- unique(s$fun)
    plot(range(s$n), range(s$seconds * 1e6), log = "xy", type = "n", axes = FALSE,
         xlab = "n (sample size)", ylab = "µs per call (median)", main = section)
    axis(1, at = c(5, 10, 30, 1000, 1e5), labels = c("5", "10", "30", "1000", "1e5"))
    axis(2, at = 10^(-2:6), labels = format(10^(-2:6), scientific = FALSE, drop0trailing = TRUE))
    box()
    grid(equilogs = FALSE)
    for (i in seq_along(funs)) {
        f <- s[s$fun == funs[i], ]
        lines(f$n, f$seconds * 1e6, type = "b", pch = c(19, 17, 15, 18)[i],
              col = cols[i], lwd = if (i == 1) 2.5 else 1.5)
    }
    legend("topleft", legend = funs, col = cols[seq_along(funs)], lwd = 2, bty = "n",
           pch = c(19, 17, 15, 18)[seq_along(funs)],
           cex = 0.85)
}
par(op)
invisible(dev.off())

## BENCHMARKS.md -------------------------------------------------------------

skipped <- unique(r$fun[is.na(r$seconds)])
lines <- c(
    "# Benchmarks",
    "",
    "Written by `make bench` (`tools/bench`); every number below comes from the",
    "same run.  Times are medians.  Ratios are ostiv's time divided by the",
    "peer's; below 1 means ostiv is faster.",
    "",
    "## Machine",
    "",
    paste0("- ", machine),
    "",
    "## Targets",
    "",
    "The native targets are judged on the `-O2` build, what an install with",
    "R's default flags runs; the worst ratio over n = 10 to 10^6 (or the",
    "range named) is shown.  The scan version is the same sort with its",
    "partition scanning one value at a time (`tests/native/oqs_scan.h`),",
    "which `oqs` matches byte for byte.",
    "",
    md_table(targets),
    "",
    "## Time per call from R",
    "",
    "`bench::mark` on one sample of n standard normal values per n (the same",
    "sample for every function), time per call in µs: the median of three",
    "rounds over every n and function, each round's figure a median over many",
    "calls.  ostiv is installed with R's default flags.  `MASS::hubers` is",
    "given the sample median as its fixed location (computed beforehand);",
    "`matrixStats::colMedians` gets the sample as a one-column matrix.",
    if (length(skipped)) c("", paste0("Skipped (not installed): ",
                                      paste0("`", skipped, "`", collapse = ", "), ".")),
    "",
    "![Time per call against n](bench/per-call.png)",
    "")
for (section in sections)
    lines <- c(lines, paste0("### `", section, "`"), "", per_call_table(section), "")
lines <- c(lines,
    "### Grouped workload",
    "",
    "`vapply(groups, f, numeric(1))` over 10,000 groups of 6 values: CPU time",
    "of the whole workload, median of 7 runs that alternate between the two.",
    "",
    md_table(data.frame(
        f = c("`ostiv::robLoc`", "`stats::median`"),
        ms = formatC(c(time_of("grouped", "ostiv::robLoc", 6),
                       time_of("grouped", "stats::median", 6)) * 1e3,
                     digits = 3, format = "fg", flag = "#"),
        "µs per group" = formatC(c(time_of("grouped", "ostiv::robLoc", 6),
                                   time_of("grouped", "stats::median", 6)) * 1e6 / 1e4,
                                 digits = 3, format = "fg", flag = "#"),
        check.names = FALSE)),
    "",
    groups_section(),
    if (file.exists(file.path(run, "slurm.md"))) c(readLines(file.path(run, "slurm.md")), ""),
    "## Native library",
    "",
    "Google Benchmark (`bench/native`).  Each benchmark times its routine and",
    "the reference in alternating blocks of about 2^16 values, by CPU time, so",
    "both sides see the same state of the shared machine; times are per value",
    "(time per call ÷ n) and the ratio is ours ÷ reference over the whole",
    "benchmark, each the median of 7 repetitions run in random order.  The",
    "library sources are compiled with `-O2`, R's default optimisation level,",
    "and again with `-O3 -march=native`.",
    "",
    "Sort: `oqs` and `std::sort` sort the same unsorted copies of n doubles;",
    "random is uniform on (-1000, 1000), few-distinct draws from 8 values.",
    "")
for (v in names(native)) {
    flags <- if (v == "O2") "-O2" else "-O3 -march=native"
    lines <- c(lines, paste0("### Sort, `", flags, "`"), "", sort_table(v), "")
}
lines <- c(lines,
    "`oqs` against the scan version of the same sort (`tests/native/oqs_scan.h`):",
    "the same steps and the same result to the byte, with the partition",
    "scanning one value at a time instead of finding the stops of a block of",
    "64 positions at once.  Same inputs as above.",
    "")
for (v in names(native)) {
    flags <- if (v == "O2") "-O2" else "-O3 -march=native"
    lines <- c(lines, paste0("### Sort against the scan version, `", flags, "`"), "",
               scan_table(v), "")
}
lines <- c(lines,
    "One pass of the M-estimators (`maxit` 1, tol −1: exactly one pass) over n",
    "standard normal values, against a bare loop of n libm `tanh` calls on the",
    "arguments that pass gives to `tanh` (x/2 for location, x/(2c) for scale),",
    "computed beforehand.",
    "")
for (v in names(native)) {
    flags <- if (v == "O2") "-O2" else "-O3 -march=native"
    lines <- c(lines, paste0("### One pass, `", flags, "`"), "", pass_table(v), "")
}
notes <- file.path(top, "bench", "notes.md")
if (file.exists(notes))
    lines <- c(lines, readLines(notes))
writeLines(lines, file.path(top, "BENCHMARKS.md"))

## README: the headline ratios between its bench markers -------------------

x_of <- function(a, b) ifelse(is.na(a / b), "skipped:", sprintf("%.2f×", a / b))
t10 <- function(section, fun) time_of(section, fun, 10)
headline <- c(
    "",
    paste0("Time per call at n = 10, as a multiple of the peer's (",
           sub("^Date: ", "", machine[grepl("^Date:", machine)][1]),
           "; machine and all tables in [BENCHMARKS.md](BENCHMARKS.md)):"),
    "",
    "| ostiv | time per call | × `stats` peer | × other peers |",
    "| :--- | ---: | :--- | :--- |",
    sprintf("| `med` | %s µs | %s `median` | %s `matrixStats::colMedians` |",
            us(t10("med", "ostiv::med")),
            x_of(t10("med", "ostiv::med"), t10("med", "stats::median")),
            x_of(t10("med", "ostiv::med"), t10("med", "matrixStats::colMedians"))),
    sprintf("| `madn` | %s µs | %s `mad` | |",
            us(t10("madn", "ostiv::madn")),
            x_of(t10("madn", "ostiv::madn"), t10("madn", "stats::mad"))),
    sprintf("| `robLoc` | %s µs | %s `median` | %s `robustbase::huberM`, %s `MASS::huber` |",
            us(t10("robLoc", "ostiv::robLoc")),
            x_of(t10("robLoc", "ostiv::robLoc"), t10("med", "stats::median")),
            x_of(t10("robLoc", "ostiv::robLoc"), t10("robLoc", "robustbase::huberM")),
            x_of(t10("robLoc", "ostiv::robLoc"), t10("robLoc", "MASS::huber"))),
    sprintf("| `robScale` | %s µs | %s `mad` | %s `MASS::hubers`, %s `robustbase::scaleTau2` |",
            us(t10("robScale", "ostiv::robScale")),
            x_of(t10("robScale", "ostiv::robScale"), t10("madn", "stats::mad")),
            x_of(t10("robScale", "ostiv::robScale"), t10("robScale", "MASS::hubers")),
            x_of(t10("robScale", "ostiv::robScale"), t10("robScale", "robustbase::scaleTau2"))),
    "",
    sprintf("`robLoc` over 10,000 groups of 6 values with `vapply`: %s the time of `stats::median`.",
            x_of(time_of("grouped", "ostiv::robLoc", 6), time_of("grouped", "stats::median", 6))),
    "",
    paste(sprintf(paste("`robLocScale(y, by = g)` over 10^5 groups of 6 values: %s the time of",
                        "`vapply(split(y, g), robLoc, 0)` and `robScale` together, %s that of",
                        "`vapply(split(y, g), median, 0)`; %s times as fast on 2 workers",
                        "(10^6 groups, `plan(multisession)`, load average %s)."),
                  x_of(grouped_time("ostiv::robLocScale", 6), grouped_time(two_calls, 6)),
                  x_of(grouped_time("ostiv::robLocScale", 6), grouped_time("stats::median", 6)),
                  formatC(speedup, digits = 2, format = "f"),
                  formatC(cores_load(), digits = 2, format = "f"))),
    "",
    paste0("At n = 100,000, where a full sort decides the time: `med` ",
           x_of(time_of("med", "ostiv::med", 1e5), time_of("med", "stats::median", 1e5)),
           " `stats::median`, `madn` ",
           x_of(time_of("madn", "ostiv::madn", 1e5), time_of("madn", "stats::mad", 1e5)),
           " `stats::mad`, `robLoc` ",
           x_of(time_of("robLoc", "ostiv::robLoc", 1e5),
                time_of("robLoc", "robustbase::huberM", 1e5)),
           " `robustbase::huberM`."),
    "",
    "![Time per call against n](bench/per-call.png)",
    "")
readme <- file.path(top, "README.md")
if (file.exists(readme)) {
    txt <- readLines(readme)
    a <- grep("^<!-- bench:begin", txt)
    b <- grep("^<!-- bench:end", txt)
    if (length(a) == 1 && length(b) == 1 && a < b)
        writeLines(c(txt[seq_len(a)], headline, txt[b:length(txt)]), readme)
}

## The vignette's copy of the many-groups and Slurm figures -----------------

if (!is.null(groups)) {
    dir.create(file.path(top, "inst", "extdata"), showWarnings = FALSE, recursive = TRUE)
    con <- file(file.path(top, "inst", "extdata", "groups-bench.csv"), "w")
    writeLines(c("# Made by make bench (bench/groups.R); machine:",
                 paste("#", machine[grepl("^(Date|CPU|Load|R version)", machine)])), con)
    write.csv(transform(groups, seconds = signif(seconds, 4)), con, row.names = FALSE)
    close(con)
}
slurm_file <- file.path(run, "slurm.csv")
if (file.exists(slurm_file)) {
    con <- file(file.path(top, "inst", "extdata", "slurm-bench.csv"), "w")
    writeLines(c("# Made by make bench (bench/slurm.R) on the one-node Slurm cluster of tools/slurm-up; machine:",
                 paste("#", machine[grepl("^(Date|CPU|Load|R version)", machine)])), con)
    write.csv(transform(read.csv(slurm_file), seconds = signif(seconds, 4)), con, row.names = FALSE)
    close(con)
}
cat(md_table(targets), sep = "\n")

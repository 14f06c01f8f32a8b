# report.R - BENCHMARKS.md and the per-call plot from one benchmark run.
#
#   Rscript bench/report.R RUN_DIR TOP_DIR
#
# RUN_DIR holds what tools/bench measured: per-call.csv (bench/per-call.R),
# native-O2.csv and native-native.csv (Google Benchmark, CSV) and machine.txt.
# Writes TOP_DIR/BENCHMARKS.md and TOP_DIR/bench/per-call.png.
args <- commandArgs(trailingOnly = TRUE)
run <- args[1]
top <- args[2]

r <- read.csv(file.path(run, "per-call.csv"), stringsAsFactors = FALSE)

# Google Benchmark writes a few lines of context before its CSV header.
read_native <- function(file) {
    lines <- readLines(file)
    d <- read.csv(text = lines[grep("^name,", lines)[1]:length(lines)],
                  stringsAsFactors = FALSE)
    d <- d[grepl("_median$", d$name), ]
    parts <- strsplit(sub("_median$", "", d$name), "/")
    scale <- c(ns = 1, us = 1e3, ms = 1e6, s = 1e9)[d$time_unit]
    data.frame(group = vapply(parts, `[`, "", 1),
               what = vapply(parts, function(p) paste(p[2:(length(p) - 1)], collapse = "/"), ""),
               n = as.numeric(vapply(parts, function(p) p[length(p)], "")),
               ns = d$cpu_time * scale, stringsAsFactors = FALSE)
}
native <- list(O2 = read_native(file.path(run, "native-O2.csv")),
               native = read_native(file.path(run, "native-native.csv")))
machine <- readLines(file.path(run, "machine.txt"))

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

nat <- function(v, group, what, n) {
    d <- native[[v]]
    x <- d$ns[d$group == group & d$what == what & d$n == n]
    if (length(x)) x[1] else NA_real_
}
sort_table <- function(v) {
    shapes <- c("random", "sorted", "reverse", "few-distinct")
    ns <- sort(unique(native[[v]]$n[native[[v]]$group == "sort"]))
    d <- data.frame(n = format(ns, scientific = FALSE, big.mark = ","))
    for (sh in shapes) {
        o <- vapply(ns, function(n) nat(v, "sort", paste0("oqs/", sh), n), 0) / ns
        s <- vapply(ns, function(n) nat(v, "sort", paste0("std/", sh), n), 0) / ns
        d[[paste(sh, "oqs ns")]] <- formatC(o, digits = 3, format = "fg", flag = "#")
        d[[paste(sh, "std ns")]] <- formatC(s, digits = 3, format = "fg", flag = "#")
        d[[paste(sh, "ratio")]] <- ratio(o, s)
    }
    md_table(d)
}
pass_table <- function(v) {
    ns <- sort(unique(native[[v]]$n[native[[v]]$group == "pass"]))
    per <- function(what) vapply(ns, function(n) nat(v, "pass", what, n), 0) / ns
    f <- function(x) formatC(x, digits = 3, format = "fg", flag = "#")
    d <- data.frame(n = format(ns, scientific = FALSE, big.mark = ","),
                    "robLoc_f_ ns" = f(per("robLoc")), "tanh (loc) ns" = f(per("tanh-loc")),
                    "robLoc ratio" = ratio(per("robLoc"), per("tanh-loc")),
                    "robScale_f_ ns" = f(per("robScale")), "tanh (scale) ns" = f(per("tanh-scale")),
                    "robScale ratio" = ratio(per("robScale"), per("tanh-scale")),
                    check.names = FALSE)
    md_table(d)
}

## Targets -------------------------------------------------------------------

target <- function(what, got, limit) {
    data.frame(Target = what, Limit = sprintf("≤ %.2f", limit),
               Measured = ifelse(is.na(got), "–", sprintf("%.3f", got)),
               Met = ifelse(is.na(got), "not measured", ifelse(got <= limit, "yes", "**no**")))
}
worst <- function(v, group, a, b) {
    d <- native[[v]]
    ns <- sort(unique(d$n[d$group == group]))
    max(vapply(ns, function(n) nat(v, group, a, n) / nat(v, group, b, n), 0))
}
targets <- rbind(
    target("`robLoc` ÷ `stats::median`, n = 10",
           time_of("robLoc", "ostiv::robLoc", 10) / time_of("med", "stats::median", 10), 0.2),
    target("`robScale` ÷ `stats::mad`, n = 10",
           time_of("robScale", "ostiv::robScale", 10) / time_of("madn", "stats::mad", 10), 0.3),
    target("`med` ÷ `stats::median`, n = 10",
           time_of("med", "ostiv::med", 10) / time_of("med", "stats::median", 10), 0.1),
    target("`madn` ÷ `stats::mad`, n = 10",
           time_of("madn", "ostiv::madn", 10) / time_of("madn", "stats::mad", 10), 0.1),
    target("grouped: `robLoc` ÷ `stats::median`, 10,000 groups of 6",
           time_of("grouped", "ostiv::robLoc", 6) / time_of("grouped", "stats::median", 6), 0.2),
    target("`oqs` ÷ `std::sort`, random doubles, worst n (-O2)",
           worst("O2", "sort", "oqs/random", "std/random"), 1.1),
    target("`robLoc_f_` pass ÷ tanh loop, worst n (-O2)",
           worst("O2", "pass", "robLoc", "tanh-loc"), 1.1),
    target("`robScale_f_` pass ÷ tanh loop, worst n (-O2)",
           worst("O2", "pass", "robScale", "tanh-scale"), 1.1))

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
    md_table(targets),
    "",
    "## Time per call from R",
    "",
    "`bench::mark` on one sample of n standard normal values per n (the same",
    "sample for every function), median time per call in µs.  ostiv is installed",
    "with R's default flags.  `MASS::hubers` is given the sample median as its",
    "fixed location (computed beforehand); `matrixStats::colMedians` gets the",
    "sample as a one-column matrix.",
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
    "`vapply(groups, f, numeric(1))` over 10,000 groups of 6 values, time per",
    "whole workload.",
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
    "## Native library",
    "",
    "Google Benchmark (`bench/native`), median CPU time of 5 repetitions, per",
    "element (time per call ÷ n).  The library sources are compiled with",
    "`-O2`, R's default optimisation level, and again with `-O3 -march=native`.",
    "",
    "Sort: each call sorts a fresh unsorted copy of n doubles; random is",
    "uniform on (-1000, 1000), few-distinct draws from 8 values.  Ratio is",
    "`oqs` ÷ `std::sort`.",
    "")
for (v in names(native)) {
    flags <- if (v == "O2") "-O2" else "-O3 -march=native"
    lines <- c(lines, paste0("### Sort, `", flags, "`"), "", sort_table(v), "")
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
cat(md_table(targets), sep = "\n")

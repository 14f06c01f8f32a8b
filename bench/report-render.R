# report-render.R - BENCHMARKS.md and bench/per-call.png from the figures of
# report-targets.R (bench/report.R sources this second, with top set).

## Formatting ----------------------------------------------------------------

us <- function(s) ifelse(is.na(s), "skipped", signif3(s * 1e6))
ratio <- function(a, b) ifelse(is.na(a) | is.na(b), "–", formatC(a / b, digits = 3, format = "f"))
# Count with thousands separated: 10,000.
count <- function(x) format(x, big.mark = ",", scientific = FALSE)

## Per-call tables -----------------------------------------------------------

sections <- c("med", "madn", "robLoc", "robScale")
per_call_table <- function(section) {
    s <- r[r$section == section, ]
    funs <- unique(s$fun)
    own <- funs[1]
    ns <- sort(unique(s$n))
    d <- data.frame(n = count(ns))
    for (f in funs)
        d[[paste0("`", f, "` µs")]] <- us(vapply(ns, function(n) time_of(section, f, n), 0))
    for (f in funs[-1])
        d[[paste0("÷ `", f, "`")]] <- ratio(vapply(ns, function(n) time_of(section, own, n), 0),
                                            vapply(ns, function(n) time_of(section, f, n), 0))
    md_table(d)
}

## Native tables -------------------------------------------------------------

native_table <- function(v, group, whats, labels) {
    ns <- sort(unique(native[[v]]$n[native[[v]]$group == group]))
    d <- data.frame(n = count(ns))
    for (i in seq_along(whats)) {
        get <- function(col) vapply(ns, function(n) nat(v, group, whats[i], n, col), 0)
        d[[paste0(labels[[i]][1], " ns")]] <- signif3(get("ours"))
        d[[paste0(labels[[i]][2], " ns")]] <- signif3(get("ref"))
        d[[paste0(labels[[i]][3], " ratio")]] <- formatC(get("ratio"), digits = 3, format = "f")
    }
    md_table(d)
}
# The four input shapes of the sort, oqs against `ref` (std::sort, or the
# scan version of the same sort, which oqs must match byte for byte: the
# change of speed that its block partition makes).
shapes_table <- function(v, group, ref) {
    shapes <- c("random", "sorted", "reverse", "few-distinct")
    native_table(v, group, shapes, lapply(shapes, function(sh)
        c(paste(sh, "`oqs`"), paste(sh, ref), sh)))
}
sort_table <- function(v) shapes_table(v, "sort", "`std::sort`")
scan_table <- function(v) shapes_table(v, "scan", "scans")
# A section of each native build: its heading, and table(v) below it.
per_build <- function(title, table)
    unlist(lapply(names(native), function(v) {
        flags <- if (v == "O2") "-O2" else "-O3 -march=native"
        c(paste0("### ", title, ", `", flags, "`"), "", table(v), "")
    }))
pass_table <- function(v)
    native_table(v, "pass", c("robLoc", "robScale"),
                 list(c("`robLoc_f_`", "tanh (loc)", "robLoc"),
                      c("`robScale_f_`", "tanh (scale)", "robScale")))

## Many groups: idioms and cores -------------------------------------------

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
        "`robLoc` µs per group" = signif3(ours * 1e6),
        "`stats::median` µs per group" = signif3(peer * 1e6),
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
        groups = paste(count(shapes$groups), "of", shapes$size),
        "`robLocScale` µs per group" = signif3(ours * 1e6),
        "two `vapply` calls µs" = signif3(two * 1e6),
        "`median` idiom µs" = signif3(med * 1e6),
        "÷ two calls" = ratio(ours, two),
        "÷ `median` idiom" = ratio(ours, med),
        "scale passes a group" = formatC(as.numeric(fl$fun[at]), digits = 2, format = "f"),
        "bare native calls µs" = signif3(bare * 1e6),
        "bare calls ÷ `median` idiom" = ratio(bare, med),
        check.names = FALSE))
}
# The most 2 workers can gain on this machine (bench/groups.R, half_job).
ceiling_of <- function() {
    parallel_bound(cores_K())
}
cores_table <- function() {
    d <- groups[groups$part == "cores" & groups$fun %in% c("sequential", "multisession", "multisession, no-delay", "multicore"), ]
    # The runs with the chunks forced against the same call in one process.
    base <- sub(", one chunk per worker forced$", "", d$idiom)
    keep <- base %in% d$idiom[d$fun == "sequential"]
    d <- d[keep, ]
    base <- base[keep]
    o <- order(base != "robLocScale(y, by = g)", base, d$groups, d$idiom)
    d <- d[o, ]
    seq_s <- mapply(cores_time, base[o], "sequential", d$groups)
    md_table(data.frame(
        run = paste0("`", d$idiom, "`"), groups = count(d$groups), plan = d$fun,
        processes = d$workers, "elapsed s" = signif3(d$seconds),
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
          "took %s µs per group."), signif3(gt$seconds / gt$groups * 1e6)), 76), ""),
      "### Several cores",
      "",
      if (!any(cores$fun == "multisession")) c("Not run: future is not installed.", ""),
      strwrap(sprintf(paste(
          "Up to %s groups of 6 values, sorted by group.  `robLocScale(y, by = g)`",
          "under `plan(sequential)`, `plan(multisession, workers = 2)` (also with",
          "`options(socketOptions = \"no-delay\")` set before it, as the guide",
          "advises: \"multisession, no-delay\") and",
          "`plan(multicore, workers = 2)`, where it cuts enough groups into one",
          "chunk per worker by position and runs each as a future (fewer than",
          "40,000 groups stay in the session); and, on the most groups, as an",
          "estimator called once per group is run,",
          "`vapply(split(y, g), robLoc, 0)` in one process against the data cut",
          "into one chunk of whole groups per worker by position",
          "(`chunks_of`, the vignette's recipe; cutting took %s s), each worker",
          "splitting its chunk, through `future_lapply`.  Elapsed time, median",
          "of %d rounds; in each, every size runs under the plans one",
          "right after the other, in a fresh order (the 2 virtual cores of this",
          "shared machine change speed by up to a third from one minute to",
          "the next); starting the workers and loading ostiv in them is not timed.",
          "Every parallel result is identical to the sequential one.  The",
          "1-minute load average is this run's own processes included, on %s",
          "cores."),
          count(cores_K()),
          signif3(cut_s), cores$runs[1],
          sub(".*, ([0-9]+) cores available.*", "\\1", machine[grepl("^CPU:", machine)][1])), 76),
      "",
      cores_table(),
      "",
      if (!is.na(ceiling_of())) c(strwrap(sprintf(paste(
          "What 2 processes can gain here, whatever the code: each worker made",
          "%s groups of its own and estimated them with `robLocScale`, both at",
          "once, with nothing to transfer and nothing serial (median of %d",
          "rounds, each beside that round's runs on as many groups): the slower",
          "worker took %s s, the faster %s s, against %s s",
          "for all %s groups in one process.  No run on these 2 workers can",
          "gain more than %s."),
          count(cores_K() / 2),
          as.integer(groups_figure("cores", fun = "slower worker", groups = cores_K() / 2,
                                   column = "runs")),
          signif3(cores_time("K / 2 groups made in each worker, both at once", "slower worker", cores_K() / 2)),
          signif3(cores_time("K / 2 groups made in each worker, both at once", "faster worker", cores_K() / 2)),
          signif3(cores_time("robLocScale(y, by = g)", "sequential")),
          count(cores_K()),
          formatC(ceiling_of(), digits = 2, format = "f")), 76), ""))
}

## The plot ------------------------------------------------------------------

# Drawn by bench/per-call-plot.R from the figures it shows, which go
# beside it as bench/per-call.csv: the figure can be drawn again, and its
# text measured, without a benchmark run.
source(file.path(top, "bench", "per-call-plot.R"))
plotted <- r[!is.na(r$seconds), c("section", "fun", "n", "seconds")]
write.csv(plotted, file.path(top, "bench", "per-call.csv"), row.names = FALSE)
png(file.path(top, "bench", "per-call.png"), width = per_call_width, height = per_call_height,
    units = "in", res = 192, pointsize = per_call_pointsize)
per_call_plot(plotted, sections)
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
    "`vapply(groups, f, numeric(1))` over 10,000 groups of 6 values split",
    "beforehand, and `vapply(split(y, g), f, 0)` over 10,000 groups of 10: CPU",
    "time of the whole workload, median of 7 runs that alternate between the",
    "two functions.",
    "",
    md_table(data.frame(
        workload = rep(c("`vapply(groups, f, numeric(1))`, groups of 6",
                         "`vapply(split(y, g), f, 0)`, groups of 10"), each = 2),
        f = rep(c("`ostiv::robLoc`", "`stats::median`"), 2),
        ms = signif3(c(time_of("grouped", "ostiv::robLoc", 6), time_of("grouped", "stats::median", 6),
                  time_of("split", "ostiv::robLoc", 10), time_of("split", "stats::median", 10)) * 1e3),
        "µs per group" = signif3(c(time_of("grouped", "ostiv::robLoc", 6), time_of("grouped", "stats::median", 6),
                              time_of("split", "ostiv::robLoc", 10),
                              time_of("split", "stats::median", 10)) * 1e6 / 1e4),
        check.names = FALSE)),
    "",
    groups_section(),
    # bench/parallel-stages.R writes its section itself.
    if (file.exists(file.path(run, "parallel-stages.md"))) c(readLines(file.path(run, "parallel-stages.md")), ""),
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
lines <- c(lines, per_build("Sort", sort_table))
lines <- c(lines,
    "`oqs` against the scan version of the same sort (`tests/native/oqs_scan.h`):",
    "the same steps and the same result to the byte, with the partition",
    "scanning one value at a time instead of finding the stops of a block of",
    "64 positions at once.  Same inputs as above.",
    "")
lines <- c(lines, per_build("Sort against the scan version", scan_table))
lines <- c(lines,
    "One pass of the M-estimators (`maxit` 1, tol −1: exactly one pass) over n",
    "standard normal values, against a bare loop of n libm `tanh` calls on the",
    "arguments that pass gives to `tanh` (x/2 for location, x/(2c) for scale),",
    "computed beforehand.",
    "")
lines <- c(lines, per_build("One pass", pass_table))
writeLines(lines, file.path(top, "BENCHMARKS.md"))


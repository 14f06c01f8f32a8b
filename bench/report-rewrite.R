# report-rewrite.R - the figures that other files quote, from the same run
# (bench/report.R sources this last): the README's headline between its
# bench markers, and the vignette's copies in inst/extdata.

## README: the headline ratios between its bench markers -------------------

# a as a multiple of b: 0.18×.
x_of <- function(a, b) ifelse(is.na(a / b), "skipped:", sprintf("%.2f×", a / b))
t10 <- function(section, fun) time_of(section, fun, 10)
# The per-group idioms of bench/groups.R (part "per-group", the guide's
# table of them) against one call for all groups.
per_group_sentence <- function(groups) {
    pg <- groups[groups$part == "per-group", ]
    if (!nrow(pg)) return(character(0))
    s <- function(idiom) {
        v <- pg$seconds[pg$idiom == idiom]
        if (length(v)) v[1] else NA_real_
    }
    by <- s("robLocScale(v, by = g)")
    paste(sprintf(paste("Per group in data.table and dplyr, over %s groups of 6 (CPU time; the",
                        "guide has the table): `dt[, robLocScale(v), by = g]` %s and",
                        "`summarise(group_by(df, g1, g2), robLocScale(v))` %s the time of",
                        "`robLocScale(v, by = g)` (%s s), the one call for all groups, which",
                        "data.table runs as `dt[, robLocScale(v, by = .(g1, g2))]` at %s."),
                  format(pg$groups[1], big.mark = ",", scientific = FALSE),
                  x_of(s("dt[, robLocScale(v), by = g]"), by),
                  x_of(s("summarise(group_by(df, g1, g2), robLocScale(v))"), by),
                  formatC(by, digits = 2, format = "f"),
                  x_of(s("dt[, robLocScale(v, by = .(g1, g2))]"), by)))
}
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
    if (!is.null(groups)) c(per_group_sentence(groups), ""),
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

# d, its seconds to 4 digits, as inst/extdata/<file>, headed by what made
# it and the machine.
write_extdata <- function(d, file, made_by) {
    dir.create(file.path(top, "inst", "extdata"), showWarnings = FALSE, recursive = TRUE)
    con <- file(file.path(top, "inst", "extdata", file), "w")
    on.exit(close(con))
    writeLines(c(paste0("# Made by make bench (", made_by, "; machine:"),
                 paste("#", machine[grepl("^(Date|CPU|Load|R version)", machine)])), con)
    write.csv(transform(d, seconds = signif(seconds, 4)), con, row.names = FALSE)
}
if (!is.null(groups)) write_extdata(groups, "groups-bench.csv", "bench/groups.R)")
slurm_file <- file.path(run, "slurm.csv")
if (file.exists(slurm_file))
    write_extdata(read.csv(slurm_file), "slurm-bench.csv",
                  "bench/slurm.R) on the one-node Slurm cluster of tools/slurm-up")

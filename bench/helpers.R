# helpers.R - what the benchmark scripts share: the load of the machine
# beside each timing, and the markdown tables and number formats of the
# sections they write.  Sourced by bench/groups.R, bench/slurm.R,
# bench/parallel-stages.R and bench/report.R.

# The load average of the last minute (NA where /proc/loadavg is not to be
# had).
load1 <- function() {
    l <- tryCatch(readLines("/proc/loadavg", warn = FALSE), error = function(e) "")
    suppressWarnings(as.numeric(strsplit(l, " ")[[1]][1]))
}

# A markdown table of the data frame d, its first column left-aligned and
# the others right-aligned.
md_table <- function(d) {
    c(paste("|", paste(names(d), collapse = " | "), "|"),
      paste("|", paste(c(":---", rep("---:", ncol(d) - 1)), collapse = " | "), "|"),
      apply(d, 1, function(row) paste("|", paste(row, collapse = " | "), "|")))
}

# Numbers to three decimals (seconds of a stage: 0.012), and to three
# significant digits (times per call: 1.23, 0.0456).
decimals3 <- function(v) formatC(v, digits = 3, format = "f")
# one of three digits or more has no point after it (4384, not "4384.").
signif3 <- function(x) sub("\\.$", "", formatC(x, digits = 3, format = "fg", flag = "#"))

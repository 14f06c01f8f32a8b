# What every article of the guide sets up first: its chunks' options, the
# package, and the helpers that read the figures shipped with it and print
# them.  Each article sources this file from its setup chunk.
# R shows a character its locale cannot encode as <U+00B1>, in the text and
# in the figures alike; in the C locale (su - sets no LANG) the guide is
# rendered in a UTF-8 locale where the system has one.  Chunk options are
# read before this chunk runs: a caption writes such a character as an
# escape ("\u2212").
if (!l10n_info()[["UTF-8"]])
    for (utf8 in c("C.UTF-8", "C.utf8", "en_US.UTF-8"))
        if (nzchar(suppressWarnings(Sys.setlocale("LC_CTYPE", utf8)))) break
knitr::opts_chunk$set(collapse = TRUE, comment = "#>", fig.width = 7,
                      fig.height = 4.2, dpi = 96, out.width = "100%",
                      fig.show = "hold")
library(ostiv)
has <- function(pkg) requireNamespace(pkg, quietly = TRUE)
# Figures measured by the package's own scripts, shipped with it:
# small-samples.csv by inst/scripts/simulate.R, groups-bench.csv by make bench.
extdata <- function(file) {
    path <- system.file("extdata", file, package = "ostiv", mustWork = TRUE)
    read.csv(path, comment.char = "#", stringsAsFactors = FALSE)
}
extdata_header <- function(file)
    grep("^#", readLines(system.file("extdata", file, package = "ostiv")), value = TRUE)
f2 <- function(x) formatC(x, digits = 2, format = "f")
f3 <- function(x) formatC(x, digits = 3, format = "f")

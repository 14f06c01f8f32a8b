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
# Figures are drawn 5 inches wide and shown at their own size, 480 px at
# 96 dpi, or at the column's width where that is less: 366 px on a phone of
# 390.  Their text is then 366 / 480 of its size at the least, and text of
# fig_cex = 0.8 of 12 points (9.6 pt, 12.8 px at full size) still 9.8 px
# there: each figure sets par(cex = fig_cex) after its layout, which would
# shrink the text of three panels or more to two thirds.  make check-site
# measures the text of every figure as drawn (site/figures.R).
knitr::opts_chunk$set(collapse = TRUE, comment = "#>", fig.width = 5,
                      fig.height = 3.6, dpi = 96, fig.show = "hold")
fig_cex <- 0.8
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

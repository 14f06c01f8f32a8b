# How close robScale and robLoc come to the roots of their equations, on the
# hard samples of the tests and on 5,000 normal samples each of n = 4 and 6.
# The roots come from uniroot, without the package (tests/testthat/
# helper-roots.R).  Prints the share of samples within 10 * tol of the root
# (relative for the scale, in units of the MAD for the location) and the
# largest error.
#
#   R_LIBS=<library with ostiv> Rscript tools/roots.R
suppressPackageStartupMessages(library(ostiv))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "..", "tests", "testthat", "helper-roots.R"))

set.seed(20261216)
batches <- list(
    "hard samples of the tests" = hard_samples(20261224),
    "normal, n = 4" = lapply(1:5000, function(i) rnorm(4)),
    "normal, n = 6" = lapply(1:5000, function(i) rnorm(6)))
limit <- 10 * tol_default
for (b in names(batches)) {
    xs <- batches[[b]]
    ok <- Filter(function(x) 2 * sum(x == median(x)) < length(x), xs)
    es <- suppressWarnings(vapply(ok, function(x) abs(robScale(x) / scale_root(x) - 1), 0))
    ok <- Filter(function(x) mad(x) > 0, xs)
    el <- suppressWarnings(vapply(ok, function(x) abs(robLoc(x) - location_root(x)) / mad(x), 0))
    cat(sprintf("%-26s robScale: %5.2f%% of %d within 10 tol, %5.2f%% off by over 1%%, worst %.2g\n",
                b, 100 * mean(es <= limit), length(es), 100 * mean(es > 0.01), max(es)))
    cat(sprintf("%-26s robLoc:   %5.2f%% of %d within 10 tol, worst %.2g\n",
                "", 100 * mean(el <= limit), length(el), max(el)))
}

# How close robScale and robLoc come to the roots of their equations: on
# 20,000 normal samples of 4 to 10 values, and on the near-tie samples of the
# tests (tests/testthat/helper-roots.R).  The roots are found in 256-bit
# arithmetic with Rmpfr, without the package (helper-roots-mpfr.R).  The
# error is relative for the scale, in units of the scale (the MAD, or the
# given one) for the location.  robLoc is also run with a given scale of
# 0.05 on the normal samples.  The script prints how many estimates are
# more than tol from the root, the worst error as a multiple of tol, and the
# worst samples, for keeping as test fixtures.
#
#   R_LIBS=<library with ostiv> Rscript tools/roots.R [samples] [seed]
#
# About three minutes of CPU for the default 20,000 samples.
suppressPackageStartupMessages(library(ostiv))
if (!requireNamespace("Rmpfr", quietly = TRUE))
    stop("tools/roots.R needs Rmpfr (Debian: r-cran-rmpfr)")
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "..", "tests", "testthat", "helper-roots.R"))
source(file.path(here, "..", "tests", "testthat", "helper-roots-mpfr.R"))

args <- commandArgs(TRUE)
count <- if (length(args) >= 1) as.integer(args[1]) else 20000L
seed <- if (length(args) >= 2) as.integer(args[2]) else 20261216L
tol <- sqrt(.Machine$double.eps)

set.seed(seed)
normal <- lapply(sample(4:10, count, replace = TRUE), rnorm)
batches <- list(normal = normal, "near ties" = hard_samples(20261224))
names(batches)[1] <- sprintf("normal, n = 4..10, seed %d", seed)

show <- function(what, xs, err, worst = 3) {
    off <- which(err > tol)
    cat(sprintf("  %-18s %6d samples, %4d more than tol off, worst %.3g tol\n",
                what, length(err), length(off), max(err) / tol))
    for (j in head(off[order(err[off], decreasing = TRUE)], worst))
        cat(sprintf("    %.3g tol: x <- %s\n", err[j] / tol,
                    paste(deparse(xs[[j]], control = "digits17"), collapse = "")))
}

started <- proc.time()[["elapsed"]]
for (b in names(batches)) {
    cat(b, "\n", sep = "")
    xs <- batches[[b]]
    # robScale: where the equation has a positive root (fewer than half of
    # the values at the median)
    ok <- Filter(function(x) 2 * sum(x == median(x)) < length(x), xs)
    est <- suppressWarnings(vapply(ok, robScale, 0))
    show("robScale", ok, scale_error(est, ok))
    # robLoc: where the MAD is a positive scale
    ok <- Filter(function(x) mad(x) > 0, xs)
    est <- suppressWarnings(vapply(ok, robLoc, 0))
    show("robLoc", ok, location_error(est, ok))
    # robLoc with a given scale small against the spread, where the plain
    # iteration crawls and the equation is flat between far-apart values
    if (b == names(batches)[1]) {
        est <- suppressWarnings(vapply(xs, robLoc, 0, scale = 0.05))
        show("robLoc, scale 0.05", xs, location_error(est, xs, rep(0.05, length(xs))))
    }
}
cat(sprintf("%.0f s\n", proc.time()[["elapsed"]] - started))

# What robLoc and robScale should return below 4 values: the evidence.
#
# For n = 2, 3 (and 4, for comparison) it simulates standard normal samples,
# the same samples rounded to a grid of 0.5, and the samples with one value
# replaced by a gross error at 10, and compares
#   location: the mean, the median, and the M-estimate with the MAD as scale
#             (what robLoc would compute if it iterated there);
#   scale:    the standard deviation, the MAD, the ADM about the median, and
#             the M-estimate about the median (robScale with loc given).
# Efficiency is against the mean (location: variance) and against the
# standard deviation (scale: variance of the estimate over its squared mean,
# so that no consistency factor enters); "past the good values" is the share
# of samples with the outlier whose location estimate lies above every good
# value; "collapsed" is the share of scale estimates below 0.1, a tenth of
# the true scale.
#
#   Rscript small-n.R [samples]      (default 1e5; seed 20261216)
#
# Installed, the script is system.file("scripts", "small-n.R", package = "ostiv").
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1) as.numeric(args[1]) else 1e5

m_location <- function(x) {
    s <- madn(x)
    if (s > 0) robLoc(x, scale = s) else median(x)
}
locations <- list(mean = mean, median = median, "M (MAD scale)" = m_location)
scales <- list(sd = sd, MAD = madn, ADM = adm,
               "M (about median)" = function(x) robScale(x, loc = median(x)))
relvar <- function(s) var(s) / mean(s)^2

set.seed(20261216, kind = "Mersenne-Twister", normal.kind = "Inversion")
for (n in 2:4) {
    X <- matrix(rnorm(samples * n), n)
    data <- list(normal = X, rounded = round(2 * X) / 2,
                 "one at 10" = rbind(X[-n, , drop = FALSE], 10))
    cat(sprintf("\n== n = %d (%s samples)\n", n, format(samples, big.mark = ",")))
    L <- lapply(data, function(D) sapply(locations, function(f) apply(D, 2L, f)))
    # the largest of the n - 1 good values in each sample with the outlier
    top <- apply(X[-n, , drop = FALSE], 2L, max)
    cat("location     efficiency (normal)   bias / RMSE (one at 10)   past the good values\n")
    for (f in names(locations)) {
        est <- L[["one at 10"]][, f]
        cat(sprintf("%-14s %10.3f %15.3f / %5.3f %18.3f\n", f,
                    var(L$normal[, "mean"]) / var(L$normal[, f]),
                    mean(est), sqrt(mean(est^2)), mean(est > top)))
    }
    S <- lapply(data, function(D) sapply(scales, function(f) apply(D, 2L, f)))
    cat("scale        mean (normal)  efficiency  collapsed: normal  rounded  one at 10   mean (one at 10)\n")
    for (f in names(scales)) {
        cat(sprintf("%-16s %8.3f %10.3f %14.4f %8.4f %9.4f %14.3f\n", f,
                    mean(S$normal[, f]), relvar(S$normal[, "sd"]) / relvar(S$normal[, f]),
                    mean(S$normal[, f] < 0.1), mean(S$rounded[, f] < 0.1),
                    mean(S[["one at 10"]][, f] < 0.1), mean(S[["one at 10"]][, f])))
    }
}

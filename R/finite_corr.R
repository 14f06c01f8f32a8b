# Small-sample factors for finite.corr = TRUE.
#
# On normal samples of few values madn and robScale fall short of the
# standard deviation on average (robScale by 24% at n = 4).  The factor for
# n values is 1 over the Monte Carlo mean of the estimate on standard normal
# samples of that size (inst/scripts/finite-corr.R writes the table in
# R/finite_corr_table.R); past the table a formula in 1/n fitted to it takes
# over.  A single value has no spread to correct: its factor is 1.
# Vectorised over n.
finite_corr <- function(which, n) {
    table <- finite_corr_table[[which]]
    p <- finite_corr_fit[[which]]
    f <- 1 + p[[1L]] / n + p[[2L]] / n^2
    small <- n <= length(table) + 1L
    f[small] <- c(1, table)[n[small]]
    f
}

# The estimates s of the estimator `which` on samples of sizes n, corrected
# where finite.corr is TRUE: every estimate that takes finite.corr goes
# through here.
finite_corrected <- function(s, which, n, finite.corr)
    if (finite.corr) s * finite_corr(which, n) else s

# rows-sorted.R - sourced by interval-coverage.R and two-sample.R (from the
# installed package), not run on its own.

# The rows of X, each sorted: one order over all rows at once, by row and
# then by value.
rows_sorted <- function(X) {
    o <- order(rep(seq_len(nrow(X)), ncol(X)), X)
    matrix(X[o], nrow(X), byrow = TRUE)
}

# class-check.R - what the test for dates and times at the top of each
# estimator costs a plain double sample of 10 values.
#
#   R_LIBS=<library with ostiv> Rscript bench/class-check.R [rounds]
#
# Each estimator is timed against a copy of itself without that test (the
# same body otherwise, byte-compiled the same way, in the package's
# namespace), and against its stats peer, in alternating bench::mark runs;
# the table gives the median over the rounds of the ratios of median times.
suppressPackageStartupMessages({
    library(ostiv)
    library(bench)
})
rounds <- as.integer(commandArgs(TRUE)[1])
if (is.na(rounds)) rounds <- 7L

ns <- asNamespace("ostiv")
is_class_test <- function(e) {
    is.call(e) && identical(e[[1]], as.name("if")) &&
        any(grepl("time_classes", deparse(e[[2]]), fixed = TRUE))
}
without_test <- function(f) {
    b <- body(f)
    keep <- !vapply(as.list(b), is_class_test, TRUE)
    if (sum(!keep) != 1L) stop("no single class test found")
    g <- f
    body(g) <- as.call(as.list(b)[keep])
    compiler::cmpfun(g)
}

set.seed(20261216)
x <- rnorm(10)
peers <- list(med = quote(stats::median(x)), madn = quote(stats::mad(x)),
              adm = NULL, robLoc = quote(stats::median(x)),
              robScale = quote(stats::mad(x)))
rows <- list()
for (name in names(peers)) {
    with <- compiler::cmpfun(get(name, ns))
    without <- without_test(get(name, ns))
    stopifnot(identical(with(x), without(x)))
    exprs <- list(with = quote(with(x)), without = quote(without(x)))
    if (!is.null(peers[[name]])) exprs$peer <- peers[[name]]
    ratios <- replicate(rounds, {
        m <- bench::mark(exprs = exprs, iterations = 20000, check = FALSE,
                         filter_gc = FALSE)
        t <- as.numeric(m$median)
        c(t[1] / t[2], if (length(t) > 2) t[1] / t[3] else NA, t[1], t[2])
    })
    rows[[name]] <- data.frame(
        estimator = name,
        with_us = 1e6 * median(ratios[3, ]), without_us = 1e6 * median(ratios[4, ]),
        ratio = median(ratios[1, ]), min_ratio = min(ratios[1, ]),
        max_ratio = max(ratios[1, ]), x_peer = median(ratios[2, ]))
}
cat(sprintf("n = 10, %d rounds of 20,000 iterations each; R %s\n", rounds,
            getRversion()))
print(do.call(rbind, rows), row.names = FALSE, digits = 3)


# tied-data.R - the interval of robLoc on rounded normal data, where a
# MAD of 0 is common: coverage and median length of the rules for such a
# sample that were weighed, at n = 3 to 10, on grids of 1/4, 1/2 and 1
# standard deviation and at levels of 90, 95 and 99%.
#
#   Rscript tied-data.R [samples per cell]   (default 20000)
#
# Needs ostiv; installed, the script is
# system.file("scripts", "tied-data.R", package = "ostiv").
# Samples: n values from N(u, 1) rounded to the grid g, with u uniform on
# [0, g) (a location on a point of the grid would be covered by a
# zero-length interval by luck); the seed of each cell is
# 5000 + n + 100 g.  The rules for a sample whose MAD is 0, with h its
# resolution (the smallest gap between two of its distinct values):
#   zero       SE 0: the interval is the median itself;
#   h          the sandwich SE with h as the MAD;
#   h + h/10   the same SE plus h / 10, the package's rule (checked against
#              robLocScale(conf.level = ) on every sample);
# a sample whose values are all equal gets no interval under each, and is
# left out of the coverage (its share is the column all_equal).  Samples
# whose MAD is not 0 keep the calibrated interval under every rule.
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
R <- if (length(args) >= 1) as.numeric(args[1]) else 20000
ns <- asNamespace("ostiv")

rows <- list()
for (g in c(0.25, 0.5, 1)) for (n in 3:10) {
    set.seed(5000 + n + 100 * g, kind = "Mersenne-Twister", normal.kind = "Inversion")
    u <- runif(R, 0, g)
    x <- g * round((rep(u, each = n) + rnorm(R * n)) / g)
    m <- matrix(x, n)
    k <- rep(seq_len(R), each = n)
    med <- apply(m, 2L, median)
    d <- apply(abs(m - rep(med, each = n)), 2L, median)
    gaps <- if (n > 1L) diff(apply(m, 2L, sort)) else matrix(0, 0L, R)
    gaps[gaps == 0] <- Inf
    h <- apply(gaps, 2L, min)
    all_equal <- !is.finite(h)
    tied <- d == 0 & n >= 4L & !all_equal
    for (level in c(0.90, 0.95, 0.99)) {
        r <- suppressWarnings(robLocScale(x, by = k, conf.level = level))
        q <- ns$interval_q(n, level)
        se <- (r$upper - r$lower) / 2 / q
        # the SE of the tied samples under the three rules
        sandwich_h <- vapply(which(tied), function(i)
            ns$interval_se(m[, i], n, r$loc[i], med[i], h[i]), 0)
        rules <- list(zero = 0, h = sandwich_h, "h + h/10" = sandwich_h + h[tied] / 10)
        stopifnot(isTRUE(all.equal(se[tied], rules[["h + h/10"]], tolerance = 1e-12)))
        for (rule in names(rules)) {
            s <- se
            s[tied] <- rules[[rule]]
            ok <- !all_equal
            cover <- abs(r$loc - u) <= q * s
            rows[[length(rows) + 1L]] <- data.frame(
                grid = g, n = n, level = level, rule = rule,
                mad_zero = mean(tied), all_equal = mean(all_equal),
                coverage = mean(cover[ok]), coverage_tied = if (any(tied)) mean(cover[tied]) else NA,
                length = median(2 * q * s[ok]))
        }
    }
}
res <- do.call(rbind, rows)
options(width = 120)
print(res, row.names = FALSE, digits = 3)
cat("\nLowest coverage over the grids and n, by level and rule:\n")
print(aggregate(coverage ~ level + rule, res, min), row.names = FALSE, digits = 4)
cat("\nHighest coverage:\n")
print(aggregate(coverage ~ level + rule, res, max), row.names = FALSE, digits = 4)

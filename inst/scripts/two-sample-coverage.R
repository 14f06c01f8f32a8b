# two-sample-coverage.R - coverage of robLocTest(x, y) and of Welch's t on
# the same normal samples, for n_x and n_y from 3 to 10, at spread ratios
# sigma_x / sigma_y of 1/4, 1 and 4 and levels of 90, 95 and 99%.
#
#   Rscript two-sample-coverage.R [pairs per cell] [OUT.csv]   (default 20000)
#
# Needs ostiv; installed, the script is
# system.file("scripts", "two-sample-coverage.R", package = "ostiv").
# The samples of n values are drawn with seeds 30261218 + n (x) and
# 30261318 + n (y), which the table of inst/scripts/two-sample-table.R did
# not use; robLoc and SE come from the package's grouped path, q from its
# two-sample q for all the pairs at once, checked against robLocTest on the
# first pairs of every cell.  Prints, for each level, the worst coverage
# over the three ratios per cell, for robLoc and for Welch's t.
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
R <- if (length(args) >= 1) as.numeric(args[1]) else 20000
out_file <- if (length(args) >= 2) args[2] else NULL
ns <- asNamespace("ostiv")
SIZES <- 3:10
RATIOS <- c(1 / 4, 1, 4)
LEVELS <- c(0.90, 0.95, 0.99)

sides <- function(n, seed) {
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
    v <- rnorm(R * n)
    r <- ns$interval_estimates(v, rep(n, R), quote(two_sample_coverage))
    m <- matrix(v, n)
    list(loc = r$loc, se = r$se, values = m, mean = colMeans(m), var = apply(m, 2L, var))
}
X <- lapply(SIZES, function(n) sides(n, 30261218L + n))
Y <- lapply(SIZES, function(n) sides(n, 30261318L + n))

rows <- list()
for (i in seq_along(SIZES)) for (j in seq_along(SIZES)) for (rho in RATIOS) {
    sx <- X[[i]]
    sy <- Y[[j]]
    nx <- SIZES[i]
    ny <- SIZES[j]
    se <- cbind(rho * sx$se, sy$se)
    big <- pmax(se[, 1L], se[, 2L])
    r2 <- (se / big)^2
    w <- r2 / (r2[, 1L] + r2[, 2L])
    sd <- big * sqrt(r2[, 1L] + r2[, 2L])
    est <- rho * sx$loc - sy$loc
    shape <- ns$two_sample_shape(nx, ny, w[, 1L], w[, 2L])
    vx <- rho^2 * sx$var / nx
    vy <- sy$var / ny
    df <- (vx + vy)^2 / (vx^2 / (nx - 1) + vy^2 / (ny - 1))
    d <- rho * sx$mean - sy$mean
    for (level in LEVELS) {
        q <- ns$two_sample_q(shape, level)
        # the package's own interval, on the first pairs
        for (k in 1:3) {
            ci <- robLocTest(rho * sx$values[, k], sy$values[, k], conf.level = level)$conf.int
            stopifnot(identical(c(ci), c(est[k] - q[k] * sd[k], est[k] + q[k] * sd[k])))
        }
        h <- qt((1 + level) / 2, df) * sqrt(vx + vy)
        rows[[length(rows) + 1L]] <- data.frame(
            n_x = nx, n_y = ny, ratio = rho, level = level,
            robLoc = mean(abs(est) <= q * sd), welch = mean(abs(d) <= h),
            length_robLoc = median(2 * q * sd), length_welch = median(2 * h))
    }
}
res <- do.call(rbind, rows)
if (!is.null(out_file)) write.csv(res, out_file, row.names = FALSE)
cat(sprintf("Coverage (%%) at the normal, %s pairs per cell; simulation error at most %.2f points\n",
            format(R, big.mark = ","), 100 * sqrt(0.1 * 0.9 / R)))
for (level in LEVELS) {
    s <- res[res$level == level, ]
    for (ratio in RATIOS) {
        r <- s[s$ratio == ratio, ]
        cat(sprintf("\nlevel %.2f, sigma_x / sigma_y = %g: robLoc | Welch (rows n_x, columns n_y)\n",
                    level, ratio))
        a <- matrix(sprintf("%5.1f|%5.1f", 100 * r$robLoc, 100 * r$welch), length(SIZES),
                    byrow = TRUE, dimnames = list(SIZES, SIZES))
        print(noquote(a))
    }
    worst <- function(v, keep) {
        k <- which.max(abs(v[keep] - level))
        sprintf("%.2f%% at n = %d, %d, ratio %g", 100 * v[keep][k], s$n_x[keep][k],
                s$n_y[keep][k], s$ratio[keep][k])
    }
    big <- s$n_x >= 5 & s$n_y >= 5
    cat(sprintf("\nworst cell, both sides 5 to 10: robLoc %s; Welch %s\n", worst(s$robLoc, big),
                worst(s$welch, big)))
    cat(sprintf("worst cell, a side of 3 or 4:   robLoc %s; Welch %s\n", worst(s$robLoc, !big),
                worst(s$welch, !big)))
}

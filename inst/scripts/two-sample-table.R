# Monte Carlo of the two-sample interval of robLocTest(x, y).
#
# The interval is loc(x) - loc(y) +- q * SE, SE = sqrt(SE_x^2 + SE_y^2) from
# the one-sample standard errors, and
#   q = qt((1 + level) / 2, df) * (1 + a * 4 w (1 - w)),
# with w = SE_x^2 / SE^2 the share of the variance from x, df the
# Welch-Satterthwaite combination 1 / (w^2 / nu_x + (1 - w)^2 / nu_y) of
# the effective degrees of freedom of each sample (the nu for which
# Student's t quantile is the one-sample q of its n at the level), and a a
# correction for n_x, n_y and the level (a table over n_x and n_y in
# SIZES, linear in 1 / n between them, and past 50 values a side shrinking
# as 1 / min(n_x, n_y)).  At w = 0 or 1 q is the one-sample
# q of the sample that holds all the variance; in between, the combination
# alone covers too little (down to 84.7% at 90% with 3 values on a side),
# and a widens it where the two samples share the variance.
#
# This script
#   - works out nu from the one-sample table (R/interval_table.R) for n = 3
#     to 50 at every z of its grid;
#   - draws standard normal samples of n = 3 to 50 values (SIZES; seed
#     20261218 + n), their robLoc and SE through the package's own code,
#     and pairs the first half of the draws of n_x with the second half of
#     those of n_y;
#   - for every n_x <= n_y (a is symmetric) and each level of LEVELS
#     chooses a on a grid of step A_STEP so that the largest coverage
#     error over the spread ratios sigma_x / sigma_y of RATIOS (both ways
#     round) is least, the mean error breaking near-ties;
#   - checks the interpolation between the sizes, and the limit rule past
#     50 values, on fresh samples (seed 20261219 + n) at the sizes of CHECK.
# Writes the table as R code to OUT.
#
#   Rscript two-sample-table.R [samples per n] [OUT]   (default 4e5, two_sample_table.R)
#
# Run with the package installed (R_LIBS pointing at its library); installed,
# the script is system.file("scripts", "two-sample-table.R", package = "ostiv").
# The package's table is R/two_sample_table.R in its sources, made from
# their top folder by
#   Rscript inst/scripts/two-sample-table.R 4e5 R/two_sample_table.R
# (about 2 minutes of one core, and 1.5 GB of memory).
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1) as.numeric(args[1]) else 4e5
out_file <- if (length(args) >= 2) args[2] else "two_sample_table.R"
SIZES <- c(3:10, 12L, 15L, 20L, 30L, 50L)
LEVELS <- c(0.5, 0.8, 0.9, 0.95, 0.99, 0.999)
RATIOS <- c(1, 2, 4, 8)
A_STEP <- 0.0025
# a widens q, never narrows it: the combination alone covers too little at
# every size (a below 0, where the errors at a ratio far from 1 hardly
# depend on a, would be chosen by the simulation's noise).
A_GRID <- seq(0, 1, by = A_STEP)
CHECK <- list(c(3, 25), c(5, 40), c(4, 100), c(11, 11), c(12, 18), c(60, 60), c(100, 200))
CHECK_SAMPLES <- min(samples, 2e5)
chunk <- 1e5

# The effective degrees of freedom: nu with qt(pnorm(z), nu) = q for each n
# of the one-sample table and each z > 0 of its grid; at z = 0 (q = 0) the
# value of the next z.  A q at or below z (the normal's) is an nu of 1e6.
tab <- ostiv:::interval_table
nu <- matrix(NA_real_, length(tab$z), ncol(tab$q))
for (j in seq_len(ncol(tab$q))) for (i in seq_along(tab$z)[-1L]) {
    q <- tab$q[i, j]
    p <- pnorm(tab$z[i])
    nu[i, j] <- if (q <= tab$z[i]) 1e6
                else exp(uniroot(function(l) qt(p, exp(l)) - q, c(-10, log(1e6)),
                                 tol = 1e-12)$root)
}
nu[1L, ] <- nu[2L, ]
nu[nu > 1e6] <- 1e6

# robLoc and SE of `samples` normal samples of n values.
draws <- function(n, N, seed) {
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
    loc <- se <- numeric()
    done <- 0
    while (done < N) {
        m <- min(chunk, N - done)
        r <- ostiv:::interval_estimates(rnorm(m * n), rep(n, m), quote(two_sample_table))
        loc <- c(loc, r$loc)
        se <- c(se, r$se)
        done <- done + m
    }
    list(loc = loc, se = se)
}
D <- lapply(SIZES, function(n) draws(n, samples, 20261218L + n))
names(D) <- SIZES
half <- function(v, k) {
    m <- length(v) %/% 2
    if (k == 1L) v[seq_len(m)] else v[m + seq_len(m)]
}

# nu of n values at z, interpolated as the package does (R/two_sample_q.R);
# past 50 values nu grows as n, as the one-sample q's excess over z
# shrinks as 1 / n.
nu_at <- function(n, z) {
    k <- length(tab$z)
    i <- min(floor(z / tab$z[2L]), k - 2) + 1
    w <- (z - tab$z[i]) / tab$z[2L]
    j <- min(n, 50L) - 2L
    v <- (1 - w) * nu[i, j] + w * nu[i + 1L, j]
    if (n > 50L) v * n / 50 else v
}

# qt(p, df) for many df, interpolated in log df on a fine grid (qt on
# millions of values would take most of the run).
qt_fast <- function(p, df) {
    if (length(df) <= 4000L) return(qt(p, df))
    g <- seq(log(min(df)) - 1e-9, log(max(df)) + 1e-9, length.out = 4000L)
    stats::approx(g, qt(p, exp(g)), log(df))$y
}

# For the pairs of (n_x, n_y) at spread ratio rho = sigma_x / sigma_y: the
# studentised difference |t|, the pilot q (a = 0) and h = 4 w (1 - w).
pairs_at <- function(nx, ny, rho, level, dx = D[[as.character(nx)]], dy = D[[as.character(ny)]]) {
    lx <- half(dx$loc, 1L); sx <- half(dx$se, 1L)
    ly <- half(dy$loc, 2L); sy <- half(dy$se, 2L)
    vx <- (rho * sx)^2
    vy <- sy^2
    w <- vx / (vx + vy)
    z <- qnorm((1 + level) / 2)
    df <- 1 / (w^2 / nu_at(nx, z) + (1 - w)^2 / nu_at(ny, z))
    list(t = abs(rho * lx - ly) / sqrt(vx + vy), q = qt_fast((1 + level) / 2, df),
         h = 4 * w * (1 - w))
}

# The coverage at every a of A_GRID: a pair is covered where
# t <= q (1 + a h), that is where a >= (t / q - 1) / h.
coverage_by_a <- function(p) {
    need <- ifelse(p$t <= p$q, -Inf, (p$t / p$q - 1) / p$h)
    cnt <- tabulate(findInterval(need, A_GRID, left.open = TRUE) + 1L, length(A_GRID) + 1L)
    cumsum(cnt)[seq_along(A_GRID)] / length(need)
}

ratios <- sort(unique(c(RATIOS, 1 / RATIOS)))
a <- array(NA_real_, c(length(SIZES), length(SIZES), length(LEVELS)))
fit <- NULL
for (l in seq_along(LEVELS)) for (i in seq_along(SIZES)) for (j in i:length(SIZES)) {
    nx <- SIZES[i]
    ny <- SIZES[j]
    cov <- vapply(ratios, function(rho) coverage_by_a(pairs_at(nx, ny, rho, LEVELS[l])),
                  numeric(length(A_GRID)))
    # The largest error over the ratios; among the a within 0.01 points of
    # the least of it (where the largest error is at a ratio so far from 1 that
    # a hardly matters, or at the simulation's grain), the least mean error.
    # A sum of the two would buy a smaller mean error at the ratios far from
    # 1 with more excess at equal spreads: up to 1.1 points at 90% on fresh
    # samples.
    err <- apply(abs(cov - LEVELS[l]), 1L, max)
    mean_err <- colMeans(abs(t(cov) - LEVELS[l]))
    near <- which(err <= min(err) + 1e-4)
    k <- near[which.min(mean_err[near])]
    a[i, j, l] <- a[j, i, l] <- A_GRID[k]
    fit <- rbind(fit, data.frame(level = LEVELS[l], n_x = nx, n_y = ny, a = A_GRID[k],
                                 worst = err[k], pilot = err[which(A_GRID == 0)]))
    message(sprintf("level %.3f  n = %2d, %2d  a = %.3f  worst error %.4f (a = 0: %.4f)",
                    LEVELS[l], nx, ny, A_GRID[k], err[k], err[which(A_GRID == 0)]))
}

# a between and past the sizes, as the package works it out
# (R/two_sample_q.R): linear in 1 / n between the sizes of the table in each
# of n_x and n_y, and past the last size times last / min(n_x, n_y) where
# both exceed it.
a_at <- function(nx, ny, l) {
    last <- SIZES[length(SIZES)]
    at <- function(n) {
        n <- min(n, last)
        i <- findInterval(n, SIZES)
        if (SIZES[i] == n) return(c(i, i, 1))
        c(i, i + 1L, (1 / n - 1 / SIZES[i + 1L]) / (1 / SIZES[i] - 1 / SIZES[i + 1L]))
    }
    bx <- at(nx)
    by <- at(ny)
    v <- bx[3] * (by[3] * a[bx[1], by[1], l] + (1 - by[3]) * a[bx[1], by[2], l]) +
         (1 - bx[3]) * (by[3] * a[bx[2], by[1], l] + (1 - by[3]) * a[bx[2], by[2], l])
    if (min(nx, ny) > last) v * last / min(nx, ny) else v
}
big <- unique(unlist(CHECK))
DB <- lapply(big, function(n) draws(n, CHECK_SAMPLES, 20261219L + n))
names(DB) <- big
checks <- do.call(rbind, lapply(CHECK, function(s) do.call(rbind, lapply(c(0.25, 1, 4), function(rho)
    do.call(rbind, lapply(match(c(0.9, 0.95, 0.99), LEVELS), function(l) {
        p <- pairs_at(s[1], s[2], rho, LEVELS[l], DB[[as.character(s[1])]], DB[[as.character(s[2])]])
        cov <- mean(p$t <= p$q * (1 + a_at(s[1], s[2], l) * p$h))
        data.frame(n_x = s[1], n_y = s[2], ratio = rho, level = LEVELS[l], coverage = cov,
                   se = sqrt(cov * (1 - cov) / length(p$t)))
    }))))))

fmt <- function(v) paste(formatC(v, digits = 10, format = "g"), collapse = ", ")
out <- c(
    "# Written by inst/scripts/two-sample-table.R: do not edit by hand.",
    "# nu: the effective degrees of freedom of n = 3..50 values at the z of",
    "# interval_table (qt(pnorm(z), nu) = the one-sample q).  a: the correction",
    sprintf("# of the two-sample q for n_x, n_y in sizes = %s,", paste(SIZES, collapse = ", ")),
    sprintf("# at the levels %s", paste(LEVELS, collapse = ", ")),
    sprintf("# (z = qnorm((1 + level) / 2)), from %s standard normal samples per n",
            format(samples, scientific = FALSE, big.mark = ",")),
    sprintf("# (seed 20261218 + n) paired at spread ratios %s and their inverses;",
            paste(RATIOS, collapse = ", ")),
    sprintf("# the largest coverage error over the ratios is %.2g with both sides from 5",
            max(fit$worst[fit$n_x >= 5 & fit$level %in% c(0.9, 0.95, 0.99)])),
    sprintf("# and %.2g with a side of 3 or 4, at 90, 95 and 99%%.  Between and past the sizes, at",
            max(fit$worst[fit$n_x < 5 & fit$level %in% c(0.9, 0.95, 0.99)])),
    sprintf("# %s: within %.2g of the level (simulation error %.2g).",
            paste(vapply(CHECK, paste, "", collapse = "/"), collapse = ", "),
            max(abs(checks$coverage - checks$level)), max(checks$se)),
    "",
    "two_sample_table <- list(",
    sprintf("    sizes = c(%s),", paste0(SIZES, "L", collapse = ", ")),
    paste0("    nu = matrix(c(\n        ", paste(apply(nu, 2L, fmt), collapse = ",\n        "),
           sprintf("), %dL),", length(tab$z))),
    sprintf("    z = c(%s),", fmt(qnorm((1 + LEVELS) / 2))),
    paste0("    a = array(c(\n        ",
           paste(apply(a, 3L, fmt), collapse = ",\n        "),
           sprintf("), c(%dL, %dL, %dL)))", length(SIZES), length(SIZES), length(LEVELS))))
writeLines(out, out_file)
message("wrote ", out_file)

options(width = 120)
cat("\nThe fit: a, and the largest coverage error over the ratios with it and without (a = 0)\n")
print(fit, row.names = FALSE, digits = 4)
cat("\nThe limit past 10 values a side, on fresh samples:\n")
print(checks, row.names = FALSE, digits = 4)

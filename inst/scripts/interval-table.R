# Monte Carlo of the studentised robLoc behind robLocTest and
# robLocScale(conf.level = ).
#
# For each n from 3 to N_TABLE it draws standard normal samples of n values
# and works out T = robLoc / SE, SE the standard error of the interval
# (R/interval.R: the sandwich from 4 values on, ADM / sqrt(n) at 3), with
# the package's own code, so that the table holds exactly the statistic that
# the functions compute.  T is symmetric about 0; the table holds the
# quantiles of |T| at the two-sided levels 2 * pnorm(z) - 1 for a grid of z
# from 0 to Z_MAX (a level of 0.9999), by steps of Z_STEP, dense where the
# levels are high.  It also reports:
#   - the choice of SE: the same T with robScale / sqrt(n) in place of the
#     sandwich, and the median length of the two intervals calibrated
#     alike, at 90, 95 and 99%, on 1e5 samples (at most) for some n;
#   - the error of interpolating linearly in z: the coverage, on the same
#     samples, of q interpolated half-way between the grid's points;
#   - the limit past N_TABLE, q = z + (q[N_TABLE] - z) * N_TABLE / n, against
#     the coverage on fresh samples at n = N_CHECK.
# Writes the table as R code to OUT.
#
#   Rscript interval-table.R [samples per n] [OUT]   (default 1e6, interval_table.R)
#
# Run with the package installed (R_LIBS pointing at its library); installed,
# the script is system.file("scripts", "interval-table.R", package = "ostiv").
# The package's table is R/interval_table.R in its sources, made from their
# top folder by
#   Rscript inst/scripts/interval-table.R 1e6 R/interval_table.R
# (about 25 minutes of one core).  Each n has its own seed, 20261217 + n.
# The results of each n are kept in the folder OUT.parts as they come, and a
# run that finds them there takes them up, so that a run stopped part-way
# resumes where it stopped; the folder is removed once OUT is written.
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1) as.numeric(args[1]) else 1e6
out_file <- if (length(args) >= 2) args[2] else "interval_table.R"
N_TABLE <- 50L
N_CHECK <- c(60L, 100L, 200L)
Z_STEP <- 0.025
Z_MAX <- 3.9
chunk <- 1e5
z <- seq(0, Z_MAX, by = Z_STEP)
levels <- c(0.90, 0.95, 0.99)

# T for m normal samples of n values, through the package's own code
# (the internal interval_estimates of R/interval.R, robLoc and SE without
# the scale), so that T is the statistic robLocTest computes.
studentised <- function(n, m) {
    r <- ostiv:::interval_estimates(rnorm(m * n), rep(n, m), quote(interval_table))
    r$loc / r$se
}

simulate <- function(n, N) {
    set.seed(20261217L + n, kind = "Mersenne-Twister", normal.kind = "Inversion")
    parts <- list()
    done <- 0
    while (done < N) {
        m <- min(chunk, N - done)
        parts[[length(parts) + 1L]] <- studentised(n, m)
        done <- done + m
    }
    unlist(parts)
}

# The choice of SE, on N_CHOICE samples per n: T with the sandwich and with
# robScale / sqrt(n), from the blocks of robLocScale (R/blocks.R), which give
# both.
N_CHOICE <- min(1e5, samples)
settings <- list(maxit = 80L, tol = sqrt(.Machine$double.eps), finite.corr = FALSE,
            certify = FALSE, interval = TRUE)
se_choice <- function(n) {
    set.seed(20261217L + n, kind = "Mersenne-Twister", normal.kind = "Inversion")
    r <- ostiv:::block_estimates(rnorm(N_CHOICE * n), rep(n, N_CHOICE), settings, quote(se_choice))
    se <- cbind(sandwich = r$se, robScale = r$scale / sqrt(n))
    a <- abs(r$loc / se)
    do.call(rbind, lapply(levels, function(lv) {
        q <- apply(a, 2L, quantile, lv, names = FALSE)
        w <- 2 * q * apply(se, 2L, median)
        data.frame(n = n, level = lv, q_sandwich = q[[1L]], q_robScale = q[[2L]],
                   width_sandwich = w[[1L]], width_robScale = w[[2L]])
    }))
}

t0 <- proc.time()[["elapsed"]]
q <- matrix(NA_real_, length(z), N_TABLE - 2L)
interp <- numeric(N_TABLE - 2L)
parts <- paste0(out_file, ".parts")
dir.create(parts, showWarnings = FALSE)
for (n in 3:N_TABLE) {
    part <- file.path(parts, sprintf("n%02d-%s.rds", n, format(samples, scientific = FALSE)))
    if (file.exists(part)) {
        p <- readRDS(part)
        q[, n - 2L] <- p$q
        interp[n - 2L] <- p$interp
        next
    }
    a <- abs(simulate(n, samples))
    q[, n - 2L] <- c(0, quantile(a, 2 * pnorm(z[-1L]) - 1, names = FALSE))
    # Half-way between the grid's points: the coverage of the interpolated
    # quantile against its level.
    zm <- z[-1L] - Z_STEP / 2
    qm <- approx(z, q[, n - 2L], zm)$y
    cover <- findInterval(qm, sort(a)) / length(a)
    interp[n - 2L] <- max(abs(cover - (2 * pnorm(zm) - 1)))
    saveRDS(list(q = q[, n - 2L], interp = interp[n - 2L]), part)
    message(sprintf("n = %2d  q(95%%) = %.4f  (%.0f s)", n,
                    approx(z, q[, n - 2L], qnorm(0.975))$y, proc.time()[["elapsed"]] - t0))
}
choice <- do.call(rbind, lapply(c(3:10, 15L, 20L, 30L, 50L), se_choice))
choice$ratio <- choice$width_sandwich / choice$width_robScale

# The limit past the table, on fresh samples.
checks <- do.call(rbind, lapply(N_CHECK, function(n) {
    a <- abs(simulate(n, samples / 5))
    do.call(rbind, lapply(levels, function(lv) {
        zl <- qnorm((1 + lv) / 2)
        ql <- zl + (approx(z, q[, N_TABLE - 2L], zl)$y - zl) * N_TABLE / n
        cov <- mean(a <= ql)
        data.frame(n = n, level = lv, q = ql, coverage = cov,
                   se = sqrt(cov * (1 - cov) / length(a)))
    }))
}))

# The Monte Carlo error of the coverage that a quantile of the table gives:
# that of a binomial proportion at its level.
mc_error <- sqrt(0.05 * 0.95 / samples)
fmt <- function(v) paste(formatC(v, digits = 10, format = "g"), collapse = ", ")
out <- c(
    "# Written by inst/scripts/interval-table.R: do not edit by hand.",
    sprintf("# The quantiles of |robLoc / SE| on %s standard normal samples per n,",
            format(samples, scientific = FALSE, big.mark = ",")),
    sprintf("# n = 3..%d (seed 20261217 + n), at the levels 2 * pnorm(z) - 1, z = 0 to %g", N_TABLE, Z_MAX),
    sprintf("# by %g.  The simulation error of the coverage at 95%% is %.2g; the", Z_STEP, mc_error),
    sprintf("# interpolation in z misses the level by %.2g at most half-way between", max(interp)),
    sprintf("# the points.  Past n = %d, q = z + (q[%d] - z) * %d / n covers, at n = %s", N_TABLE, N_TABLE,
            N_TABLE, paste(N_CHECK, collapse = ", ")),
    sprintf("# and 90, 95, 99%%, within %.2g of the level (simulation error %.2g).",
            max(abs(checks$coverage - checks$level)), max(checks$se)),
    "",
    "interval_table <- list(",
    sprintf("    n = 3:%dL,", N_TABLE),
    sprintf("    z = seq(0, %g, by = %g),", Z_MAX, Z_STEP),
    paste0("    q = matrix(c(\n        ",
           paste(apply(q, 2L, fmt), collapse = ",\n        "),
           sprintf("), %dL))", length(z))))
writeLines(out, out_file)
unlink(parts, recursive = TRUE)
message("wrote ", out_file)

options(width = 120)
cat("\nChoice of SE: median lengths of the calibrated intervals (sigma = 1)\n")
print(choice, row.names = FALSE, digits = 4)
cat("\nLargest coverage error of interpolating in z, by n:\n")
print(setNames(signif(interp, 2), 3:N_TABLE))
cat("\nThe limit past the table, on fresh samples:\n")
print(checks, row.names = FALSE, digits = 4)

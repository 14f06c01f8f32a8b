# Monte Carlo of the small-sample factors behind finite.corr = TRUE.
#
# For each n the factor is 1 / mean(estimate) over standard normal samples of
# n values.  Up to n = N_TABLE each n has its own factor; past it the formula
# 1 + a / n + b / n^2, fitted by weighted least squares to the factors from
# N_FIT on, takes over, and is checked at larger n against fresh
# simulations.  Writes the table as R code to OUT and prints the simulation
# errors.
#
#   Rscript finite-corr.R [samples per n] [OUT]    (default 1e6, finite_corr_table.R)
#
# Run with the package installed (R_LIBS pointing at its library); installed,
# the script is system.file("scripts", "finite-corr.R", package = "ostiv").
# The package's own table is R/finite_corr_table.R in its sources, made from
# their top folder by
#   Rscript inst/scripts/finite-corr.R 1e6 R/finite_corr_table.R
suppressPackageStartupMessages(library(ostiv))
args <- commandArgs(trailingOnly = TRUE)
samples <- if (length(args) >= 1) as.numeric(args[1]) else 1e6
out_file <- if (length(args) >= 2) args[2] else "finite_corr_table.R"
N_TABLE <- 30L
N_FIT <- 10L
N_CHECK <- c(40L, 60L, 100L, 200L)
chunk <- 1e5

simulate <- function(n, seed) {
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
    sums <- c(madn = 0, robScale = 0)
    squares <- sums
    done <- 0
    while (done < samples) {
        m <- min(chunk, samples - done)
        X <- matrix(rnorm(m * n), n)
        for (f in names(sums)) {
            est <- if (f == "madn") apply(X, 2L, madn) else apply(X, 2L, robScale)
            sums[f] <- sums[f] + sum(est)
            squares[f] <- squares[f] + sum(est^2)
        }
        done <- done + m
    }
    mean <- sums / samples
    se <- sqrt((squares / samples - mean^2) / samples)
    data.frame(n = n, estimator = names(sums), mean = mean, se = se)
}

t0 <- proc.time()[["elapsed"]]
runs <- do.call(rbind, lapply(2:N_TABLE, function(n) {
    r <- simulate(n, 20261216 + n)
    message(sprintf("n = %3d  madn %.5f  robScale %.5f  (%.0f s)", n, r$mean[1], r$mean[2],
                    proc.time()[["elapsed"]] - t0))
    r
}))
runs$factor <- 1 / runs$mean
# The relative simulation error of a factor equals that of the mean.
runs$rel_se <- runs$se / runs$mean

fit <- list()
for (f in c("madn", "robScale")) {
    d <- runs[runs$estimator == f & runs$n >= N_FIT, ]
    # factor - 1 = a / n + b / n^2, weighted by the simulation error.
    m <- lm(I(factor - 1) ~ 0 + I(1 / n) + I(1 / n^2), data = d, weights = 1 / rel_se^2)
    fit[[f]] <- unname(coef(m))
}
formula_factor <- function(f, n) 1 + fit[[f]][1] / n + fit[[f]][2] / n^2

checks <- do.call(rbind, lapply(N_CHECK, function(n) simulate(n, 20261216 + n)))
checks$formula <- mapply(formula_factor, checks$estimator, checks$n)
checks$corrected_mean <- checks$mean * checks$formula
checks$rel_se <- checks$se / checks$mean

tab <- function(f) runs$factor[runs$estimator == f]
fmt <- function(v) paste(formatC(v, digits = 17, format = "g"), collapse = ",\n        ")
out <- c(
    "# Written by inst/scripts/finite-corr.R: do not edit by hand.",
    sprintf("# %s standard normal samples per n, n = 2..%d (seed 20261216 + n); the",
            format(samples, scientific = FALSE, big.mark = ","), N_TABLE),
    sprintf("# largest relative simulation error of a factor is %.2g (madn) and %.2g",
            max(runs$rel_se[runs$estimator == "madn"]),
            max(runs$rel_se[runs$estimator == "robScale"])),
    sprintf("# (robScale).  Past n = %d: 1 + a / n + b / n^2, fitted from n = %d on; at",
            N_TABLE, N_FIT),
    sprintf("# n = %s its corrected means are within %.2g of 1.",
            paste(N_CHECK, collapse = ", "), max(abs(checks$corrected_mean - 1))),
    "",
    "finite_corr_table <- list(",
    paste0("    madn = c(", fmt(tab("madn")), "),"),
    paste0("    robScale = c(", fmt(tab("robScale")), "))"),
    "",
    "finite_corr_fit <- list(",
    paste0("    madn = c(", fmt(fit$madn), "),"),
    paste0("    robScale = c(", fmt(fit$robScale), "))"))
writeLines(out, out_file)
message("wrote ", out_file)

cat("\nFactors and their relative simulation errors:\n")
print(runs[, c("n", "estimator", "mean", "factor", "rel_se")], row.names = FALSE, digits = 5)
cat("\nFormula past the table: a, b =\n")
print(fit)
cat("\nChecks of the formula on fresh samples:\n")
print(checks[, c("n", "estimator", "mean", "formula", "corrected_mean", "rel_se")], row.names = FALSE, digits = 5)

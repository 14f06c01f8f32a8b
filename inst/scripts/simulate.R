# simulate.R - bias, efficiency and RMSE of estimators of location and scale
# on samples of 3 to 10 values, at the normal and under contamination by
# outliers of several sizes, at several rates.
#
#   Rscript simulate.R OUT.csv [REPLICATES] [CORES]
#
# Needs ostiv and robustbase.  From an installed package the script is
# system.file("scripts", "simulate.R", package = "ostiv"); `make simulate`
# runs it from the sources and writes inst/extdata/small-samples.csv.
#
# For each n it draws REPLICATES samples (default 5e4) of n values from
# N(0, 1), and for each contamination rate p and outlier shift s it turns
# each value into an outlier, z + s (so from N(s, 1)), with probability p
# (so the number of outliers in a sample is binomial).  Rate 0 is the normal
# model itself.  Every rate and shift uses the same normal values and the
# same uniform draws deciding which values are outliers (common random
# numbers): the outliers at rate 1% are among those at 2%, and so on, so
# comparisons across the grid are not blurred by fresh noise.  A sample that
# draws no outlier equals its normal sample, and its estimates are taken
# from there instead of being computed again; this is what keeps the grid
# within minutes.  The targets are the centre 0 and the scale 1 of the good
# part.
#
# Each n has its own L'Ecuyer-CMRG stream, taken in a fixed order from one
# seed, so the results do not depend on CORES (default 2; the sizes run in
# forked processes).  Written to OUT.csv, one row per rate, shift, n and
# estimator (shift is NA at rate 0), after a few '#' lines saying how it
# was made (read it with read.csv(comment.char = "#")):
#   bias      mean(T) - target, and bias_se, its Monte Carlo standard error
#             sd(T) / sqrt(R);
#   rmse      sqrt(mean((T - target)^2)), and rmse_se by the delta method;
#   drmse_se  the standard error of rmse minus the rmse of this package's
#             estimator of the same kind (robLoc, robScale) on the same
#             samples, by the delta method: where two estimators are
#             compared on the same samples their difference is known far
#             better than either RMSE alone;
#   eff       efficiency relative to the mean (location) or to sd (scale) on
#             the same samples: var(mean) / var(T) for location, and for
#             scale the ratio of standardised variances var(T) / mean(T)^2,
#             so a constant factor leaves it unchanged; eff_se from 50
#             batches of R / 50 samples (the standard deviation of the batch
#             ratios / sqrt(50)).
suppressPackageStartupMessages({
    library(ostiv)
    library(robustbase)
    library(parallel)
})

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "small-samples.csv"
R <- if (length(args) >= 2) as.integer(args[2]) else 50000L
cores <- if (length(args) >= 3) as.integer(args[3]) else 2L
seed <- 20261216L
batches <- 50L
stopifnot(R %% batches == 0L)

ns <- 3:10
rates <- c(0.01, 0.02, 0.05, 0.10, 0.20)
shifts <- c(3, 5, 10)
ours <- c(location = "robLoc", scale = "robScale")

# Estimators on the rows of a matrix of samples.  The mean and sd are
# computed for all rows at once (they only serve as references); the rest
# are called once per sample, as a user would call them.  A finite-sample
# factor is a constant for each n, so the finite.corr variants are the
# plain estimates times that constant.
has_finite_corr <- "finite.corr" %in% names(formals(robScale))
by_row <- function(f) function(x) apply(x, 1, f)
factor_of <- function(f, n) {
    x0 <- seq_len(n)
    f(x0, finite.corr = TRUE) / f(x0)
}
location <- list(
    "mean" = rowMeans,
    "med" = by_row(med),
    "robLoc" = by_row(robLoc),
    "huberM" = by_row(function(x) huberM(x)$mu))
scale <- list(
    "sd" = function(x) sqrt(rowSums((x - rowMeans(x))^2) / (ncol(x) - 1)),
    "madn" = by_row(madn),
    "robScale" = by_row(robScale),
    "Qn" = by_row(Qn),                # with robustbase's finite-sample factor
    "scaleTau2" = by_row(scaleTau2))  # consistent at the normal as n grows
estimate <- function(x) {
    est <- c(lapply(location, function(f) f(x)), lapply(scale, function(f) f(x)))
    if (has_finite_corr) {
        est[["madn, finite.corr"]] <- est[["madn"]] * factor_of(madn, ncol(x))
        est[["robScale, finite.corr"]] <- est[["robScale"]] * factor_of(robScale, ncol(x))
    }
    est
}
scale_names <- c("sd", "madn", "robScale",
                 if (has_finite_corr) c("madn, finite.corr", "robScale, finite.corr"),
                 "Qn", "scaleTau2")
kinds <- list(location = names(location), scale = scale_names)

RNGkind("L'Ecuyer-CMRG")
set.seed(seed)
streams <- vector("list", length(ns))
s <- .Random.seed
for (i in seq_along(ns)) {
    s <- nextRNGStream(s)
    streams[[i]] <- s
}

# One row per estimator of a kind; est holds the estimates on the same
# samples, est[[1]] the reference of the efficiency.
summarise_kind <- function(est, target, kind) {
    sv <- function(v) if (kind == "location") var(v) else var(v) / mean(v)^2
    batch <- rep(seq_len(batches), each = R / batches)
    e_ours <- est[[ours[[kind]]]] - target
    m_ours <- mean(e_ours^2)
    rows <- lapply(names(est), function(f) {
        t <- est[[f]]
        err <- t - target
        mse <- mean(err^2)
        rmse <- sqrt(mse)
        # rmse - rmse_ours = g(mse, mse_ours): its gradient, applied to the
        # covariance of the squared errors on the same samples.
        d <- err^2 / (2 * rmse) - e_ours^2 / (2 * sqrt(m_ours))
        eff_b <- vapply(split(seq_along(t), batch), function(k)
            sv(est[[1]][k]) / sv(t[k]), 0)
        data.frame(kind = kind, estimator = f,
                   bias = mean(t) - target, bias_se = sd(t) / sqrt(R),
                   rmse = rmse, rmse_se = sd(err^2) / sqrt(R) / (2 * rmse),
                   drmse_se = sd(d) / sqrt(R),
                   eff = sv(est[[1]]) / sv(t), eff_se = sd(eff_b) / sqrt(batches))
    })
    do.call(rbind, rows)
}
summarise_cell <- function(est, rate, shift, n) {
    d <- rbind(summarise_kind(est[kinds$location], 0, "location"),
               summarise_kind(est[kinds$scale], 1, "scale"))
    cbind(rate = rate, shift = shift, n = n, d)
}

run_n <- function(i) {
    n <- ns[i]
    t0 <- proc.time()[["elapsed"]]
    assign(".Random.seed", streams[[i]], envir = globalenv())
    z <- matrix(rnorm(R * n), nrow = R, ncol = n)
    u <- matrix(runif(R * n), nrow = R, ncol = n)
    clean <- estimate(z)
    res <- list(summarise_cell(clean, 0, NA_real_, n))
    for (p in rates) {
        outlier <- u < p
        hit <- rowSums(outlier) > 0
        for (s in shifts) {
            x <- z[hit, , drop = FALSE] + s * outlier[hit, , drop = FALSE]
            est <- clean
            if (any(hit)) {
                new <- estimate(x)
                for (f in names(est)) est[[f]][hit] <- new[[f]]
            }
            res[[length(res) + 1L]] <- summarise_cell(est, p, s, n)
        }
    }
    message(sprintf("n = %d: %.0f s", n, proc.time()[["elapsed"]] - t0))
    do.call(rbind, res)
}

started <- Sys.time()
# The largest samples first, so the two cores finish together.
res <- mclapply(rev(seq_along(ns)), run_n, mc.cores = cores, mc.preschedule = FALSE)
bad <- vapply(res, inherits, logical(1), "try-error")
if (any(bad)) stop("sizes failed: ", paste(unlist(res[bad]), collapse = "\n"))
res <- do.call(rbind, res)
res <- res[order(match(res$kind, names(kinds)), res$rate, res$shift, res$n,
                 match(res$estimator, unlist(kinds))), ]
num <- c("bias", "bias_se", "rmse", "rmse_se", "drmse_se", "eff", "eff_se")
res[num] <- lapply(res[num], signif, digits = 5)

header <- c(
    "# Made by simulate.R (system.file(\"scripts\", package = \"ostiv\")): bias, efficiency and RMSE on samples of 3 to 10 values.",
    sprintf("# %d samples per n, shared by every rate and shift; seed %d (L'Ecuyer-CMRG, one stream per n).",
            R, seed),
    sprintf("# Each value N(0, 1), or w.p. rate N(shift, 1); rates %s; shifts %s sd.",
            paste(c(0, rates), collapse = ", "), paste(shifts, collapse = ", ")),
    sprintf("# ostiv %s, robustbase %s, %s.", packageVersion("ostiv"),
            packageVersion("robustbase"), R.version.string),
    sprintf("# Run %s, %.0f s on %d cores.", format(started, "%Y-%m-%d %H:%M UTC", tz = "UTC"),
            as.numeric(difftime(Sys.time(), started, units = "secs")), cores))
con <- file(out, "w")
writeLines(header, con)
write.csv(res, con, row.names = FALSE)
close(con)
message("wrote ", out)

# simulate.R - bias, efficiency and RMSE of estimators of location and scale
# on samples of 3 to 10 values, at the normal and under contamination.
#
#   R_LIBS=LIB Rscript tools/simulate.R OUT.csv [REPLICATES] [CORES]
#
# Loads ostiv from the library path (R_LIBS) and robustbase.  For each n and
# model it draws REPLICATES samples (default 1e5):
#   normal        n values from N(0, 1);
#   contaminated  each value from N(0, 1) with probability 0.9, from N(10, 1)
#                 otherwise (so the number of outliers is binomial).
# The targets are the centre 0 and the scale 1 of the N(0, 1) part.
#
# Each (model, n) cell has its own L'Ecuyer-CMRG stream, taken in a fixed
# order from one seed, so the results do not depend on CORES (default 2;
# cells run in forked processes).  Written to OUT.csv, one row per model, n
# and estimator, after a few '#' lines saying how it was made (read it with
# read.csv(comment.char = "#")):
#   bias   mean(T) - target, and bias_se, its Monte Carlo standard error
#          sd(T) / sqrt(R);
#   rmse   sqrt(mean((T - target)^2)), and rmse_se by the delta method;
#   eff    efficiency relative to the mean (location) or to sd (scale) on the
#          same samples: var(mean) / var(T) for location, and for scale the
#          ratio of standardised variances var(T) / mean(T)^2, so a constant
#          factor leaves it unchanged; eff_se from 50 batches of R / 50
#          samples (the standard deviation of the batch ratios / sqrt(50)).
suppressPackageStartupMessages({
    library(ostiv)
    library(robustbase)
    library(parallel)
})

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "small-samples.csv"
R <- if (length(args) >= 2) as.integer(args[2]) else 100000L
cores <- if (length(args) >= 3) as.integer(args[3]) else 2L
seed <- 20261216L
batches <- 50L
stopifnot(R %% batches == 0L)

# The finite-sample factor of robScale, where this version of the package
# has one.
has_finite_corr <- "finite.corr" %in% names(formals(robScale))

location <- list(
    "mean" = mean,
    "med" = med,
    "robLoc" = robLoc,
    "huberM" = function(x) huberM(x)$mu)
scale <- list(
    "sd" = sd,
    "madn" = madn,
    "robScale" = robScale)
if (has_finite_corr) {
    scale[["madn, finite.corr"]] <- function(x) madn(x, finite.corr = TRUE)
    scale[["robScale, finite.corr"]] <- function(x) robScale(x, finite.corr = TRUE)
}
scale[["Qn"]] <- Qn                # with robustbase's finite-sample factor
scale[["scaleTau2"]] <- scaleTau2  # consistent at the normal as n grows

models <- c("normal", "contaminated")
ns <- 3:10
cells <- expand.grid(n = ns, model = models, stringsAsFactors = FALSE)

RNGkind("L'Ecuyer-CMRG")
set.seed(seed)
streams <- vector("list", nrow(cells))
s <- .Random.seed
for (i in seq_len(nrow(cells))) {
    s <- nextRNGStream(s)
    streams[[i]] <- s
}

summarise_cell <- function(t, reference, target, kind) {
    err <- t - target
    mse <- mean(err^2)
    rmse <- sqrt(mse)
    sv <- function(v) if (kind == "location") var(v) else var(v) / mean(v)^2
    batch <- rep(seq_len(batches), each = length(t) / batches)
    eff_b <- vapply(split(seq_along(t), batch), function(k)
        sv(reference[k]) / sv(t[k]), 0)
    data.frame(bias = mean(t) - target, bias_se = sd(t) / sqrt(length(t)),
               rmse = rmse, rmse_se = sd(err^2) / sqrt(length(t)) / (2 * rmse),
               eff = sv(reference) / sv(t), eff_se = sd(eff_b) / sqrt(batches))
}

run_cell <- function(i) {
    n <- cells$n[i]
    model <- cells$model[i]
    assign(".Random.seed", streams[[i]], envir = globalenv())
    z <- rnorm(R * n)
    if (model == "contaminated")
        z <- z + 10 * (runif(R * n) < 0.1)
    x <- matrix(z, nrow = R, ncol = n)
    one <- function(funs, target, kind) {
        est <- lapply(funs, function(f) apply(x, 1, f))
        rows <- lapply(names(funs), function(f)
            cbind(kind = kind, estimator = f,
                  summarise_cell(est[[f]], est[[1]], target, kind)))
        do.call(rbind, rows)
    }
    d <- rbind(one(location, 0, "location"), one(scale, 1, "scale"))
    cbind(model = model, n = n, d)
}

started <- Sys.time()
res <- mclapply(seq_len(nrow(cells)), run_cell, mc.cores = cores,
                mc.preschedule = FALSE)
bad <- vapply(res, inherits, logical(1), "try-error")
if (any(bad)) stop("cells failed: ", paste(unlist(res[bad]), collapse = "\n"))
res <- do.call(rbind, res)
res <- res[order(res$kind, match(res$model, models), res$n), ]
num <- c("bias", "bias_se", "rmse", "rmse_se", "eff", "eff_se")
res[num] <- lapply(res[num], signif, digits = 5)

header <- c(
    "# Made by tools/simulate.R: bias, efficiency and RMSE on samples of 3 to 10 values.",
    sprintf("# %d samples per model and n; seed %d (L'Ecuyer-CMRG, one stream per cell).",
            R, seed),
    "# normal: N(0, 1); contaminated: each value N(0, 1) w.p. 0.9, N(10, 1) w.p. 0.1.",
    sprintf("# ostiv %s, robustbase %s, %s.", packageVersion("ostiv"),
            packageVersion("robustbase"), R.version.string),
    sprintf("# Run %s, %.0f s on %d cores.", format(started, "%Y-%m-%d %H:%M UTC", tz = "UTC"),
            as.numeric(difftime(Sys.time(), started, units = "secs")), cores))
con <- file(out, "w")
writeLines(header, con)
write.csv(res, con, row.names = FALSE)
close(con)
message("wrote ", out)

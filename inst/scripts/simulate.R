# simulate.R - bias, efficiency and RMSE of estimators of location and scale
# on samples of 3 to 10 values, at the normal and under contamination by
# outliers of several sizes, on one side or on both, at several rates.
#
#   Rscript simulate.R OUT.csv REPLICATES [CORES] [PARTS]
#
# Needs ostiv and robustbase.  From an installed package the script is
# system.file("scripts", "simulate.R", package = "ostiv"); `make simulate`
# runs it from the sources and writes inst/extdata/small-samples.csv.
#
# The model.  Each of the n values of a sample is, independently, an
# outlier with probability p (the rate), so the number of outliers K is
# binomial(n, p).  A good value is z from N(0, 1); an outlier is z + s, with
# s the shift, on one side (every outlier at +s) or on both (each outlier at
# +s or -s with probability 1/2).  Rate 0 is the normal model itself.  The
# targets are the centre 0 and the scale 1 of the good part.
#
# The design.  Given K = k, a sample is n normal values of which k are
# shifted, and every estimator here is a symmetric function of the values,
# so the figures at rate p are exact binomial mixtures over k of the figures
# given k:  E[g(T)] = sum_k dbinom(k, n, p) E[g(T) | K = k].  The script
# draws samples for each n and each k = 0..n (a stratum), and combines the
# strata for every rate with those weights: the number of outliers adds no
# noise of its own, every rate is computed from the same strata, and a
# stratum that weighs little at every rate of the grid gets fewer samples
# (a share sqrt(w / max w) of REPLICATES, w the largest weight of the
# stratum over the rates, at least 1/10).  Within a stratum the same
# normal values serve every shift (common random numbers).
#
# Streams.  The samples come in blocks of 2,000 (for k = 0; fewer in the
# other strata by their share), and each block of each stratum of each n has
# its own L'Ecuyer-CMRG stream, taken in a fixed order from one seed, so a
# figure depends only on the seed and the number of blocks, not on CORES
# (default 2) nor on the order in which blocks were run.  Each finished block
# is saved under PARTS (default OUT.csv's name with ".parts"); a run that
# is stopped and started again with the same PARTS does only what is
# missing, and REPLICATES (a multiple of 2,000; the shipped file's count is in
# its second line, and `make simulate` passes the Makefile's) says how many
# blocks make the result: a larger REPLICATES adds blocks to a smaller one.  The blocks are also the batches behind eff_se.
#
# The shifts are 3, 5, 10, 20, 50 and 100 sd on one side, where an
# unbounded estimator shows itself, and 3, 5 and 10 sd on both sides.
#
# Written to OUT.csv, one row per rate, shift, sides, n and estimator (shift
# and sides are NA at rate 0; sides is 1 for outliers on one side, 2 for
# both), after a few '#' lines saying how it was made (read it with
# read.csv(comment.char = "#")):
#   bias      mean(T) - target, and bias_se, its Monte Carlo standard error;
#   rmse      sqrt(mean((T - target)^2)), and rmse_se by the delta method;
#   drmse_se  the standard error of rmse minus the rmse of this package's
#             estimator of the same kind (robLoc, robScale) on the same
#             samples, by the delta method: where two estimators are
#             compared on the same samples their difference is known far
#             better than either RMSE alone;
#   eff       efficiency relative to the mean (location) or to sd (scale) on
#             the same samples: var(mean) / var(T) for location, and for
#             scale the ratio of standardised variances var(T) / mean(T)^2,
#             so a constant factor leaves it unchanged; eff_se from the
#             blocks (the standard deviation of the ratios of the blocks /
#             sqrt(number of blocks)).
# Every standard error is that of a stratified mean: sum_k w_k^2 var_k / R_k.
suppressPackageStartupMessages({
    library(ostiv)
    library(robustbase)
    library(parallel)
})

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 2)
    stop("usage: Rscript simulate.R OUT.csv REPLICATES [CORES] [PARTS]", call. = FALSE)
out <- args[1]
R <- as.integer(args[2])
cores <- if (length(args) >= 3) as.integer(args[3]) else 2L
parts <- if (length(args) >= 4) args[4] else paste0(out, ".parts")
seed <- 20261217L
# Blocks of 2,000 (a smaller REPLICATES, for a quick try, makes two blocks).
block <- if (R >= 4000L) 2000L else R %/% 2L
stopifnot(R %% block == 0L, block >= 10L)
nblocks <- R %/% block

ns <- 3:10
rates <- c(0.01, 0.02, 0.05, 0.10, 0.20)
# The contamination conditions: shift, sides, and the kinds estimated there.
conds <- rbind(data.frame(shift = c(3, 5, 10, 20, 50, 100), sides = 1L),
               data.frame(shift = c(3, 5, 10), sides = 2L))
ours <- c(location = "robLoc", scale = "robScale")

# Estimators on the rows of a matrix of samples.  The mean and sd are
# computed for all rows at once (they only serve as references).  robLoc and
# robScale come from one call of robLocScale with a group per row, which
# gives what robLoc and robScale give on each sample, to the last bit; med,
# madn and Qn are called once per sample.  huberM and scaleTau2 are
# robustbase's R code, run on all rows at once below (the same operations
# in the same order, so the same numbers: every block checks a few rows
# against robustbase's functions themselves).  A finite-sample factor is a
# constant for each n, so the finite.corr variants are the plain estimates
# times that constant.
has_finite_corr <- "finite.corr" %in% names(formals(robScale))
by_row <- function(f) function(x) apply(x, 1, f)
factor_of <- function(f, n) {
    x0 <- seq_len(n)
    f(x0, finite.corr = TRUE) / f(x0)
}
sort_rows <- function(x) matrix(x[order(row(x), x)], nrow = nrow(x), byrow = TRUE)
median_rows <- function(x) {  # as median(): the middle value or the mean of two
    h <- (ncol(x) + 1L) %/% 2L
    xs <- sort_rows(x)
    if (ncol(x) %% 2L == 1L) xs[, h] else (xs[, h] + xs[, h + 1L]) / 2
}
# huberM(x, k)$mu with its defaults otherwise (tol = 1e-6, from the median
# and the MAD; a sample whose MAD is 0 keeps its median): robustbase's
# default k = 1.5, and k = 2 beside it.
huberM_rows <- function(x, k = 1.5, tol = 1e-6) {
    mu <- median_rows(x)
    s <- 1.4826 * median_rows(abs(x - mu))
    active <- which(s > 0)
    while (length(active)) {
        m <- mu[active]
        sa <- s[active]
        y <- pmin(pmax(x[active, , drop = FALSE], m - k * sa), m + k * sa)
        m1 <- rowSums(y) / ncol(x)
        go_on <- !(is.na(m1) | abs(m - m1) < tol * sa)
        mu[active[go_on]] <- m1[go_on]
        active <- active[go_on]
    }
    mu
}
# scaleTau2(x) with its defaults: c1 = 4.5, c2 = 3, one step, consistent at
# the normal; 0 where the MAD about the median is 0.
scaleTau2_rows <- function(x, c1 = 4.5, c2 = 3) {
    mu0 <- median_rows(x)
    dev <- abs(x - mu0)
    sigma0 <- median_rows(dev)
    Erho <- function(b) 2 * ((1 - b^2) * pnorm(b) - b * dnorm(b) + b^2) - 1
    nEs2 <- ncol(x) * Erho(c2 * qnorm(3/4))
    w <- dev
    w[] <- pmax(0, 1 - (dev / (sigma0 * c1))^2)^2
    mu <- rowSums(x * w) / rowSums(w)
    rho <- ((x - mu) / sigma0)^2
    rho[rho > c2^2] <- c2^2
    s <- sigma0 * sqrt(rowSums(rho) / nEs2)
    s[sigma0 <= 0] <- 0
    s
}
check_peers <- function(x, est) {
    i <- seq_len(min(nrow(x), 20L))
    stopifnot(identical(est$huberM[i], apply(x[i, , drop = FALSE], 1, function(v) huberM(v)$mu)),
              identical(est[["huberM, k = 2"]][i],
                        apply(x[i, , drop = FALSE], 1, function(v) huberM(v, k = 2)$mu)),
              identical(est$scaleTau2[i], apply(x[i, , drop = FALSE], 1, scaleTau2)))
}
estimate <- function(x) {
    ours_of <- robLocScale(as.vector(x), by = rep(seq_len(nrow(x)), ncol(x)))
    est <- list(
        "mean" = rowMeans(x),
        "med" = apply(x, 1, med),
        "robLoc" = ours_of$loc,
        "huberM" = huberM_rows(x),
        "huberM, k = 2" = huberM_rows(x, k = 2),   # less robust, closer to the mean
        "sd" = sqrt(rowSums((x - rowMeans(x))^2) / (ncol(x) - 1)),
        "madn" = apply(x, 1, madn),
        "robScale" = ours_of$scale,
        "Qn" = apply(x, 1, Qn),             # with robustbase's finite-sample factor
        "scaleTau2" = scaleTau2_rows(x))    # consistent at the normal as n grows
    if (has_finite_corr) {
        est[["madn, finite.corr"]] <- est[["madn"]] * factor_of(madn, ncol(x))
        est[["robScale, finite.corr"]] <- est[["robScale"]] * factor_of(robScale, ncol(x))
    }
    check_peers(x, est)
    est
}
scale_names <- c("sd", "madn", "robScale",
                 if (has_finite_corr) c("madn, finite.corr", "robScale, finite.corr"),
                 "Qn", "scaleTau2")
kinds <- list(location = c("mean", "med", "robLoc", "huberM", "huberM, k = 2"),
              scale = scale_names)
targets <- c(location = 0, scale = 1)

# The strata and their sizes in a block.
wmax <- function(n, k) if (k == 0) 1 else max(dbinom(k, n, rates))
strata <- do.call(rbind, lapply(ns, function(n) {
    w <- vapply(0:n, function(k) wmax(n, k), 0)
    share <- pmin(1, pmax(0.1, sqrt(w / max(w[-1]))))
    share[1] <- 1
    data.frame(n = n, k = 0:n, size = as.integer(ceiling(block * share)))
}))

# Block b of stratum i has stream number (b - 1) * nrow(strata) + i.
RNGkind("L'Ecuyer-CMRG")
set.seed(seed)
stream_of <- local({
    cache <- list(.Random.seed)
    function(j) {
        while (length(cache) < j + 1L)
            cache[[length(cache) + 1L]] <<- nextRNGStream(cache[[length(cache)]])
        cache[[j + 1L]]
    }
})

# Sums over the samples of a block that the figures are made from, for each
# estimator: of T, T^2, e^2, e^4 and e^2 times the e^2 of ours (e = T - target).
sums <- function(est, kind) {
    e_ours2 <- (est[[ours[[kind]]]] - targets[[kind]])^2
    t(vapply(kinds[[kind]], function(f) {
        t <- est[[f]]
        e2 <- (t - targets[[kind]])^2
        c(s1 = sum(t), s2 = sum(t^2), q2 = sum(e2), q4 = sum(e2^2), qc = sum(e2 * e_ours2))
    }, numeric(5)))
}

part_file <- function(b, i)
    file.path(parts, sprintf("b%04d-n%02d-k%02d.rds", b, strata$n[i], strata$k[i]))

run_block <- function(b, i) {
    n <- strata$n[i]
    k <- strata$k[i]
    size <- strata$size[i]
    assign(".Random.seed", stream_of((b - 1L) * nrow(strata) + i), envir = globalenv())
    z <- matrix(rnorm(size * n), nrow = size, ncol = n)
    sign <- matrix(ifelse(runif(size * k) < 0.5, -1, 1), nrow = size, ncol = k)
    res <- list()
    if (k == 0) {
        est <- estimate(z)
        res[["clean"]] <- lapply(names(kinds), function(kind) sums(est, kind))
        names(res[["clean"]]) <- names(kinds)
    } else {
        for (j in seq_len(nrow(conds))) {
            x <- z
            shift <- conds$shift[j] * if (conds$sides[j] == 2L) sign else 1
            x[, seq_len(k)] <- x[, seq_len(k)] + shift
            est <- estimate(x)
            res[[j]] <- lapply(names(kinds), function(kind) sums(est, kind))
            names(res[[j]]) <- names(kinds)
        }
    }
    # Written under another name first, so a stopped run leaves no half file.
    tmp <- paste0(part_file(b, i), ".tmp")
    saveRDS(list(n = n, k = k, size = size, res = res), tmp)
    file.rename(tmp, part_file(b, i))
    invisible(NULL)
}

# Blocks are reused only by the same design: PARTS records it.
dir.create(parts, showWarnings = FALSE, recursive = TRUE)
design <- list(seed = seed, block = block, strata = strata, conds = conds, kinds = kinds,
               ostiv = as.character(packageVersion("ostiv")),
               robustbase = as.character(packageVersion("robustbase")))
design_file <- file.path(parts, "design.rds")
if (file.exists(design_file)) {
    if (!identical(readRDS(design_file), design))
        stop(parts, " holds blocks of another design or version: delete it to start afresh")
} else saveRDS(design, design_file)
made <- 0L
cpu0 <- sum(proc.time()[c("user.self", "sys.self", "user.child", "sys.child")])
# Block by block, so a stopped run leaves whole blocks behind.
for (b in seq_len(nblocks)) {
    todo <- which(!file.exists(vapply(seq_len(nrow(strata)), function(i) part_file(b, i), "")))
    if (length(todo) == 0L) next
    made <- made + 1L
    # The most expensive strata first, so the cores finish together.
    todo <- todo[order(-(strata$size[todo] * strata$n[todo] * (strata$k[todo] > 0)))]
    r <- mclapply(todo, function(i) run_block(b, i), mc.cores = cores,
                  mc.preschedule = FALSE)
    bad <- vapply(r, inherits, logical(1), "try-error")
    if (any(bad)) stop("blocks failed: ", paste(unlist(r[bad]), collapse = "\n"))
    message(sprintf("block %d of %d done, %s", b, nblocks, format(Sys.time(), "%H:%M:%S")))
}
cpu <- sum(proc.time()[c("user.self", "sys.self", "user.child", "sys.child")]) - cpu0

# The sums of every block, as arrays [block, estimator, sum] per n, k,
# condition (0 for the clean stratum) and kind; each file is read once.
loaded <- lapply(seq_len(nrow(strata)), function(i)
    lapply(seq_len(nblocks), function(b) readRDS(part_file(b, i))$res))
load_sums <- function(n, k, j, kind) {
    i <- which(strata$n == n & strata$k == k)
    a <- vapply(loaded[[i]], function(r) if (k == 0) r$clean[[kind]] else r[[j]][[kind]],
                matrix(0, length(kinds[[kind]]), 5))
    aperm(a, c(3, 1, 2))
}

# The figures at one rate, condition, n and kind from the strata's sums.
summarise <- function(strat, w, kind) {
    est <- kinds[[kind]]
    target <- targets[[kind]]
    size <- vapply(strat, `[[`, 0, "size")
    m <- lapply(strat, function(s) apply(s$sums, c(2, 3), sum) / (s$size * nblocks))
    mix <- function(f) Reduce(`+`, Map(function(mk, wk) wk * f(mk), m, w))
    mixvar <- function(f) Reduce(`+`, Map(function(mk, wk, nk) wk^2 * f(mk) / (nk * nblocks),
                                          m, w, size))
    mean_t <- mix(function(mk) mk[, "s1"])
    var_t <- mix(function(mk) mk[, "s2"]) - mean_t^2
    mse <- mix(function(mk) mk[, "q2"])
    rmse <- sqrt(mse)
    o <- ours[[kind]]
    r_o <- rmse[[o]]
    var_d <- mixvar(function(mk) {
        v_f <- mk[, "q4"] - mk[, "q2"]^2
        v_o <- v_f[[o]]
        cov <- mk[, "qc"] - mk[, "q2"] * mk[o, "q2"]
        pmax(0, v_f / (4 * rmse^2) + v_o / (4 * r_o^2) - 2 * cov / (4 * rmse * r_o))
    })
    sv <- function(mean, var) if (kind == "location") var else var / mean^2
    # The same mixture within each block, for eff_se.
    eff_b <- t(vapply(seq_len(nblocks), function(b) {
        mb <- lapply(strat, function(s) s$sums[b, , ] / s$size)
        mt <- Reduce(`+`, Map(function(mk, wk) wk * mk[, "s1"], mb, w))
        vt <- Reduce(`+`, Map(function(mk, wk) wk * mk[, "s2"], mb, w)) - mt^2
        s <- sv(mt, vt)
        s[[1]] / s
    }, numeric(length(est))))
    s <- sv(mean_t, var_t)
    data.frame(kind = kind, estimator = est,
               bias = mean_t - target,
               bias_se = sqrt(mixvar(function(mk) pmax(0, mk[, "s2"] - mk[, "s1"]^2))),
               rmse = rmse,
               rmse_se = sqrt(mixvar(function(mk) pmax(0, mk[, "q4"] - mk[, "q2"]^2))) / (2 * rmse),
               drmse_se = ifelse(est == o, 0, sqrt(var_d)),
               eff = s[[1]] / s, eff_se = apply(eff_b, 2, sd) / sqrt(nblocks),
               row.names = NULL)
}

res <- list()
for (n in ns) {
    for (kind in names(kinds)) {
        clean <- list(list(size = strata$size[strata$n == n & strata$k == 0],
                           sums = load_sums(n, 0, 0, kind)))
        res[[length(res) + 1L]] <- cbind(rate = 0, shift = NA_real_, sides = NA_integer_,
                                         n = n, summarise(clean, 1, kind))
        for (j in seq_len(nrow(conds))) {
            strat <- c(clean, lapply(seq_len(n), function(k)
                list(size = strata$size[strata$n == n & strata$k == k],
                     sums = load_sums(n, k, j, kind))))
            for (p in rates)
                res[[length(res) + 1L]] <- cbind(rate = p, shift = conds$shift[j],
                                                 sides = conds$sides[j], n = n,
                                                 summarise(strat, dbinom(0:n, n, p), kind))
        }
    }
}
res <- do.call(rbind, res)
res <- res[order(match(res$kind, names(kinds)), res$rate, res$sides, res$shift, res$n,
                 match(res$estimator, unlist(kinds))), ]
res <- res[c("rate", "shift", "sides", "n", "kind", "estimator", "bias", "bias_se",
             "rmse", "rmse_se", "drmse_se", "eff", "eff_se")]
num <- c("bias", "bias_se", "rmse", "rmse_se", "drmse_se", "eff", "eff_se")
res[num] <- lapply(res[num], signif, digits = 5)

header <- c(
    "# Made by simulate.R (system.file(\"scripts\", package = \"ostiv\")): bias, efficiency and RMSE on samples of 3 to 10 values.",
    sprintf("# %d samples per n without outliers, and per number k of outliers up to %d times fewer; seed %d (L'Ecuyer-CMRG, a stream per n, k and block of %d).",
            R, as.integer(1 / 0.1), seed, block),
    sprintf("# Each value N(0, 1), or w.p. rate an outlier N(shift, 1) (sides 1) or N(+-shift, 1) (sides 2); rates %s; shifts %s sd on one side, %s on both.",
            paste(c(0, rates), collapse = ", "),
            paste(conds$shift[conds$sides == 1L], collapse = ", "),
            paste(conds$shift[conds$sides == 2L], collapse = ", ")),
    sprintf("# ostiv %s, robustbase %s, %s.", packageVersion("ostiv"),
            packageVersion("robustbase"), R.version.string),
    sprintf("# Written %s; %.0f s of CPU for the blocks made in this run (%d of %d, on %d cores).",
            format(Sys.time(), "%Y-%m-%d %H:%M UTC", tz = "UTC"), cpu, made, nblocks, cores))
con <- file(out, "w")
writeLines(header, con)
write.csv(res, con, row.names = FALSE)
close(con)
message("wrote ", out)

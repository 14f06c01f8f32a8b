# interval-coverage.R - coverage and length of four 95% intervals for the
# centre of samples of 3 to 10 values, at the normal and under contamination
# by outliers on one side, on the grid of simulate.R, and on two symmetric
# models beside it: rounded normal values (ties) and a heavy-tailed t.
#
#   Rscript interval-coverage.R OUT.csv [REPLICATES] [TIED]
#
# Needs ostiv.  From an installed package the script is
# system.file("scripts", "interval-coverage.R", package = "ostiv"); the
# package's inst/extdata/interval-coverage.csv is made from the top folder of
# its sources by
#   Rscript inst/scripts/interval-coverage.R inst/extdata/interval-coverage.csv 50000
#
# The intervals, all at a requested level of 95%:
#   robLoc  robLocScale(conf.level = 0.95), the interval of robLocTest;
#   t       the t interval of the mean, as t.test gives it;
#   HL      the Hodges-Lehmann interval, as wilcox.test(conf.int = TRUE)
#           gives it for samples without ties: the Walsh averages of ranks
#           qu and n(n + 1)/2 - qu + 1, qu = qsignrank(0.025, n) (at least
#           1), worked out here for all samples at once and checked against
#           wilcox.test on the first samples of every n;
#   sign    the interval of the median from the sign test: the order
#           statistics k and n + 1 - k, with k the largest whose level
#           1 - 2 pbinom(k - 1, n, 1/2) is at least 95%, or k = 1 (the
#           range) where no k reaches it.
# HL and sign have a discrete set of levels; their attained level, the
# coverage at the normal in theory, is in the column `level`.
#
# Samples as in simulate.R: for each n, REPLICATES (default 5e4) samples of
# n values from N(0, 1); at rate p and shift s each value becomes an outlier
# z + s with probability p, from the same normal values and uniform draws in
# every cell (common random numbers).  Rate 0 is the normal itself.  The
# target is 0, the centre of the good part.  Each n has its own seed,
# 3000 + n, which the table of the interval (interval-table.R) did not use.
# The two models beside the grid, both centred on 0, at rate 0:
#   rounded  the same normal values rounded to the nearest multiple of
#            0.5 sd, so that a sample of 10 has about six distinct values;
#            wilcox.test computes its interval from a normal approximation
#            when there are ties, one root search per sample, so HL is that
#            of wilcox.test(conf.int = TRUE, conf.level = 0.95) itself, on
#            the first TIED (default 5,000, or REPLICATES if fewer) samples
#            of each n only;
#   t3       values from the t distribution with 3 degrees of freedom.
# Written to OUT.csv, one row per model, rate, shift, n and interval (model
# "normal" for the grid, whose rate 0 is the normal itself; shift NA at
# rate 0): coverage and its binomial standard error coverage_se; width, the
# median length, and width_se from 50 batches (the standard deviation of
# their medians / sqrt(50)); level; none, the share of samples without an
# interval.
suppressPackageStartupMessages(library(ostiv))

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "interval-coverage.csv"
R <- if (length(args) >= 2) as.integer(args[2]) else 50000L
R_tied <- if (length(args) >= 3) as.integer(args[3]) else min(5000L, R)
batches <- 50L
stopifnot(R %% batches == 0L, R_tied %% batches == 0L, R_tied <= R)
ns <- 3:10
rates <- c(0.01, 0.02, 0.05, 0.10, 0.20)
shifts <- c(3, 5, 10)
alpha <- 0.05

source(system.file("scripts", "rows-sorted.R", package = "ostiv", mustWork = TRUE))  # rows_sorted

# The Walsh averages of the rows of X (R x n), each row sorted.
walsh_sorted <- function(X) {
    n <- ncol(X)
    ij <- which(upper.tri(diag(n), diag = TRUE), arr.ind = TRUE)
    rows_sorted((X[, ij[, 1L], drop = FALSE] + X[, ij[, 2L], drop = FALSE]) / 2)
}

hl_ranks <- function(n) {
    qu <- qsignrank(alpha / 2, n)
    if (qu == 0) qu <- 1
    c(lower = qu, upper = n * (n + 1) / 2 - qu + 1,
      level = 1 - 2 * psignrank(trunc(qu) - 1, n))
}

sign_rank <- function(n) {
    lv <- 1 - 2 * pbinom(seq_len(n %/% 2) - 1, n, 0.5)
    k <- max(c(1L, which(lv >= 1 - alpha)))
    c(k = k, level = lv[k])
}

# The bounds of the four intervals for the rows of X: a list of R x 2
# matrices.
intervals <- function(X) {
    n <- ncol(X)
    m <- nrow(X)
    g <- rep(seq_len(m), each = n)
    r <- suppressWarnings(robLocScale(as.vector(t(X)), by = g, conf.level = 1 - alpha))
    mean <- rowMeans(X)
    h <- qt(1 - alpha / 2, n - 1) * sqrt(rowSums((X - mean)^2) / (n - 1)) / sqrt(n)
    W <- walsh_sorted(X)
    hr <- hl_ranks(n)
    S <- rows_sorted(X)
    k <- sign_rank(n)[["k"]]
    list(robLoc = cbind(r$lower, r$upper),
         t = cbind(mean - h, mean + h),
         HL = W[, hr[c("lower", "upper")], drop = FALSE],
         sign = S[, c(k, n + 1L - k), drop = FALSE])
}

# A sample without an interval (robLoc's, when all its values are equal)
# counts as one not covered, and its length is left out of the median.
summarise <- function(b, level) {
    cover <- !is.na(b[, 1L]) & b[, 1L] <= 0 & 0 <= b[, 2L]
    w <- b[, 2L] - b[, 1L]
    batch <- rep(seq_len(batches), each = nrow(b) / batches)
    c(coverage = mean(cover), coverage_se = sqrt(mean(cover) * (1 - mean(cover)) / nrow(b)),
      width = median(w, na.rm = TRUE),
      width_se = sd(vapply(split(w, batch), median, 0, na.rm = TRUE)) / sqrt(batches),
      level = level, none = mean(is.na(w)))
}

t0 <- proc.time()[["elapsed"]]
rows <- list()
for (n in ns) {
    set.seed(3000L + n, kind = "Mersenne-Twister", normal.kind = "Inversion")
    Z <- matrix(rnorm(R * n), R)
    U <- matrix(runif(R * n), R)
    # The Hodges-Lehmann bounds against wilcox.test on the first samples.
    first <- Z[seq_len(min(200L, R)), , drop = FALSE]
    W <- walsh_sorted(first)
    hr <- hl_ranks(n)
    ref <- t(apply(first, 1L, function(x)
        suppressWarnings(wilcox.test(x, conf.int = TRUE, conf.level = 1 - alpha))$conf.int))
    stopifnot(all(abs(W[, hr[c("lower", "upper")], drop = FALSE] - ref) <= 1e-12),
              all(rows_sorted(first) == t(apply(first, 1L, sort))))
    lv <- c(robLoc = 1 - alpha, t = 1 - alpha, HL = hr[["level"]], sign = sign_rank(n)[["level"]])
    cells <- rbind(data.frame(rate = 0, shift = NA_real_),
                   expand.grid(rate = rates, shift = shifts))
    for (i in seq_len(nrow(cells))) {
        X <- if (cells$rate[i] == 0) Z else Z + cells$shift[i] * (U < cells$rate[i])
        b <- intervals(X)
        for (est in names(b))
            rows[[length(rows) + 1L]] <- data.frame(model = "normal", rate = cells$rate[i],
                                                    shift = cells$shift[i], n = n, interval = est,
                                                    t(summarise(b[[est]], lv[[est]])))
    }
    # The symmetric models, drawn after the grid's values so that those
    # stay as they were.  wilcox.test's level is the one asked for once
    # ties make it use the normal approximation.
    X_t3 <- matrix(rt(R * n, df = 3), R)
    X_rounded <- round(2 * Z) / 2
    for (model in c("rounded", "t3")) {
        X <- if (model == "rounded") X_rounded else X_t3
        b <- intervals(X)
        level <- lv
        if (model == "rounded") {
            tied <- X[seq_len(R_tied), , drop = FALSE]
            b$HL <- t(apply(tied, 1L, function(x)
                suppressWarnings(wilcox.test(x, conf.int = TRUE, conf.level = 1 - alpha))$conf.int))
            level[["HL"]] <- 1 - alpha
        }
        for (est in names(b))
            rows[[length(rows) + 1L]] <- data.frame(model = model, rate = 0, shift = NA_real_,
                                                    n = n, interval = est,
                                                    t(summarise(b[[est]], level[[est]])))
    }
    message(sprintf("n = %2d done (%.0f s)", n, proc.time()[["elapsed"]] - t0))
}
res <- do.call(rbind, rows)
header <- c(
    "# Coverage and median length of 95% intervals for the centre, made by",
    "# inst/scripts/interval-coverage.R",
    sprintf("# %d samples per n and cell (seed 3000 + n), R %s, ostiv %s, %s.",
            R, getRversion(), packageVersion("ostiv"), format(Sys.Date())),
    sprintf("# Model rounded: HL from wilcox.test on the first %d samples of each n.", R_tied))
writeLines(header, out)
suppressWarnings(write.table(res, out, sep = ",", row.names = FALSE, append = TRUE))
message("wrote ", out)

# two-sample.R - coverage, median length and power of four 95% intervals
# for the difference in location of two samples of 3 to 10 values each:
# robLocTest(x, y), Welch's t, the Wilcoxon-Mann-Whitney interval and
# Yuen's trimmed-mean interval.
#
#   Rscript two-sample.R OUT.csv [REPLICATES] [PARTS] [TIED]
#
# Needs ostiv and WRS2 (for Yuen's test).  From an installed package the
# script is system.file("scripts", "two-sample.R", package = "ostiv");
# `make two-sample` runs it from the sources and writes
# inst/extdata/two-sample.csv.
#
# The intervals, all at a requested level of 95%, for x minus y:
#   robLoc  robLocTest(x, y)$conf.int;
#   welch   Welch's t interval, as t.test(x, y) gives it;
#   wmw     the Wilcoxon-Mann-Whitney interval of
#           wilcox.test(x, y, conf.int = TRUE), at the level it attains:
#           without ties the differences x_i - y_j of ranks qu and
#           nx ny - qu + 1, qu = qwilcox(0.025, nx, ny) (at least 1), of
#           level 1 - 2 pwilcox(qu - 1, nx, ny), in the column `level`;
#           with ties wilcox.test's normal approximation, its arithmetic
#           sample by sample (wmw_tied; 0.95 asked, no level attained
#           exactly, 0.95 in `level`);
#   yuen    Yuen's interval for the difference of 20% trimmed means, as
#           WRS2::yuen gives it (the trimmed mean and Winsorised variance
#           of each sample, Welch's degrees of freedom on n - 2 floor(n / 5)
#           values; below 5 values nothing is trimmed and it is Welch's).
# Welch, WMW without ties and Yuen are worked out here for all samples at
# once; robLocTest's interval too, from the package's standard errors of
# each sample and its two-sample q.  Every cell checks them against
# t.test, wilcox.test, WRS2::yuen (on its first pair; on the others its
# lines without the effect size) and robLocTest(x, y) on its first CHECK
# pairs: robLocTest's to the bit, the others within 1e-10 of their
# length, as Welch's and Yuen's sum in another order.
#
# The conditions, for every nx and ny from 3 to 10 (good values N(0, 1)
# in x and N(0, ratio^2) in y):
#   normal     ratio 1/4, 1/2, 1, 2 and 4;
#   one, both  outliers in x alone, or in x and in y: each value an outlier
#              z + outlier with probability rate, all on the same side,
#              at rate 10% and outlier 10 sd, and at rate 20% and 3 sd;
#   t3         both samples from t with 3 degrees of freedom;
#   rounded    both normal and rounded to a grid of 0.5 sd, whose offset
#              from the centre is uniform on the grid step, the same for
#              both samples of a pair.
# The difference of the centres of the good parts is 0 in all of them.
# Power, at nx = ny = 3, 5 and 10: y shifted by `shift` = 1 and 2 sd,
#   normal     as above, ratio 1;
#   gross      one value of each sample 10 sd above the rest of it.
# Each pair (nx, ny) has its own seed, 37000 + 100 nx + ny, which no table
# of the package's intervals used; within a pair every condition is drawn
# from the same normal and uniform values (common random numbers; t3 as
# the t quantiles of their normal probabilities).
#
# Written to OUT.csv, one row per condition, ratio, rate, outlier, shift,
# nx, ny and interval (NA where a column does not apply), after '#' lines
# saying how it was made (read.csv(comment.char = "#")):
#   samples   the pairs of samples of the row: REPLICATES (default 20000),
#             or for wmw on rounded data the first TIED of them (default
#             1000), where every tied pair takes a root search of its own;
#             and seed, the pair's seed;
#   coverage  the share of intervals that hold the true difference, -shift,
#             with its binomial standard error coverage_se; a pair the
#             method gives no interval for (t.test's "data are essentially
#             constant", wilcox.test's "all observations are tied") counts
#             as not covering, and `none` is their share;
#   reject    the share of intervals without 0, the power of the test at
#             the 5% level (its attained level for wmw), and reject_se;
#   width     the median length, and width_se from 50 batches (the standard
#             deviation of their medians / sqrt(50));
#   level     the level the interval attains at the normal: 0.95 but for wmw.
#
# Each pair's results are saved under PARTS (default OUT.csv's name with
# ".parts") as they come, robLoc's apart from its peers': a run that is
# stopped resumes where it was.  A part holds the REPLICATES and TIED it
# was made with, and a run with others stops; robLoc's also hold
# robLocTest's intervals on a few fixed samples, and are made again where
# robLocTest gives others.
suppressPackageStartupMessages({
    library(ostiv)
    library(WRS2)
})

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1) args[1] else "two-sample.csv"
R <- if (length(args) >= 2) as.integer(args[2]) else 20000L
parts <- if (length(args) >= 3) args[3] else paste0(out, ".parts")
tied_R <- if (length(args) >= 4) as.integer(args[4]) else 1000L
batches <- 50L
CHECK <- 5L
stopifnot(R %% batches == 0L, tied_R %% batches == 0L, tied_R <= R)
ns <- 3:10
alpha <- 0.05
level <- 1 - alpha
ratios <- c(1 / 4, 1 / 2, 1, 2, 4)
trim <- 0.2
grid <- 0.5
power_n <- c(3L, 5L, 10L)
shifts <- c(1, 2)
gross <- 10

# --- The four intervals, for the rows of X (R x nx) and Y (R x ny) -------

source(system.file("scripts", "rows-sorted.R", package = "ostiv", mustWork = TRUE))  # rows_sorted

row_vars <- function(X) {
    m <- rowMeans(X)
    rowSums((X - m)^2) / (ncol(X) - 1)
}

# Welch's interval from the means and the squared standard errors a, b of
# the two means, with their degrees of freedom fa, fb.
welch_bounds <- function(d, a, b, fa, fb) {
    df <- (a + b)^2 / (a^2 / fa + b^2 / fb)
    h <- qt(1 - alpha / 2, df) * sqrt(a + b)
    cbind(d - h, d + h)
}

welch <- function(X, Y) {
    nx <- ncol(X)
    ny <- ncol(Y)
    welch_bounds(rowMeans(X) - rowMeans(Y), row_vars(X) / nx, row_vars(Y) / ny,
                 nx - 1, ny - 1)
}

# Yuen's pieces for the rows of X: the mean of the values left when the
# g = floor(trim n) smallest and largest are cut off, the squared standard
# error of that trimmed mean from the variance of the sample Winsorised at
# the same g, and its degrees of freedom.
trimmed <- function(X) {
    n <- ncol(X)
    g <- floor(trim * n)
    S <- rows_sorted(X)
    mid <- (g + 1L):(n - g)
    W <- S[, c(rep(g + 1L, g), mid, rep(n - g, g)), drop = FALSE]
    h <- n - 2 * g
    list(mean = rowMeans(S[, mid, drop = FALSE]), q = (n - 1) * row_vars(W) / (h * (h - 1)),
         df = h - 1)
}

yuen2 <- function(X, Y) {
    a <- trimmed(X)
    b <- trimmed(Y)
    welch_bounds(a$mean - b$mean, a$q, b$q, a$df, b$df)
}

wmw_ranks <- function(nx, ny) {
    qu <- qwilcox(alpha / 2, nx, ny)
    if (qu == 0) qu <- 1
    c(lower = qu, upper = nx * ny - qu + 1, level = 1 - 2 * pwilcox(trunc(qu) - 1, nx, ny))
}

# The pairs with a tie among their nx + ny values, where wilcox.test leaves
# its exact interval.
has_ties <- function(X, Y) {
    S <- rows_sorted(cbind(X, Y))
    rowSums(S[, -1L, drop = FALSE] == S[, -ncol(S), drop = FALSE]) > 0
}

wmw_exact <- function(X, Y) {
    nx <- ncol(X)
    ny <- ncol(Y)
    D <- rows_sorted(X[, rep(seq_len(nx), ny), drop = FALSE] -
                     Y[, rep(seq_len(ny), each = nx), drop = FALSE])
    D[, wmw_ranks(nx, ny)[c("lower", "upper")], drop = FALSE]
}

wmw_call <- function(x, y) {
    r <- tryCatch(suppressWarnings(wilcox.test(x, y, conf.int = TRUE, conf.level = level)),
                  error = function(e) NULL)
    if (is.null(r)) c(NA_real_, NA_real_) else c(r$conf.int)
}

# wilcox.test's interval for a pair with ties, its arithmetic to the bit
# (R 4.2's wilcox.test.default: the normal approximation with continuity
# correction, each bound a root found by uniroot), in a third of its time:
# the ties counted without table(), and no root for the estimate, only the
# check that makes wilcox.test fail where that root cannot be found.
wmw_tied <- function(x, y) {
    n.x <- length(x)
    n.y <- length(y)
    W <- function(d) {
        dr <- rank(c(x - d, y))
        ties <- rle(sort(dr))$lengths
        dz <- sum(dr[seq_along(x)]) - n.x * (n.x + 1) / 2 - n.x * n.y / 2
        sigma <- sqrt((n.x * n.y / 12) * ((n.x + n.y + 1) - sum(ties^3 - ties) /
                                          ((n.x + n.y) * (n.x + n.y - 1))))
        (dz - sign(dz) * 0.5) / sigma
    }
    mumin <- min(x) - max(y)
    mumax <- max(x) - min(y)
    Wmumin <- W(mumin)
    Wmumax <- W(mumax)
    if (is.na(Wmumin) || is.na(Wmumax) || Wmumin * Wmumax > 0) return(c(NA_real_, NA_real_))
    root <- function(zq) {
        f.lower <- Wmumin - zq
        if (f.lower <= 0) return(mumin)
        f.upper <- Wmumax - zq
        if (f.upper >= 0) return(mumax)
        uniroot(function(d, zq) W(d) - zq, lower = mumin, upper = mumax, f.lower = f.lower,
                f.upper = f.upper, tol = 1e-4, zq = zq)$root
    }
    c(root(qnorm(alpha / 2, lower.tail = FALSE)), root(qnorm(alpha / 2)))
}

# The WMW bounds of the first m pairs: exact where they have no tie, by
# the normal approximation where they have.
wmw <- function(X, Y, m = nrow(X)) {
    X <- X[seq_len(m), , drop = FALSE]
    Y <- Y[seq_len(m), , drop = FALSE]
    b <- wmw_exact(X, Y)
    for (i in which(has_ties(X, Y)))
        b[i, ] <- wmw_tied(X[i, ], Y[i, ])
    b
}

# robLocTest(x, y) for every pair at once: each sample's robLoc and its
# standard error as robLocTest works them out, through the package's
# grouped path; then the arithmetic of its two-sample interval
# (two_sample_test and two_sample_weight, R/loctest.R: R 4.2's sum() of
# two values is the column sum of a 2-row matrix, both in long double), and
# its q, whose shape takes the shares of many pairs at once.
rob <- function(X, Y) {
    R <- nrow(X)
    nx <- ncol(X)
    ny <- ncol(Y)
    ex <- ostiv:::interval_estimates(as.vector(t(X)), rep(nx, R), quote(two_sample))
    ey <- ostiv:::interval_estimates(as.vector(t(Y)), rep(ny, R), quote(two_sample))
    est <- ex$loc - ey$loc
    big <- pmax(ex$se, ey$se)
    r2x <- (ex$se / big)^2
    r2y <- (ey$se / big)^2
    sd <- big * sqrt(.colSums(rbind(r2x, r2y), 2L, R))
    plain <- is.na(big) | big == 0 | big == Inf
    sd[plain] <- big[plain]
    wx <- r2x / (r2x + r2y)
    wy <- r2y / (r2x + r2y)
    even <- !is.na(big) & (big == 0 | (ex$se == Inf & ey$se == Inf))
    wx[even] <- wy[even] <- 0.5
    q <- ostiv:::two_sample_q(ostiv:::two_sample_shape(nx, ny, wx, wy), level)
    b <- cbind(est - q * sd, est + q * sd)
    b[is.na(q) | is.na(sd), ] <- NA_real_
    b[is.nan(est), ] <- NaN
    b
}

# The intervals of `which`: robLoc's, or its peers'.
intervals <- function(X, Y, wmw_m, which) {
    if (which == "robLoc") return(list(robLoc = rob(X, Y)))
    list(welch = welch(X, Y), wmw = wmw(X, Y, wmw_m), yuen = yuen2(X, Y))
}

# Yuen's interval as WRS2::yuen works it out, on the first pair of each
# cell; on the others the same lines without yuen's effect size (a
# bootstrap where the sizes differ, 50 ms a call), on WRS2's Winsorised
# variance.  WRS2::yuen fails on some tied samples, where its effect size
# is 0 / 0: there too its lines alone.
yuen_lines <- function(x, y) {
    n <- c(length(x), length(y))
    h <- n - 2 * floor(trim * n)
    q <- (n - 1) * c(winvar(x, trim), winvar(y, trim)) / (h * (h - 1))
    df <- sum(q)^2 / sum(q^2 / (h - 1))
    mean(x, trim) - mean(y, trim) + c(-1, 1) * qt(1 - alpha / 2, df) * sqrt(sum(q))
}

yuen_call <- function(x, y, whole) {
    if (!whole) return(yuen_lines(x, y))
    d <- data.frame(v = c(x, y), g = factor(rep(1:2, c(length(x), length(y)))))
    tryCatch(yuen(v ~ g, d)$conf.int, error = function(e) yuen_lines(x, y))
}

# The same intervals by the functions users call, on the first CHECK pairs.
check_intervals <- function(b, X, Y) {
    for (i in seq_len(min(CHECK, nrow(X)))) {
        x <- X[i, ]
        y <- Y[i, ]
        ref <- if ("robLoc" %in% names(b)) list(robLoc = c(robLocTest(x, y)$conf.int))
               else list(welch = tryCatch(c(t.test(x, y, conf.level = level)$conf.int),
                                          error = function(e) c(NA_real_, NA_real_)),
                         wmw = wmw_call(x, y),
                         yuen = yuen_call(x, y, i == 1L))
        if ("robLoc" %in% names(b) && !identical(unname(b$robLoc[i, ]), ref$robLoc))
            stop("robLocTest(x, y) differs from the grouped path on pair ", i)
        for (iv in intersect(names(b), c("welch", "wmw", "yuen"))) {
            got <- unname(b[[iv]][i, ])
            ok <- if (anyNA(ref[[iv]])) all(is.na(got) | !is.finite(got))
                  else all(abs(got - ref[[iv]]) <= 1e-10 * max(1, diff(ref[[iv]])))
            if (!ok) stop(iv, " differs from the function's interval on pair ", i, ": ",
                          paste(format(got, digits = 17), collapse = " "), " against ",
                          paste(format(ref[[iv]], digits = 17), collapse = " "))
        }
    }
}

# --- Summaries ---------------------------------------------------------

summarise <- function(b, target) {
    m <- nrow(b)
    none <- !(is.finite(b[, 1L]) & is.finite(b[, 2L]))
    cover <- !none & b[, 1L] <= target & target <= b[, 2L]
    reject <- !none & (b[, 1L] > 0 | b[, 2L] < 0)
    w <- b[, 2L] - b[, 1L]
    w[none] <- Inf
    batch <- rep(seq_len(batches), each = m / batches)
    se <- function(p) sqrt(p * (1 - p) / m)
    c(samples = m, coverage = mean(cover), coverage_se = se(mean(cover)),
      reject = mean(reject), reject_se = se(mean(reject)),
      width = median(w), width_se = sd(vapply(split(w, batch), median, 0)) / sqrt(batches),
      none = mean(none))
}

# --- The conditions of one pair (nx, ny) ----------------------------------

pair_seed <- function(nx, ny) 37000L + 100L * nx + ny

t3 <- function(Z) sign(Z) * qt(pnorm(-abs(Z)), 3, lower.tail = FALSE)

run_pair <- function(nx, ny, which) {
    seed <- pair_seed(nx, ny)
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
    Zx <- matrix(rnorm(R * nx), R)
    Zy <- matrix(rnorm(R * ny), R)
    Ux <- matrix(runif(R * nx), R)
    Uy <- matrix(runif(R * ny), R)
    offset <- runif(R)
    lv <- wmw_ranks(nx, ny)[["level"]]
    cells <- list()
    add <- function(X, Y, ..., shift = 0, wmw_m = R) {
        b <- intervals(X, Y, wmw_m, which)
        check_intervals(b, X, Y)
        key <- data.frame(..., shift = shift, nx = nx, ny = ny)
        for (iv in names(b))
            cells[[length(cells) + 1L]] <<- data.frame(
                key, interval = iv, seed = seed,
                t(summarise(b[[iv]], -shift)), level = if (iv == "wmw") lv else level)
    }
    plain <- list(ratio = 1, rate = NA_real_, outlier = NA_real_)
    for (r in ratios)
        add(Zx, r * Zy, condition = "normal", ratio = r, rate = NA_real_, outlier = NA_real_)
    for (cn in list(c(0.1, 10), c(0.2, 3))) {
        Xc <- Zx + cn[2] * (Ux < cn[1])
        Yc <- Zy + cn[2] * (Uy < cn[1])
        add(Xc, Zy, condition = "one", ratio = 1, rate = cn[1], outlier = cn[2])
        add(Xc, Yc, condition = "both", ratio = 1, rate = cn[1], outlier = cn[2])
    }
    do.call(add, c(list(t3(Zx), t3(Zy), condition = "t3"), plain))
    do.call(add, c(list(grid * round(Zx / grid + offset), grid * round(Zy / grid + offset),
                        condition = "rounded", wmw_m = tied_R), plain))
    if (nx == ny && nx %in% power_n) {
        G <- function(Z) { Z[, 1L] <- Z[, 1L] + gross; Z }
        for (s in shifts) {
            do.call(add, c(list(Zx, Zy + s, condition = "normal", shift = s), plain))
            do.call(add, c(list(G(Zx), G(Zy) + s, condition = "gross", shift = s), plain))
        }
    }
    do.call(rbind, cells)
}

# --- The run, pair by pair, resumable ----------------------------------

# The parts of a pair: robLoc's rows, and its peers' rows, which do not
# depend on the package.  Each holds what it was made with: the sample
# counts, and for robLoc's its intervals on a few fixed samples too, so
# that a part of other counts is refused, and one of another calibration
# of robLocTest is made afresh (as after a change of the package only
# robLoc's rows are).
made_with <- function(which) {
    counts <- list(R = R, tied = tied_R, check = CHECK)
    if (which != "robLoc") return(counts)
    x <- c(0.3, -1.2, 0.8, 2.1, -0.4)
    y <- c(1.1, 0.2, 1.9, 3.3, -0.1, 1.4, 0.9)
    c(counts, list(intervals = rbind(c(robLocTest(x, y)$conf.int),
                                     c(robLocTest(x[1:3], y[1:4])$conf.int),
                                     c(robLocTest(round(2 * x) / 2, round(2 * y) / 2)$conf.int))))
}

dir.create(parts, showWarnings = FALSE, recursive = TRUE)
made <- list(robLoc = made_with("robLoc"), peers = made_with("peers"))
t0 <- proc.time()[["elapsed"]]
rows <- list()
for (nx in ns) for (ny in ns) for (which in names(made)) {
    f <- file.path(parts, sprintf("nx%02d-ny%02d-%s.rds", nx, ny, which))
    part <- if (file.exists(f)) readRDS(f)
    if (!is.null(part) && !identical(part$made[c("R", "tied", "check")], made$peers))
        stop(f, " holds results of other counts: delete ", parts, " to start afresh")
    if (is.null(part) || !identical(part$made, made[[which]])) {
        part <- list(made = made[[which]], rows = run_pair(nx, ny, which))
        saveRDS(part, paste0(f, ".tmp"))
        file.rename(paste0(f, ".tmp"), f)
        message(sprintf("nx = %2d, ny = %2d, %s done (%.0f s)", nx, ny, which,
                        proc.time()[["elapsed"]] - t0))
    }
    rows[[length(rows) + 1L]] <- part$rows
}
res <- do.call(rbind, rows)
res <- res[order(match(res$condition, c("normal", "one", "both", "t3", "rounded", "gross")),
                 res$ratio, res$rate, res$outlier, res$shift, res$nx, res$ny,
                 match(res$interval, c("robLoc", "welch", "wmw", "yuen"))), ]
header <- c(
    "# Coverage, median length and power of 95% intervals for the difference in",
    "# location of two samples, made by inst/scripts/two-sample.R",
    sprintf(paste("# %d pairs of samples per cell (%d for wmw on rounded data), seed 37000 +",
                  "100 nx + ny; R %s, ostiv %s, WRS2 %s, %s."),
            R, tied_R, getRversion(), packageVersion("ostiv"), packageVersion("WRS2"),
            format(Sys.Date())))
writeLines(header, out)
suppressWarnings(write.table(res, out, sep = ",", row.names = FALSE, append = TRUE))
message("wrote ", out, sprintf(" (%.0f s)", proc.time()[["elapsed"]] - t0))

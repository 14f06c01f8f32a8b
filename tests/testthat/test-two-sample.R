# robLocTest(x, y): two samples, paired samples, the formula method, and the
# interval on rounded data.  The oracle for the calibration is the normal:
# fresh samples, drawn with seeds the tables (inst/scripts/interval-table.R,
# 20261217 + n; inst/scripts/two-sample-table.R, 20261218 + n and
# 20261219 + n) did not use, and Welch's t on the same samples.

ns <- asNamespace("ostiv")

# robLoc and SE of R normal samples of n values each (sd 1), through the
# package's grouped path, with the samples as the columns of a matrix.
normal_sides <- function(n, R, seed) {
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion")
    v <- rnorm(R * n)
    r <- ns$interval_estimates(v, rep(n, R), quote(test))
    m <- matrix(v, n)
    list(loc = r$loc, se = r$se, values = m, mean = colMeans(m),
         var = rowSums((t(m) - colMeans(m))^2) / (n - 1))
}

# The interval of robLocTest(rho * x, y) for pairs of sides, as
# two_sample_test puts it together, with q for all the pairs at once (the
# package's q takes the shares of the pairs as vectors).
two_sample_bounds <- function(sx, sy, rho, level) {
    se <- cbind(rho * sx$se, sy$se)
    big <- pmax(se[, 1], se[, 2])
    r2 <- (se / big)^2
    w <- r2 / (r2[, 1] + r2[, 2])
    sd <- big * sqrt(r2[, 1] + r2[, 2])
    q <- ns$two_sample_q(ns$two_sample_shape(nrow(sx$values), nrow(sy$values), w[, 1], w[, 2]), level)
    est <- rho * sx$loc - sy$loc
    cbind(est - q * sd, est + q * sd)
}

welch_bounds <- function(sx, sy, rho, level) {
    nx <- nrow(sx$values)
    ny <- nrow(sy$values)
    vx <- rho^2 * sx$var / nx
    vy <- sy$var / ny
    df <- (vx + vy)^2 / (vx^2 / (nx - 1) + vy^2 / (ny - 1))
    h <- qt((1 + level) / 2, df) * sqrt(vx + vy)
    d <- rho * sx$mean - sy$mean
    cbind(d - h, d + h)
}

test_that("the two-sample q is the package's to the bit on the pairs the simulation takes", {
    sx <- normal_sides(5, 4, 4401)
    sy <- normal_sides(8, 4, 4402)
    b <- two_sample_bounds(sx, sy, 4, 0.9)
    for (i in 1:4)
        expect_identical(c(robLocTest(4 * sx$values[, i], sy$values[, i], conf.level = 0.9)$conf.int),
                         b[i, ])
})

test_that("the two-sample interval covers at its level at the normal, whatever the spread ratio", {
    skip_on_cran()
    # 100,000 pairs per cell: the simulation error of a coverage is at most
    # 0.095 points (at 90%).  Both sides from 5: no cell more than 1 point
    # from the level (the worst, at equal spreads with 5 and 6 values, is
    # about 0.9 points above it: the one correction per cell trades that
    # excess for the coverage at unequal spreads).  The cells with a side
    # of 3 or 4: the worst no further from the level than the worst of
    # Welch's t on the same samples.
    R <- 100000L
    sides_x <- lapply(3:10, function(n) normal_sides(n, R, 88000 + n))
    sides_y <- lapply(3:10, function(n) normal_sides(n, R, 89000 + n))
    for (level in c(0.90, 0.95, 0.99)) {
        small <- welch_small <- 0
        for (nx in 3:10) for (ny in 3:10) for (rho in c(1 / 4, 1, 4)) {
            b <- two_sample_bounds(sides_x[[nx - 2]], sides_y[[ny - 2]], rho, level)
            cover <- mean(b[, 1] <= 0 & 0 <= b[, 2])
            err <- abs(cover - level)
            if (min(nx, ny) >= 5) {
                label <- sprintf("coverage %.4f at n = %d, %d, ratio %g, level %.2f", cover, nx,
                                 ny, rho, level)
                expect_gt(cover, level - 0.01, label = label)
                expect_lt(cover, level + 0.01, label = label)
                next
            }
            w <- welch_bounds(sides_x[[nx - 2]], sides_y[[ny - 2]], rho, level)
            small <- max(small, err)
            welch_small <- max(welch_small, abs(mean(w[, 1] <= 0 & 0 <= w[, 2]) - level))
        }
        expect_lte(small, welch_small,
                   label = sprintf("worst error with a side of 3 or 4 at %.2f, %.4f (Welch %.4f)",
                                   level, small, welch_small))
    }
})

test_that("swapping x and y negates the interval, and the formula method is the default's", {
    set.seed(21)
    for (n in list(c(3, 3), c(4, 9), c(10, 6), c(12, 31), c(70, 5))) {
        x <- rnorm(n[1], 3, 2)
        y <- rnorm(n[2], 1, 0.5)
        for (alt in c("two.sided", "less", "greater")) {
            a <- robLocTest(x, y, mu = 0.5, alternative = alt, conf.level = 0.9)
            opp <- c(two.sided = "two.sided", less = "greater", greater = "less")[[alt]]
            b <- robLocTest(y, x, mu = -0.5, alternative = opp, conf.level = 0.9)
            expect_identical(c(a$conf.int), -rev(c(b$conf.int)))
            expect_identical(a$p.value, b$p.value)
            expect_identical(a$statistic, -b$statistic)
        }
        d <- data.frame(v = c(x, y), g = factor(rep(c("b", "a"), n), levels = c("b", "a")))
        f <- robLocTest(v ~ g, data = d, mu = 0.5, conf.level = 0.9)
        r <- robLocTest(x, y, mu = 0.5, conf.level = 0.9)
        expect_identical(f[c("statistic", "parameter", "p.value", "conf.int", "null.value", "stderr")],
                         r[c("statistic", "parameter", "p.value", "conf.int", "null.value", "stderr")])
        expect_identical(unname(f$estimate), unname(r$estimate))
        expect_identical(names(f$estimate), c("robLoc in group b", "robLoc in group a"))
        expect_identical(f$data.name, "v by g")
        expect_identical(robLocTest(formula = v ~ g, data = d, mu = 0.5, conf.level = 0.9)$conf.int,
                         f$conf.int)
        # the estimates are robLoc's to the bit
        expect_identical(unname(r$estimate), c(robLoc(x), robLoc(y)))
    }
    # subset and value ~ 1
    d <- data.frame(v = c(1, 5, 2, 4, 3, 9, 8, 7), g = rep(1:2, 4), k = rep(c(TRUE, FALSE), c(6, 2)))
    expect_identical(robLocTest(v ~ g, data = d, subset = k)$conf.int,
                     robLocTest(c(1, 2, 3), c(5, 4, 9))$conf.int)
    expect_identical(robLocTest(v ~ 1, data = d, mu = 2)$conf.int, robLocTest(d$v, mu = 2)$conf.int)
})

test_that("paired is the one-sample test of x - y, to the bit, a pair with a missing value dropped whole", {
    set.seed(5)
    for (n in c(3, 4, 8, 15)) {
        x <- rnorm(n, 10)
        y <- x + rnorm(n, 1, 0.3)
        for (alt in c("two.sided", "less")) {
            p <- robLocTest(x, y, mu = -1, paired = TRUE, alternative = alt, conf.level = 0.9)
            o <- robLocTest(x - y, mu = -1, alternative = alt, conf.level = 0.9)
            keep <- c("statistic", "parameter", "p.value", "conf.int", "stderr", "alternative")
            expect_identical(p[keep], o[keep])
            expect_identical(unname(p$estimate), unname(o$estimate))
        }
    }
    x <- c(1, 2, NA, 4, 5, 6)
    y <- c(0, NA, 1, 2, 2, 2.5)
    expect_identical(robLocTest(x, y, paired = TRUE, na.rm = TRUE)$conf.int,
                     robLocTest(x[c(1, 4:6)] - y[c(1, 4:6)])$conf.int)
    expect_identical(c(robLocTest(x, y, paired = TRUE)$conf.int), c(NA_real_, NA_real_))
})

test_that("the interval is equivariant under a + b x applied to both samples", {
    set.seed(9)
    x <- rnorm(6)
    y <- rnorm(4, 1, 3)
    ci <- c(robLocTest(x, y)$conf.int)
    for (ab in list(c(10, 3), c(-4, -0.5), c(1e6, 1e-3))) {
        got <- c(robLocTest(ab[1] + ab[2] * x, ab[1] + ab[2] * y)$conf.int)
        want <- sort(ab[2] * ci)
        expect_lt(max(abs(got - want)) / (abs(ab[2]) * diff(ci)), 1e-6)
    }
    expect_identical(c(robLocTest(x * 2^-30, y * 2^-30)$conf.int), ci * 2^-30)
})

test_that("the test inverts the interval, and the result is an htest broom can tidy", {
    set.seed(13)
    x <- rnorm(5)
    y <- rnorm(9, 2)
    for (level in c(0.5, 0.9, 0.99, 0.9999)) {
        ci <- robLocTest(x, y, conf.level = level)$conf.int
        for (b in ci) expect_equal(robLocTest(x, y, mu = b)$p.value, 1 - level, tolerance = 1e-6)
    }
    r <- robLocTest(x, y, mu = 1)
    expect_s3_class(r, "htest")
    expect_identical(r$parameter, c(n_x = 5L, n_y = 9L))
    expect_identical(r$null.value, c("difference in location" = 1))
    expect_output(print(r), "true difference in location is not equal to 1")
    skip_if_not_installed("broom")
    # the columns of t.test's tidy: the difference the interval is for, then
    # the two estimates; the two sizes; no message
    expect_silent(t <- broom::tidy(r))
    expect_identical(names(t), c("estimate", "estimate1", "estimate2", "statistic", "p.value",
                                 "n_x", "n_y", "conf.low", "conf.high", "method", "alternative"))
    expect_identical(nrow(t), 1L)
    expect_identical(t$estimate, robLoc(x) - robLoc(y))
    expect_identical(c(t$n_x, t$n_y), c(5L, 9L))
    expect_identical(t$estimate1, robLoc(x))
    expect_identical(t$estimate2, robLoc(y))
    expect_identical(c(t$conf.low, t$conf.high), c(r$conf.int))
    expect_identical(t$p.value, r$p.value)
    one <- broom::tidy(robLocTest(x))
    expect_identical(names(one), c("estimate", "statistic", "p.value", "parameter", "conf.low",
                                   "conf.high", "method", "alternative"))
    expect_identical(one$estimate, robLoc(x))
    expect_identical(names(broom::tidy(robLocTest(x, y, paired = FALSE))), names(t))
    # dates: the difference a difftime, as the interval's bounds
    d <- broom::tidy(robLocTest(as.Date("2026-01-01") + c(0, 3, 7, 8, 30),
                                as.Date("2026-01-01") + c(1, 2, 2, 5)))
    expect_s3_class(d$estimate, "difftime")
    expect_s3_class(d$conf.low, "difftime")
})

test_that("fewer than 3 values on a side give the estimates and no interval", {
    r <- robLocTest(c(1, 2), c(3, 4, 5, 9))
    expect_identical(unname(r$estimate), c(1.5, robLoc(c(3, 4, 5, 9))))
    expect_identical(c(r$conf.int), c(NA_real_, NA_real_))
    expect_identical(r$p.value, NA_real_)
    expect_identical(c(robLocTest(numeric(), c(3, 4, 5))$conf.int), c(NA_real_, NA_real_))
})

test_that("dates and times: differences as difftime, printed in the user's class", {
    d1 <- as.Date("2026-03-01") + c(0, 3, 5, 6, 9, 40)
    d2 <- as.Date("2026-02-20") + c(1, 2, 4, 8, 3)
    r <- robLocTest(d1, d2, mu = as.difftime(7, units = "days"))
    expect_s3_class(r$conf.int, "difftime")
    expect_identical(units(r$conf.int), "days")
    expect_s3_class(r$estimate, "Date")
    expect_identical(unclass(r$conf.int)[1:2], c(robLocTest(unclass(d1), unclass(d2), mu = 7)$conf.int))
    expect_output(print(r), "not equal to 7 days")
    # one sample: the null value is printed as a date
    expect_output(print(robLocTest(d1, mu = as.Date("2026-03-04"))), "not equal to 2026-03-04")
    # difftimes keep the units of x, y converted to them
    h <- as.difftime(c(1, 2, 3.5, 2.2), units = "hours")
    m <- as.difftime(c(30, 45, 20, 80, 50), units = "mins")
    r <- robLocTest(h, m)
    expect_identical(units(r$conf.int), "hours")
    expect_equal(c(unclass(r$conf.int)), c(robLocTest(c(1, 2, 3.5, 2.2), c(30, 45, 20, 80, 50) / 60)$conf.int))
    # POSIXct in seconds; paired dates give a difftime in days
    t1 <- as.POSIXct("2026-03-01 12:00", tz = "UTC") + c(0, 30, 50, 70, 95)
    expect_identical(units(robLocTest(t1, t1 - 60)$conf.int), "secs")
    expect_s3_class(robLocTest(d1[1:5], d2, paired = TRUE)$estimate, "difftime")
})

test_that("refused inputs name the argument", {
    x <- c(1, 4, 2, 8, 5)
    d <- data.frame(v = 1:6, g = rep(1:3, 2))
    cases <- list(
        list(quote(robLocTest(x, "a")), "'y' must be a double, integer or logical vector, not a character"),
        list(quote(robLocTest(x, factor(1:3))), "'y' .* not a factor"),
        list(quote(robLocTest(x, as.Date("2026-01-01") + 1:3)), "'y' .* not a Date"),
        list(quote(robLocTest(as.Date("2026-01-01") + 1:3, 1:3)), "'y' must be a Date like 'x'"),
        list(quote(robLocTest(x, 1:4, paired = TRUE)), "same length .* not 5 and 4"),
        list(quote(robLocTest(x, paired = TRUE)), "'paired' = TRUE needs 'y'"),
        list(quote(robLocTest(x, 1:5, paired = NA)), "'paired' must be TRUE or FALSE"),
        list(quote(robLocTest(v ~ g, data = d)), "group of 'x', g, must have exactly 2 levels, not 3"),
        list(quote(robLocTest(x, 1:5, junk = 1)), "unused argument: junk"))
    for (case in cases) {
        cnd <- tryCatch(eval(case[[1]]), error = identity)
        expect_s3_class(cnd, "ostiv_error_argument")
        expect_match(conditionMessage(cnd), case[[2]], info = deparse(case[[1]]))
        expect_identical(conditionCall(cnd)[[1]], quote(robLocTest))
    }
})

test_that("tied data: a MAD of 0 gives an interval from the data's resolution, and says so", {
    r <- robLocTest(c(1, 1, 1, 2))
    expect_gt(diff(c(r$conf.int)), 0)
    expect_output(print(r), "MAD of 0")
    expect_warning(r <- robLocTest(c(2, 2, 2, 2)), class = "ostiv_warning_tied")
    expect_identical(c(r$conf.int), c(NA_real_, NA_real_))
    expect_warning(robLocTest(c(1, 2, 3), c(5, 5, 5)), class = "ostiv_warning_tied")
    # no ties, no change: the method says nothing of them
    expect_identical(robLocTest(c(1, 2, 4, 7))$method, "Studentised robLoc, calibrated at the normal")
})

test_that("on rounded normal data the interval covers as the help states", {
    skip_on_cran()
    # Normal data (sd 1) rounded to 1/4, 1/2 and 1 about a location drawn
    # uniformly over the grid: coverage at least the level less 1 point,
    # with 4,000 samples per cell (simulation error at most 0.5 points),
    # the samples that all tie, which get no interval, left out.
    R <- 4000L
    for (g in c(0.25, 0.5, 1)) for (n in 3:10) {
        set.seed(91000 + 10 * n + 4 * g, kind = "Mersenne-Twister", normal.kind = "Inversion")
        u <- runif(R, 0, g)
        x <- g * round((rep(u, each = n) + rnorm(R * n)) / g)
        k <- rep(seq_len(R), each = n)
        for (level in c(0.90, 0.95, 0.99)) {
            r <- suppressWarnings(robLocScale(x, by = k, conf.level = level))
            ok <- !is.na(r$lower)
            cover <- mean(r$lower[ok] <= u[ok] & u[ok] <= r$upper[ok])
            expect_gt(cover, level - 0.01,
                      label = sprintf("coverage %.4f at grid %g, n = %d, level %.2f", cover, g, n, level))
        }
    }
})

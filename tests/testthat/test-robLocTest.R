# robLocTest and robLocScale(conf.level = ): robLoc's interval, calibrated
# at the normal.  The oracle for the calibration is the normal itself: fresh
# samples, drawn with seeds the table (inst/scripts/interval-table.R, seeds
# 20261217 + n) did not use, must be covered at the nominal level.

test_that("the interval covers at its level at the normal, n = 3 to 10", {
    skip_on_cran()
    # 20,000 samples per n: the simulation error of a coverage is at most
    # 0.21 percentage points (at 90%), against the 1 point allowed.
    R <- 20000L
    for (n in 3:10) {
        set.seed(77000 + n, kind = "Mersenne-Twister", normal.kind = "Inversion")
        y <- rnorm(R * n, mean = 5, sd = 2)
        g <- rep(seq_len(R), each = n)
        for (level in c(0.90, 0.95, 0.99)) {
            r <- robLocScale(y, by = g, conf.level = level)
            cover <- mean(r$lower <= 5 & 5 <= r$upper)
            expect_lt(abs(cover - level), 0.01,
                      label = sprintf("coverage %.4f at n = %d, level %.2f", cover, n, level))
        }
    }
})

test_that("past the table the interval tends to the normal one", {
    # At n = 2000 the excess of q over the normal quantile is 1 / 40 of
    # its value at n = 50, and the sandwich is the asymptotic SE.
    set.seed(5)
    x <- rnorm(2000)
    r <- robLocTest(x, conf.level = 0.95)
    q <- (r$conf.int[2] - r$estimate) / r$stderr
    expect_equal(unname(q), qnorm(0.975), tolerance = 0.003)
    # The sandwich at the normal: sd / sqrt(n) / sqrt(efficiency 0.984).
    expect_equal(r$stderr, 1 / sqrt(2000 * 0.984), tolerance = 0.05)
})

test_that("the result is an htest whose estimate is robLoc's and whose test inverts the interval", {
    set.seed(11)
    for (n in c(3, 4, 7, 10, 60)) {
        x <- rnorm(n, 10, 3)
        r <- robLocTest(x, mu = 9)
        expect_s3_class(r, "htest")
        expect_identical(unname(r$estimate), robLoc(x))
        expect_identical(r$parameter, c(n = as.integer(n)))
        expect_identical(attr(r$conf.int, "conf.level"), 0.95)
        expect_identical(r$data.name, "x")
        expect_identical(r$null.value, c(location = 9))
        expect_output(print(r), "95 percent confidence interval")
        # mu at a bound of the 1 - a interval has the two-sided p-value a;
        # at the estimate, 1.
        for (level in c(0.8, 0.95, 0.999)) {
            ci <- robLocTest(x, conf.level = level)$conf.int
            for (b in ci)
                expect_equal(robLocTest(x, mu = b)$p.value, 1 - level, tolerance = 1e-6)
        }
        expect_equal(robLocTest(x, mu = robLoc(x))$p.value, 1)
        # One-sided: the bound at L is the two-sided one at 2 L - 1, and the
        # p-values of the two sides add up to 1.
        up <- robLocTest(x, alternative = "less", conf.level = 0.975)$conf.int
        lo <- robLocTest(x, alternative = "greater", conf.level = 0.975)$conf.int
        expect_identical(c(lo[1], up[2]), c(r$conf.int))
        expect_identical(c(up[1], lo[2]), c(-Inf, Inf))
        expect_equal(robLocTest(x, mu = 9, alternative = "less")$p.value +
                     robLocTest(x, mu = 9, alternative = "greater")$p.value, 1)
        expect_equal(robLocTest(x, mu = 9, alternative = "greater")$p.value,
                     if (r$statistic > 0) r$p.value / 2 else 1 - r$p.value / 2)
    }
    # Far beyond the table: a small p-value, never 0 for a finite statistic.
    x <- c(100, 100.1, 99.9, 100.2, 99.8)
    p <- robLocTest(x)$p.value
    expect_gt(p, 0)
    expect_lt(p, 1e-4)
})

test_that("the interval is equivariant under a + b x", {
    set.seed(3)
    for (n in c(3, 5, 9)) {
        x <- rnorm(n)
        ci <- robLocTest(x)$conf.int
        for (ab in list(c(10, 3), c(-4, -0.5), c(1e6, 1e-3))) {
            got <- robLocTest(ab[1] + ab[2] * x)$conf.int
            want <- sort(ab[1] + ab[2] * c(ci))
            # robLoc is equivariant to its tol (1.5e-8 of the scale); 1e6 +
            # 1e-3 x rounds x to 1e-7 of its spread
            expect_lt(max(abs(c(got) - want)) / (abs(ab[2]) * diff(c(ci))), 1e-6)
        }
        # A power of two scales every step exactly: to the bit.
        expect_identical(c(robLocTest(x * 2^-20)$conf.int), c(ci) * 2^-20)
    }
})

test_that("robLocScale(conf.level = ) gives robLocTest's interval for every group, to the bit", {
    set.seed(8)
    sizes <- c(1, 2, 3, 3, 4, 5, 6, 8, 10, 12, 30, 55)
    y <- unlist(lapply(sizes, rnorm))
    g <- rep(seq_along(sizes), sizes)
    # ties, a MAD of 0, an infinite value, an infinite median, missing values
    y[g == 5] <- c(1, 1, 1, 2)
    y[g == 4] <- c(2, 2, 5)
    y[g == 7][2] <- Inf
    y[g == 6] <- c(-Inf, -Inf, -Inf, 0, 1)
    y[g == 8][3] <- NA
    for (na.rm in c(FALSE, TRUE)) for (level in c(0.5, 0.95, 0.9999)) {
        r <- robLocScale(y, by = g, conf.level = level, na.rm = na.rm)
        expect_identical(names(r), c("g", "n", "loc", "scale", "lower", "upper"))
        for (k in seq_along(sizes)) {
            t <- robLocTest(y[g == k], conf.level = level, na.rm = na.rm)
            expect_identical(c(r$lower[k], r$upper[k]), c(t$conf.int), info = paste(k, level))
            expect_identical(r$loc[k], unname(t$estimate))
        }
        expect_identical(robLocScale(y[g == 10], conf.level = level)[c("lower", "upper")],
                         r[10, c("lower", "upper")], ignore_attr = TRUE)
    }
    # the formula method passes conf.level on; without it, no columns
    d <- data.frame(v = y, k = g)
    expect_identical(robLocScale(v ~ k, data = d, conf.level = 0.9)$upper,
                     robLocScale(y, by = g, conf.level = 0.9)$upper)
    expect_identical(names(robLocScale(y, by = g)), c("g", "n", "loc", "scale"))
})

test_that("special samples get the interval the estimators imply", {
    na <- c(NA_real_, NA_real_)
    expect_identical(c(robLocTest(c(1, 2))$conf.int), na)                  # n < 3
    expect_identical(robLocTest(c(Inf, Inf))$p.value, NA_real_)
    expect_identical(robLocTest(c(1, 2))$estimate, c(robLoc = 1.5))
    expect_identical(c(robLocTest(c(1, 2, NA, 4))$conf.int), na)           # NA kept
    expect_identical(robLocTest(c(1, 2, NA, 4))$parameter, c(n = 4L))
    expect_identical(robLocTest(c(1, 2, NA, 4), na.rm = TRUE)$parameter, c(n = 3L))
    expect_identical(c(robLocTest(numeric())$conf.int), na)
    # MAD 0: the sandwich with the resolution of the data, 2, as the MAD,
    # plus 2 / 10
    x <- c(3, 3, 3, 3, 8, 1)
    r <- robLocTest(x, mu = 3)
    p <- tanh((x - 3) / (2 * 1.4826) / 2)
    se <- 2 * (2 * 1.4826) * sqrt(sum(p^2)) / sum(1 - p^2) + 0.2
    expect_equal(r$stderr, se, tolerance = 1e-14)
    expect_identical(r$p.value, 1)
    expect_match(r$method, "a MAD of 0: SE from the resolution of the data")
    expect_identical(c(robLocTest(c(-Inf, -Inf, -Inf, 0))$conf.int), c(-Inf, -Inf))
    expect_identical(c(robLocTest(c(1, 2, 3, Inf, Inf, -Inf))$conf.int), c(-Inf, Inf))  # MAD Inf
    # one infinite value is an outlier like any other
    ci <- robLocTest(c(1, 2, 3, 4, 5, Inf))$conf.int
    expect_true(all(is.finite(ci)))
    # three values: ADM / sqrt(3) as SE; two tying values still give a spread
    r <- robLocTest(c(1, 1, 4))
    expect_equal(r$stderr, mean(abs(c(1, 1, 4) - 1)) * sqrt(pi / 2) / sqrt(3))
})

test_that("dates and times get their interval in the class of x", {
    d <- as.Date("2024-03-01") + c(0, 3, 5, 6, 9, 40)
    r <- robLocTest(d, mu = as.Date("2024-03-02"))
    expect_s3_class(r$conf.int, "Date")
    expect_s3_class(r$estimate, "Date")
    expect_identical(unclass(r$conf.int), unclass(robLocTest(unclass(d), mu = unclass(as.Date("2024-03-02")))$conf.int))
    expect_identical(r$p.value, robLocTest(d, mu = 1 + unclass(as.Date("2024-03-01")))$p.value)
    tt <- as.POSIXct("2024-03-01 12:00", tz = "UTC") + c(0, 30, 50, 70, 95)
    r <- robLocTest(tt)
    expect_s3_class(r$conf.int, "POSIXct")
    expect_identical(attr(r$conf.int, "tzone"), "UTC")
    g <- rep(1:2, c(3, 2))
    b <- robLocScale(tt, by = g, conf.level = 0.9)
    expect_s3_class(b$lower, "POSIXct")
    expect_identical(unclass(b$upper[1]), unclass(robLocTest(tt[1:3], conf.level = 0.9)$conf.int[2]))
    expect_identical(b$lower[2], .POSIXct(NA_real_, tz = "UTC"))
})

test_that("bad conf.level, mu and alternative are refused, showing the value", {
    x <- c(1, 4, 2, 8, 5)
    cases <- list(
        list(quote(robLocTest(x, conf.level = 1)), "'conf.level'.* not 1$"),
        list(quote(robLocTest(x, conf.level = 0)), "not 0$"),
        list(quote(robLocTest(x, conf.level = NA)), "not NA"),
        list(quote(robLocTest(x, conf.level = "0.95")), "not \"0.95\""),
        list(quote(robLocTest(x, conf.level = c(0.9, 0.95))), "of length 2"),
        list(quote(robLocTest(x, conf.level = 0.99999)), "0.99999 is beyond .* reaches 0.9999"),
        list(quote(robLocTest(x, mu = NA)), "'mu' .* not NA"),
        list(quote(robLocTest(x, mu = Inf)), "'mu' .* not Inf"),
        list(quote(robLocTest(x, mu = "a")), "'mu' .* not \"a\""),
        list(quote(robLocTest(as.Date("2024-01-01") + 1:4, mu = Sys.time())), "'mu' .* POSIXct"),
        list(quote(robLocTest(x, alternative = "two")), "'alternative' .* not \"two\""),
        list(quote(robLocScale(x, conf.level = 1.5)), "'conf.level'.* not 1.5"),
        list(quote(robLocScale(x, by = rep(1, 5), conf.level = -1)), "not -1"))
    for (case in cases) {
        cnd <- tryCatch(eval(case[[1]]), error = identity)
        expect_s3_class(cnd, "ostiv_error_argument")
        expect_match(conditionMessage(cnd), case[[2]], info = deparse(case[[1]]))
        expect_identical(conditionCall(cnd)[[1]], case[[1]][[1]])
    }
    # one-sided levels reach further
    expect_silent(robLocTest(x, alternative = "less", conf.level = 0.99994))
})

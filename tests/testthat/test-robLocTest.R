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
    # Far beyond the table: a small p-value, positive while the tail is
    # above the smallest double; past that 0, as t.test gives it (pt and
    # pnorm underflow alike).
    x <- c(100, 100.1, 99.9, 100.2, 99.8)
    p <- robLocTest(x)$p.value
    expect_gt(p, 0)
    expect_lt(p, 1e-4)
    expect_identical(robLocTest(1:5, mu = 1e300)$p.value, t.test(1:5, mu = 1e300)$p.value)
    expect_identical(robLocTest(1:5, mu = 1e300)$p.value, 0)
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

# conf.level is matched as R matches the arguments of t.test: by its full
# name or a unique beginning of it, in robLocTest and robLocScale alike
# (its formula method too).
test_that("a shortened conf.level is taken alike by robLocTest and robLocScale", {
    x <- c(1, 4, 2, 8, 5, 3)
    g <- rep(1:2, 3)
    want <- c(robLocTest(x, conf.level = 0.9)$conf.int)
    expect_identical(c(robLocTest(x, conf = 0.9)$conf.int), want)
    got <- robLocScale(x, conf = 0.9)
    expect_identical(c(got$lower, got$upper), want)
    expect_identical(robLocScale(x, by = g, conf = 0.9), robLocScale(x, by = g, conf.level = 0.9))
    df <- data.frame(v = x, g = g)
    expect_identical(robLocScale(v ~ g, df, conf = 0.9), robLocScale(x, by = g, conf.level = 0.9))
    expect_identical(robLocScale(v ~ g, df, fin = TRUE, conf = 0.9),
                     robLocScale(x, by = g, finite.corr = TRUE, conf.level = 0.9))
})

# The edges of the interval, where robLocTest and robLocScale(conf.level = )
# must give the same: the values counted, samples with no interval, and
# samples near the largest double.
test_that("robLocTest counts the values as robLocScale does, missing ones dropped or not", {
    for (x in list(c(NA, NA, NA), c(NA_real_, 1), numeric(0), c(1, 2, NA, 4), c(NaN, 3, 5, 1)))
        for (na.rm in c(FALSE, TRUE))
            expect_identical(robLocTest(x, na.rm = na.rm)$parameter[["n"]],
                             robLocScale(x, na.rm = na.rm)$n,
                             label = paste(deparse(x), "na.rm =", na.rm))
})

test_that("samples with no interval have NA bounds in robLocTest and robLocScale alike", {
    cases <- list(c(-Inf, Inf), c(-Inf, -Inf, Inf, Inf), c(-Inf, Inf, -Inf, Inf, -Inf, Inf),
                  c(1, 2), 5, c(1, NA, 3, 4), numeric(0))
    for (x in cases) {
        t <- robLocTest(x)
        r <- robLocScale(x, conf.level = 0.95)
        label <- deparse(x)
        # identical(), which tells NA from NaN (expect_identical does not)
        na <- c(NA_real_, NA_real_)
        expect_true(identical(c(t$conf.int), na), label = label)
        expect_true(identical(c(r$lower, r$upper), na), label = label)
        if (!length(x)) next
        g <- robLocScale(c(x, 1:4), by = rep(1:2, c(length(x), 4)), conf.level = 0.95)
        expect_true(identical(c(g$lower[1], g$upper[1]), na), label = paste(label, "grouped"))
    }
})

test_that("samples near the largest double get the finite interval their estimates imply", {
    # Scaling by a power of two scales every step exactly: the interval of
    # x / 2^4 times 2^4 is the oracle, where x's own arithmetic would
    # overflow (the MAD times 1.4826; the sum of 3 deviations; 2 s times
    # the root of a sum over many values).
    set.seed(4)
    cases <- list("5 values" = c(-1.3e308, 1.3e308, -1.25e308, 1.25e308, 0),
                  "3 values" = c(-1.7e308, 0, 1.7e308),
                  "9 values" = c(-1.6e308, 1.6e308, -1.5e308, 1.5e308, 1e308, -1e308, 0, 2, 1.7e308),
                  "2e5 values" = rnorm(2e5) * 1e306)
    for (label in names(cases)) {
        x <- cases[[label]]
        t <- robLocTest(x, mu = 1e307)
        small <- robLocTest(x / 16, mu = 1e307 / 16)
        expect_true(is.finite(robScale(x)), label = label)
        expect_identical(t$stderr, small$stderr * 16, label = label)
        expect_identical(c(t$conf.int), c(small$conf.int) * 16, label = label)
        expect_identical(t$statistic, small$statistic, label = label)
        expect_identical(t$p.value, small$p.value, label = label)
        expect_true(is.finite(t$stderr) && t$p.value > 0, label = label)
        r <- robLocScale(x, conf.level = 0.95)
        expect_identical(c(r$lower, r$upper), c(robLocTest(x)$conf.int), label = label)
        g <- robLocScale(c(x, x / 16), by = rep(1:2, each = length(x)), conf.level = 0.95)
        expect_identical(c(g$lower[1], g$upper[1]), c(robLocTest(x)$conf.int), label = label)
    }
})

test_that("without an interval the printed test says why, and where to read on", {
    # the printed text, its lines (print.htest wraps the method) joined
    printed <- function(x, ...) gsub("\\s+", " ", paste(capture.output(print(robLocTest(x, ...))),
                                                         collapse = " "))
    for (x in list(1, c(1, 2), numeric(0)))
        expect_match(printed(x), "no interval below 3 values; see ?robLocTest", fixed = TRUE)
    expect_match(printed(c(NA, NA, NA), na.rm = TRUE), "no interval below 3 values", fixed = TRUE)
    expect_match(printed(c(1, NA, 3, 4)), "x has missing values (na.rm = FALSE)", fixed = TRUE)
    expect_false(grepl("no interval", printed(c(1, 5, 2, 8)), fixed = TRUE))
})

test_that("the widest level the help gives is the widest the code takes", {
    rd <- tools::Rd_db("ostiv")
    text <- gsub("\\s+", " ", paste(capture.output(tools::Rd2txt(rd[["robLocTest.Rd"]])),
                                    collapse = " "))
    most <- regmatches(text, regexec("at most ([0-9.]+) \\(two-sided; ([0-9.]+) one-sided\\)", text))[[1]]
    expect_length(most, 3L)
    two <- as.numeric(most[2])
    one <- as.numeric(most[3])
    x <- c(1, 4, 2, 8, 5)
    expect_silent(robLocTest(x, conf.level = two))
    expect_silent(robLocScale(x, conf.level = two))
    expect_silent(robLocTest(x, alternative = "less", conf.level = one))
    beyond <- list(quote(robLocTest(x, conf.level = two + 1e-7)),
                   quote(robLocScale(x, conf.level = two + 1e-7)),
                   quote(robLocTest(x, alternative = "greater", conf.level = one + 1e-7)))
    for (b in beyond)
        expect_error(eval(b), "beyond the calibration", class = "ostiv_error_argument",
                     label = deparse(b))
})

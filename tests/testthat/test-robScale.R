# robScale's own rules: maxit, a documented value where the equation has no
# root, small n, outliers, infinite values, finite.corr and subnormal data.
# That it is solved to tol is in test-solved.R.

test_that("maxit bounds the evaluations, and stopping short of tol warns", {
    y <- c(52.5, 61.8, 49.5, 52.7)
    expect_identical(robScale(y, maxit = 0), mad(y))
    w <- expect_warning(short <- robScale(y, maxit = 2), class = "ostiv_warning_maxit")
    expect_s3_class(w, "ostiv_warning")
    expect_identical(w$call, quote(robScale(y, maxit = 2)))
    expect_match(conditionMessage(w), "robScale.*maxit = 2")
    expect_true(is.finite(short) && short > 0)
    # Enough evaluations: no warning, and the same number as the default.
    expect_silent(robScale(y, maxit = 1000))
    expect_identical(robScale(y, maxit = 1000), robScale(y))
    expect_silent(for (x in hard_samples(1)) robScale(x))
})

test_that("with half or more of the values at the location there is no root: the MAD, whatever maxit and tol", {
    cases <- list(
        # exactly half at the median: the MAD about it, positive
        list(c(0, 1, 1, 2), NULL), list(c(4, 4, 4, 1, 9, 12), NULL),
        list(c(2, 7, 2, -1), 2),
        # more than half: 0
        list(c(1, 1, 1, 5), NULL), list(c(3, 3, 3, 3, 3, 8, 9), NULL),
        list(c(4, 2, 2, 2, 9), 2), list(c(0, 0, 0, 1e300), NULL),
        list(c(1, 1, 1, 2, Inf), NULL), list(c(1, 1, -Inf, 1, 1), NULL))
    for (case in cases) {
        x <- case[[1]]
        loc <- if (is.null(case[[2]])) median(x) else case[[2]]
        expected <- mad(x, loc)
        for (maxit in c(1, 10, 80, 1000, 1e5)) for (tol in c(1e-12, 1e-3))
            expect_identical(robScale(x, loc = case[[2]], maxit = maxit, tol = tol),
                             expected, label = paste(deparse(x), maxit, tol))
    }
    expect_gt(robScale(c(0, 1, 1, 2)), 0)
    expect_identical(robScale(c(1, 1, 1, 5)), 0)
})

test_that("below 4 values robScale is the ADM about the median; about a given location, the M-estimate", {
    for (x in list(7, c(1, 9), c(3, 3), c(1, 2, 9), c(5, 5, 6), c(2, -Inf, 3)))
        expect_identical(robScale(x), adm(x), label = deparse(x))
    # two tied values of three: the MAD and the M-estimate would be 0
    expect_gt(robScale(c(5, 5, 6)), 0)
    expect_identical(mad(c(5, 5, 6)), 0)
    # x = (1, 2, 5) about 2: about 1.4758, the root of its equation
    # (test-solved.R holds it within tol of that root)
    expect_equal(robScale(c(1, 2, 5), loc = 2), 1.4758, tolerance = 1e-4)
})

test_that("one gross outlier changes robScale by a bounded amount", {
    x <- c(2.2, 2.6, 1.9, 2.4, 2.0, 2.5, 2.1, 2.3)
    clean <- robScale(x)
    results <- vapply(c(1e3, 1e300, Inf), function(out) robScale(c(x, out)), 0)
    # rho is exactly 1 for every outlier far enough out.
    expect_identical(results, rep(results[1], 3))
    expect_lt(results[1], 2 * clean)
    expect_lt(robScale(c(x, -Inf)), 2 * clean)
    expect_gt(sd(c(x, 1e3)), 100 * clean)
})

test_that("robScale is infinite when half the values are, NaN about an infinite median", {
    expect_identical(robScale(c(1, 2, Inf, -Inf)), Inf)
    expect_identical(robScale(c(1, Inf, Inf), loc = 0), Inf)
    expect_identical(robScale(c(1, Inf, Inf)), NaN)
})

test_that("finite.corr makes robScale unbiased at the normal", {
    # Fresh samples (the factors came from other seeds).  With 2e4 samples the
    # simulation error of a mean is about 0.4% at n = 3 and less above; the
    # claim is 0.5%, so allow that plus four simulation errors.
    set.seed(20261227)
    for (n in c(2, 3, 4, 6, 10, 30, 75)) {
        est <- replicate(20000, robScale(rnorm(n), finite.corr = TRUE))
        se <- sd(est) / sqrt(length(est))
        expect_lt(abs(mean(est) - 1), 0.005 + 4 * se, label = paste("n =", n))
    }
    x <- c(4.1, 3.9, 4.4, 4.0, 9.5)
    expect_identical(robScale(x, finite.corr = FALSE), robScale(x))
    expect_gt(robScale(x, finite.corr = TRUE), robScale(x))
    expect_identical(robScale(7, finite.corr = TRUE), 0)
})

test_that("robScale of data in the subnormal range loses bits but still gives the estimate", {
    expect_equal(robScale((1:5) * 1e-310), robScale(1:5) * 1e-310, tolerance = 1e-9)
    expect_equal(robScale(c(1, 2, 2, 3, 7) * 4e-323), robScale(c(1, 2, 2, 3, 7)) * 4e-323,
                 tolerance = 0.1)
    expect_equal(robScale((1:7) * 1e300), robScale(1:7) * 1e300, tolerance = 1e-12)
})

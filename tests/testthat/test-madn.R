test_that("madn agrees with stats::mad, with default and given center and constant", {
    set.seed(20261217)
    samples <- c(
        lapply(1:20, function(n) rnorm(n, 10, 3)),
        lapply(c(5, 8, 13), function(n) as.double(sample(4, n, replace = TRUE))),
        list(c(1, 2, 3, Inf), c(-Inf, 2, 3, 5, 8)))
    for (x in samples) {
        expect_identical(madn(x), mad(x), label = deparse(x))
        expect_identical(madn(x, center = 9.5, constant = 2),
                         mad(x, center = 9.5, constant = 2), label = deparse(x))
    }
    # mad_c on (1, 2, 3, 4, 100) about 3 with constant 2: deviations 2 1 0 1 97.
    expect_identical(madn(c(1, 2, 3, 4, 100), center = 3, constant = 2), 2)
})

test_that("madn centres at the median of the values left after dropping missing ones", {
    expect_identical(madn(c(1, NA, 2, 10, NaN), na.rm = TRUE), mad(c(1, 2, 10)))
})

test_that("madn about an infinite median is NaN", {
    expect_identical(madn(c(1, Inf, Inf)), NaN)
    expect_identical(madn(c(-Inf, 1, Inf, 2, Inf, Inf)), NaN)
    expect_identical(madn(c(-Inf, Inf)), NaN)   # the median is NaN itself
    expect_identical(madn(c(1, Inf, Inf), center = 1), Inf)
    # a zero constant times an infinite deviation, as stats::mad gives it
    expect_identical(madn(c(Inf, Inf, 1), center = 0, constant = 0),
                     mad(c(Inf, Inf, 1), center = 0, constant = 0))
})

test_that("finite.corr makes madn unbiased at the normal and leaves the default alone", {
    set.seed(20261228)
    for (n in c(2, 3, 5, 8, 20, 75)) {
        X <- matrix(rnorm(40000 * n), n)
        est <- apply(X, 2, madn, finite.corr = TRUE)
        se <- sd(est) / sqrt(length(est))
        expect_lt(abs(mean(est) - 1), 0.005 + 4 * se, label = paste("n =", n))
        # the factor scales the MAD and nothing else
        expect_identical(est[1:5], apply(X[, 1:5], 2, madn) * (est[1] / madn(X[, 1])))
    }
    x <- c(4.1, 3.9, 4.4, 4.0, 9.5)
    expect_identical(madn(x, finite.corr = FALSE), mad(x))
    expect_gt(madn(x, finite.corr = TRUE), mad(x))
    expect_identical(madn(7, finite.corr = TRUE), 0)
})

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
})

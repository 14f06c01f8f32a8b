tol_default <- sqrt(.Machine$double.eps)
c_rho <- 0.37394112142347236

# The root of mean(rho((x - m) / S)) - 1/2 with rho(u) = tanh(u / (2c))^2,
# found without the package.
robScale_root <- function(x, m) {
    f <- function(S) mean(tanh((x - m) / (2 * c_rho * S))^2) - 0.5
    uniroot(f, c(1e-3, 1e3) * mad(x, m), tol = 1e-14)$root
}

test_that("robScale starts at the MAD about the median and passes tol as it is", {
    set.seed(20261223)
    for (n in c(2:12, 25)) {
        x <- rnorm(n, 5, 2)
        m <- median(x)
        expect_identical(robScale(x), .Call(C_robScale_c, x, m, mad(x), 80L, tol_default))
        expect_identical(robScale(x, loc = 4, maxit = 3L, tol = 1e-3),
                         .Call(C_robScale_c, x, 4, mad(x, 4), 3L, 1e-3))
    }
})

test_that("robScale solves its estimating equation", {
    set.seed(20261224)
    for (n in c(3, 7, 10, 40)) {
        x <- rt(n, df = 3)
        expect_equal(robScale(x), robScale_root(x, median(x)), tolerance = 1e-7)
        expect_equal(robScale(x, loc = 0.5), robScale_root(x, 0.5), tolerance = 1e-7)
    }
    # x = (1, 2, 5) about 2: about 1.4758, robScale_root(c(1, 2, 5), 2).
    expect_equal(robScale(c(1, 2, 5), loc = 2), 1.4758, tolerance = 1e-4)
})

test_that("robScale is equivariant: a * x + b scales it by |a|", {
    set.seed(20261225)
    x <- rnorm(9)
    for (a in c(3, -0.5, 1e3)) for (b in c(0, 7, -1e4))
        expect_equal(robScale(a * x + b), abs(a) * robScale(x), tolerance = 1e-7,
                     label = paste(a, b))
})

test_that("robScale does not depend on the units of x", {
    set.seed(20261226)
    x <- rnorm(8, 3)
    expect_identical(robScale(x * 2^40), robScale(x) * 2^40)
    expect_identical(robScale(x * 2^-40), robScale(x) * 2^-40)
    expect_equal(robScale(x * 1e12) / 1e12, robScale(x), tolerance = 1e-7)
    expect_equal(robScale(x * 1e-12) / 1e-12, robScale(x), tolerance = 1e-7)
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

test_that("robScale is 0 when more than half of the values equal the location", {
    # The iteration from any positive start only shrinks: after k passes it
    # is far below the start, and still not 0, so no start value can stand
    # in for the estimate.
    x <- c(1, 1, 1, 5)
    shrunk <- .Call(C_robScale_c, x, 1, adm(x, 1), 80L, tol_default)
    expect_gt(shrunk, 0)
    expect_lt(shrunk, 1e-6 * adm(x, 1))
    for (x in list(7, c(3, 3, 3), c(1, 1, 1, 5), c(1, 1, 1, 2, Inf),
                   c(1, 1, 1, Inf), c(1, 1, -Inf, 1, 1), c(0, 0, 0, 1e300)))
        expect_identical(robScale(x), 0, label = deparse(x))
    expect_identical(robScale(c(1, 1, 1, 5), maxit = 0), 0)
    expect_identical(robScale(c(4, 2, 2, 2, 9), loc = 2), 0)
    expect_identical(robScale(c(2, 2, 2), loc = 2), 0)
    expect_gt(robScale(c(2, 2, 2), loc = 3), 0)
})

test_that("robScale is infinite when half the values are, NaN about an infinite median", {
    expect_identical(robScale(c(1, 2, Inf, -Inf)), Inf)
    expect_identical(robScale(c(1, Inf, Inf), loc = 0), Inf)
    expect_identical(robScale(c(1, Inf, Inf)), NaN)
})

test_that("maxit 0 returns the start value", {
    x <- c(1, 2, 3, 4, 12)
    expect_identical(robScale(x, maxit = 0), mad(x))
    expect_identical(robScale(x, loc = 0, maxit = 0L), mad(x, 0))
})

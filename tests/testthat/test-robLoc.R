tol_default <- sqrt(.Machine$double.eps)

# The root of sum(psi((x - t) / s)) with psi(u) = tanh(u / 2), found without
# the package.
robLoc_root <- function(x, s) {
    f <- function(t) sum(tanh((x - t) / (2 * s)))
    uniroot(f, range(x), tol = 1e-14)$root
}

test_that("robLoc starts at the median with the MAD as scale and a relative tolerance", {
    set.seed(20261219)
    for (n in c(4:12, 25)) {
        x <- rnorm(n, 5, 2)
        m <- median(x)
        s <- mad(x)
        expect_identical(robLoc(x), .Call(C_robLoc_c, x, m, s, 80L, tol_default * s))
        expect_identical(robLoc(x, scale = 0.5, maxit = 3L, tol = 1e-3),
                         .Call(C_robLoc_c, x, m, 0.5, 3L, 1e-3 * 0.5))
    }
})

test_that("robLoc solves its estimating equation", {
    set.seed(20261220)
    for (n in c(4, 7, 10, 40)) {
        x <- rt(n, df = 3)
        expect_equal(robLoc(x), robLoc_root(x, mad(x)), tolerance = 1e-7)
        expect_equal(robLoc(x, scale = 2), robLoc_root(x, 2), tolerance = 1e-7)
    }
    # x = (1, 2, 5), scale 1: about 2.4651, robLoc_root(c(1, 2, 5), 1).
    expect_equal(robLoc(c(1, 2, 5), scale = 1), 2.4651, tolerance = 1e-4)
})

test_that("robLoc is location and scale equivariant", {
    set.seed(20261221)
    x <- rnorm(9)
    for (a in c(3, -0.5, 1e3)) for (b in c(0, 7, -1e4))
        expect_equal(robLoc(a * x + b), a * robLoc(x) + b, tolerance = 1e-7,
                     label = paste(a, b))
})

test_that("robLoc does not depend on the units of x", {
    set.seed(20261222)
    x <- rnorm(8, 3)
    # Powers of two scale every rounding error with the data.
    expect_identical(robLoc(x * 2^40), robLoc(x) * 2^40)
    expect_identical(robLoc(x * 2^-40), robLoc(x) * 2^-40)
    expect_equal(robLoc(x * 1e12) / 1e12, robLoc(x), tolerance = 1e-7)
    expect_equal(robLoc(x * 1e-12) / 1e-12, robLoc(x), tolerance = 1e-7)
})

test_that("one gross outlier moves robLoc by a bounded amount", {
    x <- c(2.2, 2.6, 1.9, 2.4, 2.0, 2.5, 2.1, 2.3)
    clean <- robLoc(x)
    results <- vapply(c(1e3, 1e300, Inf), function(out) robLoc(c(x, out)), 0)
    # Beyond some distance the outlier's psi is exactly 1: where it lies no
    # longer matters.
    expect_identical(results[2], results[1])
    expect_identical(results[3], results[1])
    expect_lt(abs(results[1] - clean), 0.5 * mad(x))
    expect_identical(robLoc(c(x, -Inf)) - clean, -(results[1] - clean))
})

test_that("without a usable scale robLoc is the median", {
    cases <- list(
        c(7), c(1, 9), c(1, 2, 9),       # fewer than 4 values
        c(5, 5, 5, 1, 9), c(2, 2, 3, 2), # half or more tie: MAD 0
        c(-Inf, 1, 2, Inf),              # half infinite: MAD Inf
        c(Inf, Inf, Inf, 1))             # median infinite
    for (x in cases) expect_identical(robLoc(x), median(x), label = deparse(x))
    expect_identical(robLoc(c(Inf, Inf, 1), scale = 1), Inf)
    # A given scale is used for any n; a distinct fourth value is enough.
    expect_false(robLoc(c(1, 2, 9), scale = 1) == 2)
    expect_false(robLoc(c(1, 2, 3, 9)) == 2.5)
    expect_identical(robLoc(7, scale = 1), 7)
})

test_that("maxit bounds the iterations", {
    x <- c(1, 2, 3, 4, 12)
    expect_identical(robLoc(x, maxit = 0), 3)
    expect_identical(robLoc(x, maxit = 1),
                     .Call(C_robLoc_c, x, 3, mad(x), 1L, tol_default * mad(x)))
})

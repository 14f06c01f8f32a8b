# Both M-estimates are solved to tol, judged against roots found in 256-bit
# arithmetic (helper-roots-mpfr.R): for any tol, at both ends of the double
# range, and on samples where the equations are hard to solve.  The error is
# relative for the scale and in units of the scale for the location.

tol <- sqrt(.Machine$double.eps)

# Samples on which a plain fixed-point iteration stops more than tol from
# the root, found by tools/roots.R: the worst of 20,000 normal samples of 4 to 10
# values, and samples with two middle values nearly tied.
hard_fixture <- list(
    # robScale 4.4 tol off: n = 9, deviations from the median 0.082 and 0.150
    c(-1.8596670090243403, 1.6103455290625348, -0.22801022985308442, -0.30987519135286412,
      1.5729696841014738, -0.57826369382766241, 0.07667209223182235, 1.5025937942392302,
      -0.38432860840072208),
    # robScale 3.1 tol off, n = 9
    c(-1.6898075530092309, -0.12255799513062811, -0.54905669521866363, -0.34234969513163921,
      0.064492019483041299, -3.5261160962943179, 1.9760386629414537, 1.456881412558549,
      -0.60581043390041378),
    # robScale 2.5 tol off: n = 7, two values 0.017 apart
    c(-0.015648529402605169, -0.20800503804017892, 1.0452814565006097, 1.0624063481224124,
      0.20595744206625238, -0.2548222552357633, -2.7335833325129921),
    # robScale exactly tol off: n = 6, near tie of the middle pair
    c(0.2190367392389056, 1.188283756042892, 0.91679586223010578, 0.27514155711764321,
      1.633561847057365, -0.39189964180196729),
    # robLoc 1.7, 1.5 and 1.5 tol off
    c(0.41910591775868972, -0.27770979356106279, -1.3691202874282853, 0.38956063320075879,
      0.3556970025259516, 0.36283870764195009, -1.2183215537201055),
    c(-1.0313352477327573, 0.37140201237557574, -1.6241123607196113, 0.36652109720175235,
      0.31533115228168929),
    c(0.52740126994790304, 1.0549758461560577, 1.0579837842408242, 1.087636234258414,
      -0.35955013724383061),
    # the two middle values of 9 and of 8 a hair apart
    c(-2.1, -1.3, -0.6, 0.4, 0.4 + 1e-9, 0.9, 1.2, 1.8, 2.5),
    c(-1.9, -0.7, -0.2, 0.3, 0.3 + 1e-12, 1.1, 1.4, 2.2))

test_that("robScale and robLoc are within tol of the root on hard and on ordinary samples", {
    skip_if_not_installed("Rmpfr")
    set.seed(20261229)
    samples <- c(hard_fixture, lapply(sample(4:10, 40, replace = TRUE), rnorm),
                 hard_samples(20261230)[c(301:312, 451:462, 481:492, 511:522)])
    # a positive scale and a root of the scale equation: fewer than half of
    # the values at the median
    samples <- Filter(function(x) 2 * sum(x == median(x)) < length(x), samples)
    rs <- mpfr_scale_roots(samples)
    rl <- mpfr_location_roots(samples)
    for (t in c(tol, 1e-4, 1e-11)) {
        err <- scale_error(vapply(samples, robScale, 0, tol = t), samples, root = rs)
        expect_lte(max(err), t, label = sprintf("robScale, tol %g: worst error / tol %.3g", t, max(err) / t))
        err <- location_error(vapply(samples, robLoc, 0, tol = t), samples, root = rl)
        expect_lte(max(err), t, label = sprintf("robLoc, tol %g: worst error / tol %.3g", t, max(err) / t))
    }
    # about a given location
    few <- samples[1:20]
    err <- scale_error(vapply(few, robScale, 0, loc = 0.25), few, rep(0.25, length(few)))
    expect_lte(max(err), tol)
})

test_that("robLoc with a given scale is within tol of the root, small scales included", {
    skip_if_not_installed("Rmpfr")
    set.seed(20261229)
    # n = 4 with the middle pair 48 scales apart at scale 0.05: the equation
    # is flat there (slope ~1e-8), its root 0.40870254639404574 is 0.032
    # scales from the median 0.40711661632114859
    flat <- c(-0.78907337473921579, -0.92243304387697522, 1.603306607381513,
              1.8831261916137836)
    samples <- c(hard_fixture, list(flat), lapply(sample(4:10, 20, replace = TRUE), rnorm))
    # A scale small against the spread, where the plain iteration crawls:
    # on hard_fixture[[2]] with scale 0.05 the root is -0.34086201338887001.
    for (s in c(2, 0.05)) {
        err <- location_error(vapply(samples, robLoc, 0, scale = s), samples, rep(s, length(samples)))
        expect_lte(max(err), tol,
                   label = sprintf("robLoc, scale %g: worst error / tol %.3g on sample %d",
                                   s, max(err) / tol, which.max(err)))
    }
})

test_that("a tol below what the units can hold gives the solved estimate, not the start", {
    skip_if_not_installed("Rmpfr")
    x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31)
    # The root, 10.0990..., is 0.22 scale units from the median 10.05 (the
    # start); solved means within tol, whatever tol was asked for.
    expect_equal(robLoc(x * 1e-270, tol = 1e-60) / 1e-270, 10.099, tolerance = 1e-4)
    cases <- list(
        list(x * 1e-270, tol = 1e-60), list(x, tol = 5e-324), list(x, tol = 1e-300),
        list(x * 1e-300, tol = 1e-20), list(x * 1e300, tol = 1e-30))
    for (case in cases) {
        y <- case[[1]]
        label <- sprintf("%g * x, tol %g", y[1] / 9.8, case$tol)
        expect_lte(location_error(robLoc(y, tol = case$tol), list(y)), tol, label = label)
        expect_lte(scale_error(robScale(y, tol = case$tol), list(y)), tol, label = label)
        expect_false(robLoc(y, tol = case$tol) == median(y), label = label)
    }
    # a given tiny scale and a given location in tiny units
    y <- x * 1e-300
    for (s in c(1e-300, 2.5e-301))
        expect_lte(location_error(robLoc(y, scale = s, tol = 1e-20), list(y), s), tol,
                   label = paste("scale", s))
    expect_lte(scale_error(robScale(y, loc = 1e-299, tol = 1e-20), list(y), 1e-299), tol)
})

test_that("robLoc and robScale are equivariant: a * x + b moves robLoc with it and scales robScale by |a|", {
    set.seed(20261221)
    x <- rnorm(9)
    for (a in c(3, -0.5, 1e3)) for (b in c(0, 7, -1e4)) {
        label <- paste(a, b)
        expect_equal(robLoc(a * x + b), a * robLoc(x) + b, tolerance = 1e-7, label = label)
        expect_equal(robScale(a * x + b), abs(a) * robScale(x), tolerance = 1e-7, label = label)
    }
})

test_that("both M-estimators scale to the bit across the whole double range", {
    # The MAD of b * 2^1023 overflows (1.4826 * 1.6 * 2^1023), the estimate
    # does not.
    b <- c(-1.7, -1.6, -1e-300, 1e-300, 1.6, 1.7)
    expect_identical(robScale(b * 2^1023), robScale(b) * 2^1023)
    expect_true(is.finite(robScale(b * 2^1023)))
    set.seed(20261231)
    samples <- list(b, c(-1.7, -1.6, -0.3, 0.2, 1.6, 1.7, 0.9), c(1.75, -1.75, 1.7, 0.1, -1.6),
                    rnorm(8), rnorm(8, 3), rnorm(5), c(0.2, 1, 1.1, 1.3), c(0.2, 1, 1.1, 1.3, 4))
    # every k for which x * 2^k keeps every value exactly (normal numbers):
    # both ends, and both sides of the window beyond which the passes run
    # on rescaled data
    for (x in samples) {
        big <- floor(log2(.Machine$double.xmax / max(abs(x))))
        small <- -1022 - floor(log2(min(abs(x)))) + 1
        loc <- robLoc(x)
        s <- robScale(x)
        ks <- c(small, small + 1, -1015, -1000, -950, -900, -899, -600, -1, 1, 600, 899, 900,
                950, 1000, 1015, big - 1, big)
        # (log2 rounds up to big for a largest value that is a power of two)
        for (k in unique(ks[ks >= small & ks <= big & max(abs(x)) * 2^ks < Inf])) {
            label <- paste(deparse(x), k)
            expect_identical(robScale(x * 2^k), s * 2^k, label = label)
            expect_identical(robLoc(x * 2^k), loc * 2^k, label = label)
            expect_identical(robLoc(x * 2^k, scale = 2^k), robLoc(x, scale = 1) * 2^k, label = label)
            expect_identical(robScale(x * 2^k, loc = 0), robScale(x, loc = 0) * 2^k, label = label)
        }
        expect_identical(robScale(x * 2^1000, loc = 2^1000), robScale(x, loc = 1) * 2^1000)
    }
})

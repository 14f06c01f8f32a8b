# Both M-estimates are solved to tol, judged against roots found in 256-bit
# arithmetic (helper-roots-mpfr.R): for any tol, at both ends of the double
# range, and on samples where the equations are hard to solve; robLocScale's
# groups too.  The error is relative for the scale (the factor by which it
# misses the root, either way) and in units of the scale for the location.

tol <- sqrt(.Machine$double.eps)

# Whether the scale equation about the median has a positive root: fewer
# than half of the values at the median.
has_root <- function(x) 2 * sum(x == median(x)) < length(x)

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

test_that("robLoc, robScale and robLocScale's groups are within tol of the root", {
    skip_if_not_installed("Rmpfr")
    set.seed(20261229)
    ordinary <- lapply(sample(4:10, 40, replace = TRUE), rnorm)
    set.seed(20261221)
    heavy <- lapply(c(4, 7, 10, 40), rt, df = 3)
    set.seed(20261225)
    wide <- list(rt(7, 3), rt(40, 3), rnorm(1000))
    # MASS::genotype, litter A, mother I: two middle values 0.2 apart; 80
    # fixed-point passes stop 2% short of the scale's root
    genotype <- c(52.5, 61.8, 49.5, 52.7)
    pool <- c(hard_fixture, ordinary, hard_samples(20261220), hard_samples(20261224),
              hard_samples(20261230)[c(301:312, 451:462, 481:492, 511:522)], list(genotype))
    # Half of the values at the median: a positive MAD, so a location to
    # solve for, but no root of the scale equation.
    half <- Filter(function(x) !has_root(x) && mad(x) > 0, pool)
    # n = 4 with the middle pair 48 scales apart at scale 0.05: the equation
    # is flat there (slope ~1e-8), its root 0.40870254639404574 is 0.032
    # scales from the median 0.40711661632114859
    flat <- c(-0.78907337473921579, -0.92243304387697522, 1.603306607381513,
              1.8831261916137836)
    # The iteration contracts by only 0.19 a pass on `slow`.  A given scale
    # small against the spread, where the plain iteration crawls: `spread`,
    # and the set `given` at scale 0.05 (on hard_fixture[[2]] the root is
    # -0.34086201338887001).
    slow <- c(1, 2, 3, 4, 12)
    spread <- c(0, 1, 1.2, 5, 6.5)
    # Its location's root, 10.0990..., is 0.22 scales from the median 10.05
    # (the start): within tol it is solved, whatever tol was asked for.
    x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31)
    units <- list(x * 1e-270, x, x * 1e-300, x * 1e300)
    sets <- list(solvable = Filter(has_root, pool), half = half, first = head(pool, 20),
                 given = c(hard_fixture, list(flat), ordinary), heavy = heavy, wide = wide,
                 slow = list(slow), spread = list(spread), three = list(c(1, 2, 5)),
                 x = list(x), units = units, tiny = list(x * 1e-300))
    # One row per set of calls: the estimator on every sample of the set,
    # with the scale (robLoc) or the location (robScale) given, or left to
    # the MAD and the median (NULL); maxit given or left out; each tol in
    # turn, left out where NULL (the default).  robLocScale takes the
    # samples as groups of one call and gives both estimates.  Each estimate
    # must be within tol of its root, or within `within` where the tol is
    # below what the units can hold; no call warns.
    row <- function(set, est, given = NULL, tol = list(NULL), maxit = NULL, within = NULL)
        list(set = set, est = est, given = given, tol = tol, maxit = maxit, within = within)
    # down to the floor of tol: there the iteration needs more passes than
    # the default maxit leaves it on slowly contracting samples (0.7 a pass
    # on hard_fixture[[5]]), and its end is checked
    tols <- list(NULL, 1e-4, 1e-11, 1e-13, 0x1p-46)
    cases <- list(
        row("solvable", "robLoc", tol = tols), row("half", "robLoc"),
        row("solvable", "robScale", tol = tols), row("solvable", "robLocScale", tol = tols),
        row("solvable", "robLoc", maxit = 80),
        row("first", "robScale", given = 0.25),
        row("given", "robLoc", given = 2), row("given", "robLoc", given = 0.05),
        row("heavy", "robLoc", given = 2), row("wide", "robScale", given = 0.5),
        row("spread", "robLoc", given = 0.3), row("spread", "robLoc", given = 0.05),
        row("spread", "robLoc", given = 0.01),
        row("three", "robLoc", given = 1), row("three", "robScale", given = 2),
        # 6 passes are enough on `slow`, and a given small scale with maxit
        row("slow", "robLoc", maxit = 6), row("slow", "robLoc", given = 0.05, maxit = 80),
        # a tol of 1 or more: brackets a factor of e wide and wider, which
        # must not overflow to NaN
        row("x", "robLoc", tol = list(0.5, 1, 1e10, .Machine$double.xmax)),
        row("x", "robScale", tol = list(0.5, 1, 1e10, .Machine$double.xmax)),
        # a tol below what the units can hold: the solved estimate, not the start
        row("units", "robLoc", tol = list(1e-60, 5e-324, 1e-300, 1e-20, 1e-30), within = tol),
        row("units", "robScale", tol = list(1e-60, 5e-324, 1e-300, 1e-20, 1e-30), within = tol),
        row("tiny", "robLoc", given = 1e-300, tol = list(1e-20), within = tol),
        row("tiny", "robLoc", given = 2.5e-301, tol = list(1e-20), within = tol),
        row("tiny", "robScale", given = 1e-299, tol = list(1e-20), within = tol))

    # the estimates of row r on samples xs at tol t, by kind
    estimate <- function(r, xs, t) {
        args <- Filter(Negate(is.null), list(tol = t, maxit = r$maxit))
        one <- function(f, given) vapply(xs, function(x) do.call(f, c(list(x), given, args)), 0)
        switch(r$est,
               robLoc = list(location = one(robLoc, list(scale = r$given))),
               robScale = list(scale = one(robScale, list(loc = r$given))),
               robLocScale = {
                   e <- do.call(robLocScale, c(list(unlist(xs), by = rep(seq_along(xs), lengths(xs))),
                                               args))
                   list(location = e$loc, scale = e$scale)
               })
    }
    # The roots of each set, kind and given centre or scale, found once.
    roots <- list()
    error <- function(kind, est, set, given) {
        xs <- sets[[set]]
        key <- paste(set, kind, format(given))
        if (kind == "location") {
            s <- if (is.null(given)) vapply(xs, mad, 0) else rep(given, length(xs))
            if (is.null(roots[[key]])) roots[[key]] <<- mpfr_location_roots(xs, s)
            # where tol * s is below the spacing of doubles near the root (a
            # scale 300 times below the location, at the floor of tol), the
            # nearest doubles are all that can be asked for: less the
            # resolution of doubles there, 2^-51 * |est|, in units of s
            location_error(est, xs, s, root = roots[[key]]) - 0x1p-51 * abs(est) / s
        } else {
            loc <- if (is.null(given)) vapply(xs, median, 0) else rep(given, length(xs))
            if (is.null(roots[[key]])) roots[[key]] <<- mpfr_scale_roots(xs, loc)
            scale_error(est, xs, loc, root = roots[[key]])
        }
    }
    for (r in cases) for (t in r$tol) {
        label <- sprintf("%s on %s%s%s, tol %s", r$est, r$set,
                         if (is.null(r$given)) "" else paste(", given", r$given),
                         if (is.null(r$maxit)) "" else paste(", maxit", r$maxit),
                         if (is.null(t)) "left out" else format(t))
        expect_silent(est <- estimate(r, sets[[r$set]], t))
        bound <- if (!is.null(r$within)) r$within else if (is.null(t)) tol else t
        for (kind in names(est)) {
            err <- error(kind, est[[kind]], r$set, r$given)
            expect_lte(max(err), bound, label = sprintf("%s, %s: worst error / bound %.3g on sample %d",
                                                        label, kind, max(err) / bound, which.max(err)))
        }
    }
})

test_that("three roots known to five digits", {
    # These need no Rmpfr: without it the roots are still checked this far.
    expect_equal(robLoc(c(1, 2, 5), scale = 1), 2.4651, tolerance = 1e-4)
    expect_equal(robScale(c(52.5, 61.8, 49.5, 52.7)), 1.50023, tolerance = 1e-5)
    x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31)
    expect_equal(robLoc(x * 1e-270, tol = 1e-60) / 1e-270, 10.099, tolerance = 1e-4)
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

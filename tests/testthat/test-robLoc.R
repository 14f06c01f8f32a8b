test_that("robLoc's inline common case is one_sample_location, to the bit", {
    # robLoc and robLocScale's shortcut for one plain sample write the common
    # case out for speed; robLocScale's other samples and robLocTest take it
    # from one_sample_location.  On a table of
    # samples, with maxit and tol left and given (maxit 2 and 3 stopping
    # short on some; a tol below the default, which takes the check as a
    # maxit given does), all must agree, warnings included.
    set.seed(20261219)
    samples <- c(lapply(c(4:12, 25), function(n) rnorm(n, 5, 2)),
                 list(c(2, 2, 3, 9), c(1, 2, 3, 1e6), c(-3, 0, 0, 1, 40),
                      rnorm(8) * 2^850, rnorm(8) * 2^-850, 1e15 + rnorm(10)),
                 head(hard_samples(20261220), 6))
    settings <- list(list(), list(maxit = 80), list(maxit = 3), list(maxit = 2),
                     list(tol = 1e-3), list(tol = 1e-13), list(maxit = 40, tol = 1e-12))
    for (x in samples) for (a in settings) {
        label <- paste(deparse(a), "on", paste(signif(x, 4), collapse = " "))
        m <- median(x)
        s <- .Call(C_mad_c, x, m, 1) * mad_constant
        tol <- if (is.null(a$tol)) tol_default else a$tol
        r <- one_sample_location(x, m, s, if (is.null(a$maxit)) 80L else as.integer(a$maxit),
                                 tol, !is.null(a$maxit))
        expect_false(is.null(r), label = label)
        w <- NULL
        est <- withCallingHandlers(do.call(robLoc, c(list(x), a)),
                                   warning = function(e) { w <<- e; invokeRestart("muffleWarning") })
        expect_identical(est, r$loc, label = label)
        expect_identical(is.null(w), r$certified, label = label)
        expect_identical(suppressWarnings(do.call(robLocScale, c(list(x), a)))$loc, est,
                         label = label)
        if (!length(a)) {
            expect_identical(robLocTest(x)$estimate[[1L]], est, label = label)
            expect_identical(robLoc(x, scale = s), est, label = label)
        }
    }
})

test_that("an explicit maxit that stops short of tol warns, naming the function", {
    x <- c(1, 2, 3, 4, 12)
    expect_identical(robLoc(x, maxit = 0), 3)
    w <- expect_warning(est <- robLoc(x, maxit = 1), class = "ostiv_warning_maxit")
    expect_s3_class(w, "ostiv_warning")
    expect_identical(w$call, quote(robLoc(x, maxit = 1)))
    expect_match(conditionMessage(w), "robLoc.*maxit = 1")
    # the estimate after the last step, between the median and the root
    root <- location_root(x)
    expect_true(est > 3 && est < root)
    # The iteration contracts by only 0.19 a pass on this sample: 4 passes
    # leave it short, and the search in R that finishes it needs 5
    # evaluations of its own to certify.  6 passes are enough (test-solved.R
    # holds that estimate within tol of the root), and with 80 the result
    # is the default's.
    expect_warning(robLoc(x, maxit = 4), class = "ostiv_warning_maxit")
    expect_silent(robLoc(x, maxit = 6))
    expect_silent(robLoc(x, maxit = 80))
    expect_identical(robLoc(x, maxit = 80), robLoc(x))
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
    # At n = 4 one outlier among three good values can carry the estimate
    # past the largest of them, as the help says.
    good <- qnorm(c(0.2, 0.5, 0.8))
    expect_gt(robLoc(c(good, 1e6)), max(good))
    expect_equal(robLoc(c(good, 1e6)), 0.93, tolerance = 0.01)
})

test_that("without a usable scale robLoc is the median", {
    cases <- list(
        c(7), c(1, 9), c(1, 2, 9),       # fewer than 4 values
        c(5, 5, 5, 1, 9), c(2, 2, 3, 2), # more than half tie: MAD 0
        c(-Inf, 1, 2, Inf),              # half infinite: MAD Inf
        c(Inf, Inf, Inf, 1))             # median infinite
    for (x in cases) expect_identical(robLoc(x), median(x), label = deparse(x))
    expect_identical(robLoc(c(Inf, Inf, 1), scale = 1), Inf)
    # exactly half tie: the MAD is positive and the estimate moves
    expect_false(robLoc(c(2, 2, 3, 9)) == 2)
    # A given scale is used for any n.
    expect_false(robLoc(c(1, 2, 9), scale = 1) == 2)
    expect_identical(robLoc(7, scale = 1), 7)
})

test_that("robLoc iterates on data where tol * scale underflows", {
    x <- c(1, 2, 3, 4, 12)
    expect_equal(robLoc(x * 1e-310), robLoc(x) * 1e-310, tolerance = 1e-9)
    expect_false(robLoc(x * 1e-310) == median(x) * 1e-310)
    expect_equal(robLoc(x * 1e-300), robLoc(x) * 1e-300, tolerance = 1e-12)
})

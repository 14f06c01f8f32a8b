# Dates, times and time differences keep their class as stats::median and
# stats::mad keep it; plain numbers stay bare.

day0 <- as.Date("2026-01-01")
t0 <- as.POSIXct("2026-01-01 10:00", tz = "America/New_York")
dated <- list(
    "Date, odd n" = day0 + c(0, 3, 7, 8, 30),
    "Date, even n" = day0 + c(0, 3, 7, 8, 30, 31),
    "POSIXct, odd n (secs)" = t0 + c(0, 60, 3600, 7200, 100),
    "POSIXct, even n, middle gap of hours" = t0 + 3600 * c(0, 2, 5, 9),
    "POSIXct, no time zone" = as.POSIXct("2026-01-01 10:00") + c(0, 60, 900, 3600, 86400),
    "difftime in minutes" = as.difftime(c(1, 5, 7, 30, 6), units = "mins"),
    "difftime in hours, integer" = as.difftime(c(1L, 5L, 7L, 30L, 2L, 3L), units = "hours"),
    "difftime in weeks" = as.difftime(c(1, 2, 2.5, 4, 40), units = "weeks"))

# the unit in which the numbers of x count
unit_of <- function(x) {
    if (inherits(x, "Date")) "days" else if (inherits(x, "POSIXct")) "secs" else units(x)
}

test_that("med and robLoc return the class of x with its time zone or units", {
    for (case in names(dated)) {
        x <- dated[[case]]
        # stats::median gives the same number to the bit on the same values
        # (stored as doubles: the estimators always return a double)
        xd <- x
        storage.mode(xd) <- "double"
        expect_identical(med(x), median(xd), label = case)
        loc <- robLoc(x)
        expect_identical(attributes(loc), attributes(median(xd)), label = case)
        expect_identical(as.double(unclass(loc)), robLoc(as.double(unclass(x))), label = case)
        # NA as median gives it, of the same class
        expect_identical(med(c(x, x[NA_integer_])), median(c(xd, xd[NA_integer_])), label = case)
        expect_identical(robLoc(c(x, x[NA_integer_]), na.rm = TRUE), loc, label = case)
    }
    # a given scale as a difftime counts in the units of x
    x <- dated[["POSIXct, odd n (secs)"]]
    expect_identical(robLoc(x, scale = as.difftime(2, units = "mins")), robLoc(x, scale = 120))
    d <- dated[["Date, odd n"]]
    expect_identical(robLoc(d, scale = as.difftime(48, units = "hours")), robLoc(d, scale = 2))
})

test_that("madn, adm and robScale return a difftime in the units stats::mad gives", {
    for (case in names(dated)) {
        x <- dated[[case]]
        ref <- mad(x)
        unit <- attr(ref, "units")
        plain <- as.double(unclass(x))
        # seconds of a POSIXct shown in larger units are divided once more
        # than stats::mad divides them: equal to rounding, not to the bit
        exact <- !inherits(x, "POSIXct") || unit == "secs"
        if (exact) expect_identical(madn(x), ref, label = case)
        else expect_equal(madn(x), ref, tolerance = 4 * .Machine$double.eps, label = case)
        for (f in list(madn, adm, robScale)) {
            est <- f(x)
            expect_s3_class(est, "difftime")
            expect_identical(attr(est, "units"), unit, label = case)
            expect_equal(as.double(est, units = "secs"),
                         as.double(.difftime(f(plain), unit_of(x)), units = "secs"),
                         tolerance = 4 * .Machine$double.eps, label = case)
        }
    }
})

test_that("a centre or location may be given as a date or time of the kind of x", {
    d <- dated[["Date, odd n"]]
    expect_identical(madn(d, center = day0 + 5), mad(d, center = day0 + 5))
    expect_identical(adm(d, center = day0 + 5), .difftime(adm(as.double(d), center = as.double(day0) + 5), "days"))
    p <- dated[["POSIXct, odd n (secs)"]]
    expect_identical(robScale(p, loc = t0 + 30), .difftime(robScale(as.double(p), loc = as.double(t0) + 30), "secs"))
    # about a centre of 30 minutes the deviations are whole minutes: mad
    # reports minutes
    dt <- as.difftime(c(1, 5, 7, 30, 6), units = "mins")
    expect_identical(madn(dt, center = as.difftime(0.5, units = "hours")), mad(dt, center = 30))
    # a plain number counts in the units of x
    expect_identical(madn(d, center = as.double(day0) + 5), mad(d, center = day0 + 5))
    # another kind is refused, naming both classes
    expect_error(robScale(d, loc = t0), "'loc' must be .* a Date like 'x', not a POSIXct",
                 class = "ostiv_error_argument")
    expect_error(madn(p, center = day0), "'center' .* a POSIXct like 'x', not a Date")
})

test_that("conditions from dated x carry the user's call", {
    d <- dated[["Date, even n"]]
    cnd <- tryCatch(robLoc(d, tol = -1), error = identity)
    expect_s3_class(cnd, "ostiv_error_argument")
    expect_identical(cnd$call, quote(robLoc(d, tol = -1)))
    cnd <- tryCatch(madn(d, na.rm = NA), error = identity)
    expect_identical(cnd$call, quote(madn(d, na.rm = NA)))
    w <- expect_warning(robScale(d, maxit = 1), class = "ostiv_warning_maxit")
    expect_identical(w$call, quote(robScale(d, maxit = 1)))
    # an explicit maxit reaches the estimator as given: no warning
    expect_silent(robLoc(d, maxit = 80))
})

test_that("plain numbers and other classes come back bare", {
    x <- c(4, 1, 7, 2, 9, 3)
    for (f in list(med, madn, adm, robLoc, robScale)) {
        expect_null(attributes(f(x)))
        expect_null(attributes(f(structure(x, class = "foo"))))
        expect_null(attributes(f(ts(x))))
    }
})

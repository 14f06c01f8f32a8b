# Rules shared by the estimators: what x may be, missing values, empty
# samples, the shape of the result, and the refusal of bad arguments.

estimators <- list(med = med, madn = madn, adm = adm, robLoc = robLoc,
                   robScale = robScale)

test_that("integer, logical, matrix and attributed x give the double results", {
    x <- c(4, 1, 7, 2, 9, 3)
    for (name in names(estimators)) {
        f <- estimators[[name]]
        expected <- f(x)
        expect_identical(f(as.integer(x)), expected, label = name)
        expect_identical(f(matrix(x, 2)), expected, label = name)
        expect_identical(f(structure(x, names = letters[1:6], foo = "bar")),
                         expected, label = name)
        expect_identical(f(c(TRUE, FALSE, TRUE, TRUE)), f(c(1, 0, 1, 1)),
                         label = name)
        # Other classes are dropped too (dates and times: test-classes.R).
        expect_identical(f(ts(x)), expected, label = name)
        expect_null(attributes(f(matrix(x, 2))))
        expect_type(expected, "double")
        expect_length(expected, 1L)
    }
})

test_that("missing values give NA, or are dropped with na.rm = TRUE", {
    for (name in names(estimators)) {
        f <- estimators[[name]]
        expect_identical(f(c(1, NA, 3, 4, 8)), NA_real_, label = name)
        expect_identical(f(c(1, NaN, 3, 4, 8)), NA_real_, label = name)
        expect_identical(f(c(1L, NA, 3L, 4L, 8L)), NA_real_, label = name)
        expect_identical(f(c(1, NA, 3, NaN, 4, 8), na.rm = TRUE),
                         f(c(1, 3, 4, 8)), label = name)
        # An empty sample, before or after dropping, is NA as for median().
        expect_identical(f(numeric(0)), NA_real_, label = name)
        expect_identical(f(integer(0)), NA_real_, label = name)
        expect_identical(f(c(NA, NaN), na.rm = TRUE), NA_real_, label = name)
    }
})

test_that("x of any other type is refused, naming x, what it was, and a way out", {
    df <- data.frame(value = c(1, 2, 3, 9), g = 1:4)
    lt <- as.POSIXlt("2026-01-01", tz = "UTC")
    # call, the class or type named (a pattern), the hint (pieces of text,
    # FUN standing for the estimator's name)
    cases <- list(
        list(quote(f(df["value"])), "not a data.frame", "df$value or df[[\"value\"]]"),
        list(quote(f(df[2])), "not a data.frame", "df[[2]]"),
        list(quote(f(x = df)), "not a data.frame", c("df[[\"value\"]]", "sapply(df, FUN)")),
        list(quote(f(df$vlaue)), "not NULL", c("df$vlaue is NULL", "misspelt")),
        list(quote(f(NULL)), "not NULL$", character(0)),
        list(quote(f(list(1, 2))), "not a list", "unlist(list(1, 2))"),
        list(quote(f(list(c(1, 2)))), "not a list", "list(c(1, 2))[[1]]"),
        list(quote(f(factor(c(2, 5)))), "not a factor",
             "as.numeric(as.character(factor(c(2, 5))))"),
        list(quote(f(c("1", "2"))), "not a character vector", "as.numeric(c(\"1\", \"2\"))"),
        list(quote(f(c(1i, 2))), "not a complex vector", "Re(c(0+1i, 2))"),
        list(quote(f(lt)), "not a POSIXlt", "as.POSIXct(lt)"),
        list(quote(f(mean)), "not a function$", character(0)),
        list(quote(f(globalenv())), "not an environment$", character(0)))
    for (name in names(estimators)) for (case in cases) {
        cl <- case[[1]]
        cl[[1]] <- as.name(name)
        cnd <- tryCatch(eval(cl, list2env(list(df = df, lt = lt), environment())),
                        error = identity)
        label <- deparse(cl)
        expect_s3_class(cnd, "ostiv_error_argument")
        expect_identical(cnd$call, cl, label = label)
        msg <- conditionMessage(cnd)
        expect_match(msg, "'x' must be a double, integer or logical vector", fixed = TRUE,
                     label = label)
        expect_match(msg, case[[2]], label = label)
        for (hint in case[[3]])
            expect_match(msg, sub("FUN", name, hint, fixed = TRUE), fixed = TRUE, label = label)
    }
})

test_that("x longer than .Machine$integer.max is refused, saying so", {
    # A compact sequence: 2^31 values that take no memory.
    long <- 1:2^31
    for (name in names(estimators))
        expect_error(estimators[[name]](long), "more than .Machine$integer.max",
                     fixed = TRUE, label = name)
})

test_that("na.rm must be TRUE or FALSE, checked before missing values are seen", {
    bad <- list(NA, 1, "TRUE", c(TRUE, FALSE), logical(0))
    for (name in names(estimators)) for (value in bad) {
        expect_error(estimators[[name]](c(1, 2, 3), na.rm = value), "'na.rm'",
                     label = name)
        expect_error(estimators[[name]](c(1, NA, 3), na.rm = value), "'na.rm'",
                     label = name)
    }
})

test_that("every bad scalar argument is refused, naming it, even when x holds NA", {
    finite <- list(NA, NaN, Inf, -Inf, "1", c(1, 2), numeric(0), TRUE)
    positive <- c(finite, list(0, -1))
    whole <- list(-1, 1.5, NA, Inf, 2^31, "80", c(1L, 2L), integer(0), TRUE)
    cases <- list(
        list(madn, "center", finite), list(madn, "constant", finite),
        list(adm, "center", finite), list(adm, "constant", finite),
        list(robLoc, "scale", positive), list(robScale, "loc", finite),
        list(robLoc, "maxit", whole), list(robScale, "maxit", whole),
        list(robLoc, "tol", positive), list(robScale, "tol", positive),
        list(madn, "finite.corr", list(NA, 1, "TRUE", c(TRUE, FALSE), logical(0))),
        list(robScale, "finite.corr", list(NA, 1, "TRUE", c(TRUE, FALSE), logical(0))))
    for (case in cases) for (value in case[[3]]) for (x in list(1:5, c(1, NA, 3))) {
        args <- list(x)
        args[[case[[2]]]] <- value
        expect_error(do.call(case[[1]], args), paste0("'", case[[2]], "'"),
                     label = paste(case[[2]], deparse(value)))
    }
})

test_that("scalar arguments may be integer, named or whole doubles", {
    x <- c(2, 9, 4, 1, 7)
    expect_identical(madn(x, center = 4L, constant = 2L), madn(x, center = 4, constant = 2))
    expect_identical(adm(x, center = c(a = 4)), adm(x, center = 4))
    expect_identical(robLoc(x, scale = 3L), robLoc(x, scale = 3))
    expect_identical(robScale(x, loc = 4L), robScale(x, loc = 4))
    expect_identical(robLoc(x, maxit = 80), robLoc(x))
    expect_identical(robScale(x, maxit = 80), robScale(x))
    expect_identical(robLoc(x, maxit = .Machine$integer.max),
                     robLoc(x, maxit = 1000L))
})

test_that("tol left out is the default that each signature shows", {
    # The estimators take a copy worked out once, not the expression in their
    # signature: the two must not drift apart.
    x <- c(-3.1, 0.2, 0.9, 1.4, 2.2, 8.5, 0.05)
    for (f in c("robLoc", "robScale", "robLocScale")) {
        fun <- get(f, asNamespace("ostiv"))
        if (f == "robLocScale") fun <- getS3method("robLocScale", "default")
        shown <- eval(formals(fun)$tol)
        expect_identical(shown, ostiv:::default_tol, label = f)
        expect_identical(fun(x, tol = shown), fun(x), label = f)
    }
})

test_that("errors are classed conditions that carry the user's call", {
    long <- 1:2^31
    calls <- list(
        quote(med("a")), quote(med(long)), quote(med(1:3, na.rm = NA)),
        quote(madn(list(1))), quote(madn(1:3, center = NA)),
        quote(madn(1:3, constant = "2")), quote(madn(1:3, finite.corr = 1)),
        quote(adm(factor(1:3))), quote(adm(1:3, center = Inf)),
        quote(adm(1:3, na.rm = "no")),
        quote(robLoc(NULL)), quote(robLoc(1:3, scale = 0)),
        quote(robLoc(1:3, maxit = -1)), quote(robLoc(1:3, tol = 0)),
        quote(robScale(1i)), quote(robScale(1:3, loc = c(1, 2))),
        quote(robScale(1:3, maxit = 1.5)), quote(robScale(1:3, tol = NaN)),
        quote(robScale(1:3, finite.corr = NA)))
    for (cl in calls) {
        cnd <- tryCatch(eval(cl), error = identity)
        expect_s3_class(cnd, "ostiv_error_argument")
        expect_s3_class(cnd, "ostiv_error")
        expect_identical(cnd$call, cl, label = deparse(cl))
    }
    # The call is the user's also when the estimator is reached indirectly.
    f <- function(v) robScale(v, tol = -1)
    expect_identical(tryCatch(f(1:5), error = identity)$call, quote(robScale(v, tol = -1)))
    g <- vapply(list(1:4, "a"), function(v) tryCatch(med(v), ostiv_error = function(e) -1), 0)
    expect_identical(g, c(2.5, -1))
})

test_that("a refused argument's error shows the value or type it got", {
    x <- c(1, 2, 3, 9)
    cases <- list(
        list(quote(robLoc(x, tol = -1)), "'tol' must be a single positive finite number, not -1"),
        list(quote(robScale(x, maxit = "10")), "not \"10\" (a character vector)"),
        list(quote(robLocScale(x, maxit = 2.5)), "'maxit' must be a single whole number from 0 to .Machine$integer.max, not 2.5"),
        list(quote(med(x, na.rm = NA)), "'na.rm' must be TRUE or FALSE, not NA (a logical vector)"),
        list(quote(robLoc(x, na.rm = "yes")), "not \"yes\" (a character vector)"),
        list(quote(robLocScale(x, na.rm = c(TRUE, FALSE))), "not a logical vector of length 2"),
        list(quote(madn(x, center = NULL)), "'center' must be a single finite number, not NULL"),
        list(quote(adm(x, constant = Inf)), "not Inf"),
        list(quote(robLoc(x, scale = list(1))), "'scale' must be NULL or a single positive finite number, not a list"),
        list(quote(robScale(x, finite.corr = 1)), "'finite.corr' must be TRUE or FALSE, not 1"),
        list(quote(robLocScale(x, by = function(v) v)), "it is a function"),
        list(quote(robLocScale(x, by = list(a = 1:4, b = mean))), "'b' is a function"),
        list(quote(robLocScale(x, na.mr = TRUE)), "unused argument: na.mr"))
    for (case in cases) {
        msg <- tryCatch(eval(case[[1]]), ostiv_error_argument = conditionMessage)
        expect_match(msg, case[[2]], fixed = TRUE, label = deparse(case[[1]]))
    }
})

test_that("the hints for a data frame or list given as x suggest calls that work", {
    df <- data.frame(lab = c("a", "a", "a", "b", "b", "b"), value = c(1, 2, 4, 8, 9, 30),
                     w = 1:6)
    env <- list2env(list(df = df), environment())
    # the call refused, then the calls its message must suggest
    cases <- list(
        list(quote(robLocScale(df, by = df$lab)),
             c("df[[\"value\"]]", "robLocScale(value ~ lab, data = df)")),
        list(quote(med(df)), c("df[[\"value\"]]", "sapply(df[c(\"value\", \"w\")], med)")),
        list(quote(robScale(df[c("lab", "value")])),
             c("df[c(\"lab\", \"value\")][[\"value\"]]")),
        list(quote(robLocScale(list(1:3, c(2, 8, 9)))),
             c("unlist(list(1:3, c(2, 8, 9)))",
               "robLocScale(unlist(list(1:3, c(2, 8, 9))), by = rep(seq_along(list(1:3, c(2, 8, 9))), lengths(list(1:3, c(2, 8, 9)))))")),
        list(quote(adm(list(1:3, c(2, 8, 9)))), "sapply(list(1:3, c(2, 8, 9)), adm)"))
    for (case in cases) {
        msg <- tryCatch(eval(case[[1]], env), ostiv_error_argument = conditionMessage)
        for (hint in case[[2]]) {
            expect_match(msg, hint, fixed = TRUE, label = deparse(case[[1]]))
            expect_error(eval(parse(text = hint)[[1]], env), NA, label = hint)
        }
    }
    # no column of numbers: nothing to suggest but that
    msg <- tryCatch(med(data.frame(a = "x", b = "y")), ostiv_error_argument = conditionMessage)
    expect_match(msg, "it has no column of numbers", fixed = TRUE)
})

test_that("an ordered factor is named as one", {
    for (name in c(names(estimators), "robLocScale")) {
        cl <- call(name, quote(factor(c("lo", "hi"), ordered = TRUE)))
        expect_error(eval(cl), "not an ordered factor;", fixed = TRUE, class = "ostiv_error_argument",
                     label = deparse(cl))
    }
})

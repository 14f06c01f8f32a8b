# The root-finding engine, judged on equations whose roots are known, and
# maxit judged by counting the native passes that every estimator makes.

# Runs expr with every function of the namespace seeing a .Call that records
# the native passes it makes (helper-calls.R): a call of robScale_c counts
# its maxit argument, as does robLoc_c (an iteration of up to maxit passes).
# Returns the passes per routine and sample, keyed by the routine, the
# sample's first value and its length.
native_passes <- function(expr) {
    ns <- asNamespace("ostiv")
    expr <- substitute(expr)
    caller <- parent.frame()
    passes <- list()
    counted <- list(ns$C_robScale_c, ns$C_robLoc_c)
    with_counted_calls(function(env) {
        exported <- mget(getNamespaceExports(ns), envir = env)
        eval(expr, list2env(exported, parent = caller))
    }, function(.NAME, args) {
        if (identical(.NAME, counted[[1L]]) || identical(.NAME, counted[[2L]])) {
            x <- args[[1L]]
            key <- sprintf("%d/%a/%d", identical(.NAME, counted[[1L]]), x[1L], length(x))
            passes[[key]] <<- c(passes[[key]], max(args[[4L]], 0L))
        }
    })
    vapply(passes, sum, 0)
}

test_that("no call makes more passes of a native routine on one sample than maxit", {
    set.seed(20270301)
    samples <- c(lapply(c(4, 5, 6, 8, 10, 25), rnorm),
                 list(c(52.5, 61.8, 49.5, 52.7), c(1, 2, 3, 4, 12), c(0, 1, 1.2, 5, 6.5)),
                 hard_samples(20270302)[c(1, 151, 301, 331, 361, 391, 421)])
    for (maxit in c(1:8, 12L)) for (x in samples) {
        label <- paste(deparse(x), "maxit", maxit)
        calls <- list(
            robLoc = quote(robLoc(x, maxit = maxit)),
            robLoc_scale = quote(robLoc(x, scale = 0.05, maxit = maxit)),
            robScale = quote(robScale(x, maxit = maxit)),
            robScale_loc = quote(robScale(x, loc = 0.3, maxit = maxit)),
            robLocScale = quote(robLocScale(x, maxit = maxit)))
        for (k in names(calls)) {
            p <- native_passes(suppressWarnings(eval(calls[[k]])))
            expect_lte(max(p, 0), maxit, label = paste(k, label))
        }
        p <- native_passes(suppressWarnings(
            robLocScale(c(x, x + 100), by = rep(1:2, each = length(x)), maxit = maxit)))
        expect_lte(max(p), maxit, label = paste("robLocScale groups", label))
    }
})

test_that("the engine brackets known roots within tol, each equation on its own", {
    # f_k(t) = a_k * (r_k - t) + b_k * (r_k - t)^3, decreasing, root r_k;
    # one NaN everywhere, and one that is 0 at its first point.
    r <- c(0.3, -2, 5, 1e-3, 0.75, 0)
    a <- c(1, 0.02, 3, 1, 0.05, 1)
    b <- c(0, 0.5, 0.1, 2, 1, 0)
    f <- function(t, i) {
        v <- a[i] * (r[i] - t) + b[i] * (r[i] - t)^3
        v[i == 5L & t < -100] <- NaN
        v
    }
    for (tol in c(1e-10, 1e-6, 0.1)) {
        got <- ostiv:::find_roots(f, rep(0, 6), 0.5, tol, 200L)
        expect_true(all(got$certified), label = paste("tol", tol))
        expect_true(all(abs(got$root - r) <= tol), label = paste("tol", tol))
        # each equation alone gives the same bits
        for (k in seq_along(r)) {
            one <- ostiv:::find_roots(function(t, i) f(t, k), 0, 0.5, tol, 200L)
            expect_identical(one$root, got$root[k], label = paste("equation", k, "tol", tol))
        }
    }
    # NaN leaves as flat; a slope below `min_slope` too, with its last point
    g <- function(t, i) ifelse(i == 1L, NaN, 1e-20 * (1 - t))
    got <- ostiv:::find_roots(g, c(0, 0), 1, 1e-8, 50L, min_slope = 1e-12)
    expect_identical(got$flat, c(TRUE, TRUE))
    expect_identical(got$certified, c(FALSE, FALSE))
    # the budget counts every evaluation
    n <- 0
    h <- function(t, i) {
        n <<- n + length(t)
        exp(-t) - 0.5
    }
    got <- ostiv:::find_roots(h, 0, 1, 1e-12, 3L)
    expect_identical(n, 3)
    expect_false(got$certified)
    n <- 0
    got <- ostiv:::find_roots(h, 0, 1, 1e-12, 50L)
    expect_true(got$certified)
    expect_lte(abs(got$root - log(2)), 1e-12)
})

# The registered .Call entry points, called directly with R objects.

entry <- function(name) getFromNamespace(paste0("C_", name), "ostiv")

test_that("worked examples give the expected estimates", {
  cases <- list(
    # median of (3, 1, 2) and of (4, 1, 3, 2): by hand, 2 and (2 + 3) / 2
    list("median_c", list(c(3, 1, 2)), 2),
    list("median_c", list(c(4, 1, 3, 2)), 2.5),
    list("median_c", list(-7.25), -7.25),
    # 2 * median(|c(1, 2, 3, 4, 100) - 3|) = 2 * median(2, 1, 0, 1, 97) = 2
    list("mad_c", list(c(1, 2, 3, 4, 100), 3, 2), 2),
    # (1 / 4) * (1.5 + 0.5 + 0.5 + 1.5) = 1
    list("adm_c", list(c(1, 2, 3, 4), 2.5, 1), 1),
    # the logistic M-estimates of (1, 2, 5) from location 2 and scale 1,
    # to the digits a hand calculation of their steps gives
    list("robLoc_c", list(c(1, 2, 5), 2, 1, 1L, 1e-6), 2.35736),
    list("robLoc_c", list(c(1, 2, 5), 2, 1, 80L, 1e-9), 2.46514),
    list("robScale_c", list(c(1, 2, 5), 2, 1, 1L, 1e-6), 1.08237),
    list("robScale_c", list(c(1, 2, 5), 2, 1, 5L, 0), 1.31565),
    list("robScale_c", list(c(1, 2, 5), 2, 1, 80L, 1e-9), 1.47580)
  )
  for (case in cases) {
    got <- do.call(.Call, c(list(entry(case[[1]])), case[[2]]))
    info <- paste(case[[1]], deparse(case[[2]]))
    expect_equal(got, case[[3]], tolerance = 1e-5, info = info)
    # and to the bit what the reference arithmetic gives
    ref <- do.call(get(sub("_c$", "", paste0("ref_", case[[1]]))), case[[2]])
    expect_true(same_bits(got, ref), info = info)
  }
})

test_that("the result is a fresh, plain double of length one", {
  skip_if_not(capabilities("profmem"), "no tracemem in this R")
  x <- 5
  mu <- 5
  s <- 1
  tol <- 1e-9
  calls <- list(
    median_c = list(x), adm_c = list(x, mu, s), mad_c = list(x, mu, s),
    # maxit = 0 returns the start value, which must still come in a new vector
    robLoc_c = list(x, mu, s, 0L, tol), robScale_c = list(x, mu, s, 0L, tol)
  )
  args_at <- vapply(list(x, mu, s, tol), tracemem, "")
  on.exit(for (a in list(x, mu, s, tol)) untracemem(a))
  for (name in names(calls)) {
    got <- do.call(.Call, c(list(entry(name)), calls[[name]]))
    expect_identical(typeof(got), "double", info = name)
    expect_length(got, 1)
    expect_null(attributes(got))
    expect_false(tracemem(got) %in% args_at, info = name)
    untracemem(got)
  }
})

test_that("no entry changes its arguments", {
  # Each expectation compares with a freshly built vector: a write through
  # the argument's data would also show in any copy R shares with it.
  x <- c(3, 1, 2, -0, 8, 5)
  mu <- c(2, 9)
  s <- c(1.5, 9)
  maxit <- c(80L, 9L)
  tol <- c(1e-9, 9)
  center <- c(2.5, 9)
  constant <- c(1.4826, 9)
  .Call(entry("median_c"), x)
  .Call(entry("adm_c"), x, center, constant)
  .Call(entry("mad_c"), x, center, constant)
  .Call(entry("robLoc_c"), x, mu, s, maxit, tol)
  .Call(entry("robScale_c"), x, mu, s, maxit, tol)
  expect_identical(x, c(3, 1, 2, -0, 8, 5))
  expect_identical(1 / x[4], -Inf)
  expect_identical(mu, c(2, 9))
  expect_identical(s, c(1.5, 9))
  expect_identical(maxit, c(80L, 9L))
  expect_identical(tol, c(1e-9, 9))
  expect_identical(center, c(2.5, 9))
  expect_identical(constant, c(1.4826, 9))
})

test_that("a scalar given as a longer vector acts as its first element", {
  x <- c(0.3, -1.2, 4.7, 2.2, 0.9)
  expect_identical(.Call(entry("adm_c"), x, c(1, NaN), c(2, 0)),
                   .Call(entry("adm_c"), x, 1, 2))
  expect_identical(.Call(entry("mad_c"), x, c(1, NaN), c(2, 0)),
                   .Call(entry("mad_c"), x, 1, 2))
  for (name in c("robLoc_c", "robScale_c"))
    expect_identical(
      .Call(entry(name), x, c(0.9, -50), c(1.3, 0), c(80L, 0L), c(1e-9, Inf)),
      .Call(entry(name), x, 0.9, 1.3, 80L, 1e-9), info = name)
})

test_that("a zero-length scalar is an error naming the parameter", {
  x <- c(1, 2, 5)
  good <- list(adm_c = list(x, center = 2, constant = 1),
               mad_c = list(x, center = 2, constant = 1),
               robLoc_c = list(x, mu = 2, s = 1, maxit = 5L, tol = 1e-9),
               robScale_c = list(x, mu = 2, s = 1, maxit = 5L, tol = 1e-9))
  for (name in names(good)) {
    for (param in names(good[[name]])[-1]) {
      args <- good[[name]]
      args[[param]] <- args[[param]][0]
      expect_error(do.call(.Call, c(list(entry(name)), unname(args))),
                   paste0("'", param, "'"), info = name)
    }
  }
})

test_that("arguments of the wrong type are refused", {
  x <- c(1, 2, 5)
  bad <- list(
    list("median_c", list(1:3)),
    list("median_c", list(c("1", "2"))),
    list("median_c", list(NULL)),
    list("median_c", list(list(1, 2))),
    list("adm_c", list(1:3, 2, 1)),
    list("adm_c", list(x, 2L, 1)),
    list("mad_c", list(x, 2, TRUE)),
    list("robLoc_c", list(1:3, 2, 1, 5L, 1e-9)),
    list("robLoc_c", list(x, 2, 1, 5, 1e-9)),
    list("robLoc_c", list(x, "2", 1, 5L, 1e-9)),
    list("robScale_c", list(x, 2, 1L, 5L, 1e-9)),
    list("robScale_c", list(x, 2, 1, 5L, 0L)),
    list("robScale_c", list(x, 2, 1, "5", 1e-9))
  )
  for (case in bad)
    expect_error(do.call(.Call, c(list(entry(case[[1]])), case[[2]])),
                 "can only be applied to", info = paste(case[[1]], deparse(case[[2]])))
})

test_that("zero-length samples give NaN, or the start value when no pass runs", {
  none <- numeric(0)
  expect_true(is.nan(.Call(entry("median_c"), none)))
  expect_true(is.nan(.Call(entry("adm_c"), none, 0, 1)))
  expect_true(is.nan(.Call(entry("mad_c"), none, 0, 1)))
  for (name in c("robLoc_c", "robScale_c")) {
    expect_true(is.nan(.Call(entry(name), none, 2, 3, 1L, 1e-9)), info = name)
    expect_true(is.nan(.Call(entry(name), none, 2, 3, 80L, -1)), info = name)
  }
  expect_identical(.Call(entry("robLoc_c"), none, 2, 3, 0L, 1e-9), 2)
  expect_identical(.Call(entry("robScale_c"), none, 2, 3, 0L, 1e-9), 3)
})

test_that("iteration limits and tolerances decide how many passes run", {
  x <- c(1, 2, 5)
  loc <- function(maxit, tol) .Call(entry("robLoc_c"), x, 2, 1, maxit, tol)
  sca <- function(maxit, tol) .Call(entry("robScale_c"), x, 2, 1, maxit, tol)
  # no pass: the start value comes back unchanged
  for (run in list(list(0L, 1e-9), list(-3L, 1e-9), list(80L, Inf), list(80L, NaN)))
    expect_identical(c(do.call(loc, run), do.call(sca, run)), c(2, 1),
                     info = deparse(run))
  # tol = 0 stops the location before its first step, but not the scale
  expect_identical(loc(80L, 0), 2)
  expect_identical(sca(5L, 0), ref_robScale(x, 2, 1, 5L, 0))
  # a negative tolerance runs exactly maxit passes
  expect_identical(loc(3L, -1), ref_robLoc(x, 2, 1, 3L, -1))
  expect_identical(sca(3L, -1), ref_robScale(x, 2, 1, 3L, -1))
  expect_false(loc(3L, -1) == loc(2L, -1))
  expect_false(sca(3L, -1) == sca(2L, -1))
})

test_that("a scale estimate that reaches zero turns into NaN", {
  # one value at the fixed location: the first factor is 0, the next pass
  # divides 0 by a zero scale
  expect_true(is.nan(.Call(entry("robScale_c"), 4, 4, 1, 80L, 1e-9)))
  expect_identical(.Call(entry("robScale_c"), 4, 4, 1, 1L, 1e-9), 0)
})

test_that("two finite middle values near the largest double have a finite median", {
  big <- .Machine$double.xmax
  cases <- list(
    # (big + big) * 0.5 overflows; big * 0.5 + big * 0.5 is big again
    list(c(big, big), big),
    list(c(-big, -big), -big),
    # middle values big * 0.6 and big * 0.9 of the sorted six
    list(c(big, -big, big * 0.9, big * 0.6, 3, big), (big * 0.9) * 0.5 + (big * 0.6) * 0.5),
    list(c(big, big * 0.75, -1, big), big * 0.5 + (big * 0.75) * 0.5)
  )
  for (case in cases)
    expect_identical(.Call(entry("median_c"), case[[1]]), case[[2]],
                     info = deparse(case[[1]]))
  # an infinite middle value still gives an infinite median
  expect_identical(.Call(entry("median_c"), c(Inf, big)), Inf)
  # the absolute deviations about -big of (big, big) are both infinite
  expect_identical(.Call(entry("mad_c"), c(big, big), -big, 1), Inf)
  expect_identical(.Call(entry("mad_c"), c(-big, big), 0, 1), big)
})

test_that("psi_B and rho_c of the R evaluations are the native routines' constants", {
    # The searches in R (location_search, accurate_rho) solve the equations
    # the native passes iterate on only with the same B and c.  One pass of
    # each, read back: the location's step is s * sum(psi) / (n * B), the
    # scale's factor sqrt((2 / n) * sum(rho)) with rho(u) = tanh(u / (2c))^2;
    # a constant off in its 12th digit shows.
    set.seed(20270103)
    for (n in c(5L, 40L)) {
        x <- rnorm(n)
        m <- median(x) + 0.1
        s <- 0.8
        step <- .Call(C_robLoc_c, x, m, s, 1L, -1) - m
        expect_equal(s * sum(tanh((x - m) / s / 2)) / (n * step), psi_B, tolerance = 1e-13)
        v <- .Call(C_robScale_c, x, m, s, 1L, -1) / s
        expect_equal(sqrt(2 / n * sum(tanh((x - m) / (2 * rho_c * s))^2)), v, tolerance = 1e-13)
    }
    # and each is the constant it stands for at the normal
    expect_equal(integrate(function(z) (1 - tanh(z / 2)^2) / 2 * dnorm(z), -Inf, Inf,
                           rel.tol = 1e-12)$value, psi_B, tolerance = 1e-11)
    expect_equal(integrate(function(z) tanh(z / (2 * rho_c))^2 * dnorm(z), -Inf, Inf,
                           rel.tol = 1e-12)$value, 0.5, tolerance = 1e-11)
})

test_that("maxit_default is the maxit the estimators' signatures give", {
    for (f in list(robLoc, robScale, robLocScale.default))
        expect_identical(formals(f)$maxit, maxit_default)
})

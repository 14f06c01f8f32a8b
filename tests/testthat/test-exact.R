# Bit-exact agreement of the native estimates with the plain-R reference on
# random samples.  OSTIV_EXACT_SAMPLES sets the number of samples (default
# 300); when OSTIV_EXACT_REPORT names a file, the number of compared cases is
# written to it.

entry <- function(name) getFromNamespace(paste0("C_", name), "ostiv")

exact_samples <- function() {
  n <- suppressWarnings(as.integer(Sys.getenv("OSTIV_EXACT_SAMPLES", "300")))
  if (is.na(n) || n < 1) 300L else n
}

# Every other sample runs through the sizes 0 to 40 in turn (the sort switches
# from its insertion sweep to partitioning between 17 and 18 values); the rest
# are mostly of the small sizes the package is used for, a few large.
random_size <- function(k) {
  if (k %% 2 == 1) return(((k - 1L) %/% 2L) %% 41L)
  u <- runif(1)
  if (u < 0.02) 0L
  else if (u < 0.70) sample.int(12, 1)
  else if (u < 0.90) sample(13:60, 1)
  else sample(61:1000, 1)
}

sample_kinds <- list(
  normal = function(n) rnorm(n, mean = 3, sd = 2),
  cauchy = function(n) rcauchy(n),
  ties = function(n) round(rnorm(n)),
  zeros = function(n) sample(c(0, -0, 0, -0, 1, -1, 0.5), n, replace = TRUE),
  tiny = function(n) rnorm(n) * 1e-300,
  huge = function(n) rnorm(n) * 1e300,
  largest = function(n) .Machine$double.xmax * runif(n, 0.5, 1) *
    sample(c(-1, 1, 1), n, replace = TRUE),
  constant = function(n) rep(rnorm(1), n)
)

# Argument lists for every entry on sample x: realistic start values (the
# median and a scaled MAD) and odd ones (far off, zero, tiny, no tolerance,
# negative tolerance with a few passes).
cases_for <- function(x) {
  med <- ref_median(x)
  mad <- ref_mad(x, med, 1.482602218505602)
  adm <- ref_adm(x, med, 1.2533141373155)
  far <- if (length(x)) x[1] * 3 + 1 else 7
  tol <- 1e-9 * if (is.finite(mad) && mad > 0) mad else 1
  list(
    list("median", list(x)),
    list("adm", list(x, med, 1.2533141373155)),
    list("mad", list(x, med, 1.482602218505602)),
    list("mad", list(x, far, 1)),
    list("robLoc", list(x, med, mad, 80L, tol)),
    list("robLoc", list(x, med, adm, 80L, 1e-9)),
    list("robLoc", list(x, far, mad * 1e-3, 80L, tol)),
    list("robLoc", list(x, far, mad, 4L, -1)),
    list("robScale", list(x, med, mad, 80L, 1e-9)),
    list("robScale", list(x, med, adm, 80L, 0)),
    list("robScale", list(x, far, mad * 1e3, 80L, 1e-9)),
    list("robScale", list(x, med, 0, 3L, 1e-9)),
    list("robScale", list(x, med, mad, 4L, -1))
  )
}

test_that("the reference sort orders like sort() and keeps outside values", {
  set.seed(20240531)
  for (n in c(0:20, 33, 100, 400)) {
    x <- round(rnorm(n) * 4)
    expect_identical(ref_oqs(x), sort(x), info = n)
  }
  x <- rnorm(60)
  y <- ref_oqs(x, 5, 50)
  expect_identical(y[5:50], sort(x[5:50]))
  expect_identical(y[-(5:50)], x[-(5:50)])
})

test_that("every entry agrees to the bit with the reference arithmetic", {
  set.seed(1)
  compared <- 0L
  mismatches <- differ <- character(0)
  for (k in seq_len(exact_samples())) {
    kind <- sample(names(sample_kinds), 1)
    x <- sample_kinds[[kind]](random_size(k))
    for (case in cases_for(x)) {
      name <- case[[1]]
      args <- case[[2]]
      got <- do.call(.Call, c(list(entry(paste0(name, "_c"))), args))
      want <- do.call(get(paste0("ref_", name)), args)
      compared <- compared + 1L
      if (!same_bits(got, want)) {
        differ <- c(differ, name)
        mismatches <- c(mismatches, sprintf(
          "sample %d (%s, n = %d) %s(%s): native %a, reference %a",
          k, kind, length(x), name,
          paste(vapply(args[-1], function(a) sprintf("%a", as.double(a)), ""),
                collapse = ", "), got, want))
      }
    }
  }
  expect_identical(head(mismatches, 10), character(0),
                   info = sprintf("%d of %d cases differ (%s)", length(mismatches), compared,
                                  paste(names(table(differ)), table(differ), collapse = ", ")))
  report <- Sys.getenv("OSTIV_EXACT_REPORT")
  if (nzchar(report))
    cat(compared, "\n", file = report, append = TRUE)
})

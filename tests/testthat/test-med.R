test_that("med agrees with stats::median", {
    set.seed(20261216)
    samples <- c(
        lapply(1:20, function(n) rnorm(n)),
        lapply(c(5, 8, 13), function(n) as.double(sample(4, n, replace = TRUE))),
        list(c(1, Inf, 3), c(-Inf, 2, 3, 5), c(-Inf, -Inf, 0, Inf),
             # the two middle values sum beyond the largest double
             c(1.7e308, 1, 1.6e308, Inf)))
    for (x in samples) expect_identical(med(x), median(x), label = deparse(x))
})

test_that("med leaves its argument as it was", {
    x <- c(3, 1, 2)
    expect_identical(med(x), 2)
    expect_identical(x, c(3, 1, 2))
    expect_identical(med(c(4, 1, 3, 2)), 2.5)
})

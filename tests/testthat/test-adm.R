# ref_adm (helper-reference.R) forms (constant / n) * sum |x_i - center|
# with the sum in the order of x.

test_that("adm follows its formula, centred at the median by default", {
    set.seed(20261218)
    for (n in c(1:12, 31)) {
        x <- rexp(n, 0.1)
        expect_identical(adm(x), ref_adm(x, median(x), sqrt(pi / 2)))
        expect_identical(adm(x, center = 3.25, constant = 0.5),
                         ref_adm(x, 3.25, 0.5))
    }
    # (|1 - 2.5| + |2 - 2.5| + |3 - 2.5| + |4 - 2.5|) / 4 = 1
    expect_identical(adm(c(1, 2, 3, 4), center = 2.5, constant = 1), 1)
})

test_that("adm of infinite values is infinite, and NaN about an infinite median", {
    expect_identical(adm(c(1, 2, 3, Inf)), Inf)
    expect_identical(adm(c(1, Inf, Inf)), NaN)
})

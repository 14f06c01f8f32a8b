# (constant / n) * sum |x_i - center|, summed in the order of x with plain
# double arithmetic (sum() and mean() would accumulate in long double).
adm_formula <- function(x, center, constant) {
    s <- 0
    for (v in x) s <- s + abs(v - center)
    (constant / length(x)) * s
}

test_that("adm follows its formula, centred at the median by default", {
    set.seed(20261218)
    for (n in c(1:12, 31)) {
        x <- rexp(n, 0.1)
        expect_identical(adm(x), adm_formula(x, median(x), sqrt(pi / 2)))
        expect_identical(adm(x, center = 3.25, constant = 0.5),
                         adm_formula(x, 3.25, 0.5))
    }
    # (|1 - 2.5| + |2 - 2.5| + |3 - 2.5| + |4 - 2.5|) / 4 = 1
    expect_identical(adm(c(1, 2, 3, 4), center = 2.5, constant = 1), 1)
})

test_that("adm of infinite values is infinite, and NaN about an infinite median", {
    expect_identical(adm(c(1, 2, 3, Inf)), Inf)
    expect_identical(adm(c(1, Inf, Inf)), NaN)
})

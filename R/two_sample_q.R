# q of the two-sample interval: the multiple of SE = sqrt(SE_x^2 + SE_y^2)
# at a level, for n_x and n_y values (each at least 3) and the share w of
# the variance that comes from x.
#
#   q = qt((1 + level) / 2, df) * (1 + a * 4 w (1 - w)),
#   df = 1 / (w^2 / nu_x + (1 - w)^2 / nu_y).
#
# nu_n, the effective degrees of freedom of n values at the level, is the
# nu for which Student's t quantile is the one-sample q (interval_q); the
# two combine as Welch and Satterthwaite combine them, so that q is the
# one-sample q of x at w = 1 and of y at w = 0.  In between that alone
# covers too little where the two samples share the variance (down to
# 84.7% at 90% with 3 values on a side); a, chosen by simulation so that
# the largest coverage error over spread ratios 1/8 to 8 is least, widens
# it there.  Both come from R/two_sample_table.R, which
# inst/scripts/two-sample-table.R writes: nu on the z grid of the one-sample
# table for n = 3 to 50 (past 50, nu grows as n, as the one-sample q's
# excess over z shrinks as 1 / n); a for n_x and n_y in its sizes (3 to 10,
# 12, 15, 20, 30, 50), linear in 1 / n between them and past 50 values a
# side shrinking as 1 / min(n_x, n_y), at levels from 0.5 to 0.999
# (z = qnorm((1 + level) / 2)), linear in z between them and held beyond.

# What q needs of n_x, n_y and w at any level: the columns of nu of the two
# samples (past 50 values, the column of 50 and the factor n / 50), the
# weights of the Welch-Satterthwaite combination, and a at each level of
# the table, worked out once per call.
two_sample_shape <- function(nx, ny, w) {
    k <- length(interval_table$z)
    col <- function(n) (min(n, 50L) - 3L) * k
    tab <- two_sample_table
    bx <- size_bracket(nx, tab$sizes)
    by <- size_bracket(ny, tab$sizes)
    A <- tab$a
    a <- bx[3L] * (by[3L] * A[bx[1L], by[1L], ] + (1 - by[3L]) * A[bx[1L], by[2L], ]) +
        (1 - bx[3L]) * (by[3L] * A[bx[2L], by[1L], ] + (1 - by[3L]) * A[bx[2L], by[2L], ])
    small <- min(nx, ny)
    last <- tab$sizes[length(tab$sizes)]
    if (small > last) a <- a * last / small
    list(at = c(col(nx), col(ny)),
         share = c(w^2 / max(nx / 50, 1), (1 - w)^2 / max(ny / 50, 1)),
         a = a, h = 4 * w * (1 - w))
}

# The position of n among the sizes of the table: the two sizes around it
# and the weight of the first, linear in 1 / n; past the last, the last.
size_bracket <- function(n, sizes) {
    last <- length(sizes)
    if (n >= sizes[last]) return(c(last, last, 1))
    i <- sum(sizes <= n)
    if (sizes[i] == n) return(c(i, i, 1))
    c(i, i + 1L, (1 / n - 1 / sizes[i + 1L]) / (1 / sizes[i] - 1 / sizes[i + 1L]))
}

# The Student's t degrees of freedom and the widening factor of q at z
# (z >= 0): nu linear in z between the points of the one-sample grid and
# held past its last; a linear in z between the table's levels and held
# beyond them.
two_sample_parts <- function(shape, z) {
    zg <- interval_table$z
    k <- length(zg)
    zn <- if (z > zg[k]) zg[k] else z
    i <- min(floor(zn / zg[2L]), k - 2) + 1
    u <- (zn - zg[i]) / zg[2L]
    nu <- two_sample_table$nu
    at <- shape$at + i
    nux <- (1 - u) * nu[at[1L]] + u * nu[at[1L] + 1L]
    nuy <- (1 - u) * nu[at[2L]] + u * nu[at[2L] + 1L]
    zs <- two_sample_table$z
    K <- length(zs)
    a <- if (z <= zs[1L]) shape$a[1L] else if (z >= zs[K]) shape$a[K]
         else {
             j <- sum(zs <= z)
             f <- (z - zs[j]) / (zs[j + 1L] - zs[j])
             (1 - f) * shape$a[j] + f * shape$a[j + 1L]
         }
    list(df = 1 / (shape$share[1L] / nux + shape$share[2L] / nuy), widen = 1 + a * shape$h)
}

two_sample_q <- function(shape, level) {
    if (level <= 0) return(0)
    p <- (1 + level) / 2
    r <- two_sample_parts(shape, qnorm(p))
    qt(p, r$df) * r$widen
}

# As interval_q_sided: a one-sided bound at L is the two-sided one at 2 L - 1.
two_sample_q_sided <- function(shape, level, alternative) {
    if (alternative == "two.sided") return(two_sample_q(shape, level))
    two <- 2 * level - 1
    if (two >= 0) two_sample_q(shape, two) else -two_sample_q(shape, -two)
}

# The two-sided tail probability P(|T| >= t): the level whose q is t,
# inverted.  The level L = 2 pnorm(z) - 1 solves t = q(L), that is z is a
# fixed point of
#   z -> qnorm(pt(-t / widen(z), df(z)), lower.tail = FALSE);
# df and widen change slowly with z, and the secant on that map's excess
# over z settles in a few steps.  Past the table's levels it is the t tail
# with their last df and widening.
two_sample_tail <- function(shape, t) {
    if (t == 0) return(1)
    tail_at <- function(z) {
        r <- two_sample_parts(shape, z)
        2 * pt(-t / r$widen, r$df)
    }
    z0 <- 1.959963984540054
    p <- tail_at(z0)
    z1 <- qnorm(p / 2, lower.tail = FALSE)
    if (!is.finite(z1)) return(p)
    g0 <- z1 - z0
    for (step in 1:30) {
        p <- tail_at(z1)
        z2 <- qnorm(p / 2, lower.tail = FALSE)
        if (!is.finite(z2)) break
        g1 <- z2 - z1
        if (abs(g1) <= 1e-10 * z2) break
        z <- if (g1 != g0) z1 - g1 * (z1 - z0) / (g1 - g0) else z2
        z0 <- z1
        g0 <- g1
        z1 <- if (z > 0) z else z2
    }
    p
}

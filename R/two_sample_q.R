# q of the two-sample interval: the multiple of SE = sqrt(SE_x^2 + SE_y^2)
# at a level, for n_x and n_y values (each at least 3) and the shares w and
# 1 - w of the variance that come from x and from y.  The shares may be
# vectors, one pair per sample pair, for the simulations.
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

# What q needs of n_x, n_y and w at any level, worked out once per call:
# the columns of nu of the two samples (past 50 values, the column of 50,
# whose nu grows by n / 50, folded into the weights), the weights of the
# Welch-Satterthwaite combination, a at each level of the table, and
# 4 w (1 - w); wx and wy are the shares of x and y.
two_sample_shape <- function(nx, ny, wx, wy) {
    tab <- two_sample_table
    bx <- size_bracket(nx, tab$sizes)
    by <- size_bracket(ny, tab$sizes)
    A <- tab$a
    a <- if (bx[3L] == 1 && by[3L] == 1) A[bx[1L], by[1L], ]
         else bx[3L] * (by[3L] * A[bx[1L], by[1L], ] + (1 - by[3L]) * A[bx[1L], by[2L], ]) +
             (1 - bx[3L]) * (by[3L] * A[bx[2L], by[1L], ] + (1 - by[3L]) * A[bx[2L], by[2L], ])
    small <- if (nx < ny) nx else ny
    last <- tab$sizes[length(tab$sizes)]
    if (small > last) a <- a * last / small
    nu <- tab$nu
    list(nux = nu[, (if (nx < 50L) nx else 50L) - 2L], nuy = nu[, (if (ny < 50L) ny else 50L) - 2L],
         wx = if (nx > 50L) wx^2 * 50 / nx else wx^2,
         wy = if (ny > 50L) wy^2 * 50 / ny else wy^2,
         a = a, h = 4 * wx * wy)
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

# The Student's t degrees of freedom at z (z >= 0), and the widening factor
# of q, as c(df, widen) (each a vector where the shares are): nu linear in z between the points of the
# one-sample grid and held past its last; a linear in z between the
# table's levels and held beyond them.
two_sample_parts <- function(shape, z) {
    zg <- interval_table$z
    k <- length(zg)
    zn <- if (z > zg[k]) zg[k] else z
    i <- floor(zn / zg[2L]) + 1
    if (i > k - 1) i <- k - 1
    u <- (zn - zg[i]) / zg[2L]
    nux <- shape$nux
    nuy <- shape$nuy
    df <- 1 / (shape$wx / ((1 - u) * nux[i] + u * nux[i + 1L]) +
               shape$wy / ((1 - u) * nuy[i] + u * nuy[i + 1L]))
    zs <- two_sample_table$z
    K <- length(zs)
    a <- shape$a
    a <- if (z <= zs[1L]) a[1L] else if (z >= zs[K]) a[K]
         else {
             j <- sum(zs <= z)
             f <- (z - zs[j]) / (zs[j + 1L] - zs[j])
             (1 - f) * a[j] + f * a[j + 1L]
         }
    c(df, 1 + a * shape$h)
}

two_sample_q <- function(shape, level) {
    if (level <= 0) return(0)
    p <- (1 + level) / 2
    r <- two_sample_parts(shape, qnorm(p))
    k <- length(shape$h)    # the pairs, where the shares are vectors
    qt(p, r[seq_len(k)]) * r[k + seq_len(k)]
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
    # q exceeds the normal quantile at every level, so that the level's z
    # is below t: start there
    z0 <- if (t < 3.9) t else 3.9
    r <- two_sample_parts(shape, z0)
    p <- 2 * pt(-t / r[2L], r[1L])
    z1 <- qnorm(p / 2, lower.tail = FALSE)
    if (!is.finite(z1)) return(p)
    g0 <- z1 - z0
    for (step in 1:30) {
        r <- two_sample_parts(shape, z1)
        p <- 2 * pt(-t / r[2L], r[1L])
        z2 <- qnorm(p / 2, lower.tail = FALSE)
        g1 <- z2 - z1
        if (!is.finite(z2) || abs(g1) <= 1e-7 * z2) break
        z <- if (g1 != g0) z1 - g1 * (z1 - z0) / (g1 - g0) else z2
        z0 <- z1
        g0 <- g1
        z1 <- if (z > 0) z else z2
    }
    p
}

# The standard error of the difference of two estimates with standard
# errors se (both sides), list(sd, w): sqrt(se_x^2 + se_y^2) in units of
# the larger, which neither overflows nor underflows, and the shares of the
# variance.
combined_se <- function(se) {
    big <- max(se)
    if (is.na(big) || big == 0 || big == Inf) {
        w <- if (is.na(big)) c(NA_real_, NA_real_) else c(0.5, 0.5)
        if (isTRUE(big == Inf) && any(se < Inf)) w <- as.double(se == Inf)
        return(list(sd = big, w = w))
    }
    r2 <- (se / big)^2
    total <- r2[1L] + r2[2L]
    list(sd = big * sqrt(total), w = r2 / total)
}

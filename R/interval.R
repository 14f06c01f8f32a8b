# The confidence interval of robLoc: robLoc +- q * SE.
#
# SE, from 4 values on, is the M-estimate's sandwich
#   s * sqrt(mean psi(u)^2) / mean psi'(u) / sqrt(n),  u = (x - loc) / s,
# with psi(u) = tanh(u / 2) and s the MAD that robLoc iterates with; below 4
# values, where robLoc is the median and robScale the ADM, it is ADM /
# sqrt(n).  inst/scripts/interval-table.R chose the sandwich over robScale /
# sqrt(n) from 4 on: calibrated alike at the normal, its interval is the
# shorter at every n (by a quarter at n = 4, 8% at n = 10) and keeps its
# coverage better under outliers.  At 3 values the sandwich of the median
# is no standard error, and the ADM's interval is half as long.
#
# q is a quantile of the studentised estimate T = (loc - mu) / SE on normal
# samples of n values, from the table that the same script writes
# (R/interval_table.R): for n = 3 to 50 the quantiles of |T| (T is
# symmetric about 0) at the two-sided levels 2 * pnorm(z) - 1 of a grid of
# normal quantiles z, interpolated linearly in z; past 50 the excess of q
# over z shrinks as 1 / n towards the normal limit z (the script checks this
# at n = 60, 100 and 200).  Fewer than 3 values get no interval: at 2 values
# the studentised median is Student's t with one degree of freedom, whose
# interval is t.test's.

# The standard errors of groups laid out one after another in y, of sizes n
# (each at least 1), with their robLoc estimates loc, medians mu and raw
# MADs d: one value per group.  The sums go through rowsum, in the order of
# the values, so that a group has the same standard error on its own as
# among others, to the bit.  A MAD of 0 (more than half of the values tie)
# leaves no spread: SE is 0 and the interval the estimate itself; an
# infinite MAD (half or more of the values infinite) gives an infinite SE;
# an infinite estimate keeps SE 0, and its interval is the estimate.
interval_se <- function(y, n, loc, mu, d) {
    G <- length(n)
    code <- rep.int(seq_len(G), n)
    s <- d * mad_constant
    p <- tanh((y - loc[code]) / s[code] / 2)
    p2 <- p * p
    sums <- rowsum(cbind(p2, 1 - p2, abs(y - mu[code])), code, reorder = FALSE)
    se <- 2 * s * sqrt(sums[, 1L]) / sums[, 2L]
    three <- n == 3L
    se[three] <- sums[three, 3L] * adm_constant / 3 / sqrt(3)
    se[n >= 4L & d == 0] <- 0
    se[n >= 4L & d == Inf] <- Inf
    se[n < 3L] <- NA_real_
    se[!is.finite(loc)] <- 0
    se
}

# The widest two-sided level the table resolves, and the grid it has.
interval_max_level <- function() 2 * pnorm(interval_table$z[length(interval_table$z)]) - 1

# The quantiles of |T| for n values (one n, at least 3) at every z of the
# grid.
interval_column <- function(n) {
    tab <- interval_table
    last <- tab$n[length(tab$n)]
    if (n <= last) return(tab$q[, n - tab$n[1L] + 1L])
    tab$z + (tab$q[, ncol(tab$q)] - tab$z) * (last / n)
}

# q for groups of sizes n at the two-sided level `level` (scalar): NA for
# fewer than 3 values.
interval_q <- function(n, level) {
    z <- qnorm((1 + level) / 2)
    q <- rep(NA_real_, length(n))
    for (m in unique(n[n >= 3L]))
        q[n == m] <- approx(interval_table$z, interval_column(m), z)$y
    q
}

# The two-sided tail probability P(|T| >= t) for n values (scalar n, t >= 0
# a vector): the grid inverted, linearly in z, and past its last point a
# power law in t through its last two points, whose tail is at least as
# heavy as the studentised estimate's at every n of the table.
interval_tail <- function(n, t) {
    col <- interval_column(n)
    z <- interval_table$z
    k <- length(z)
    a <- 2 * pnorm(-z[k - 1:0])
    out <- 2 * pnorm(-approx(col, z, pmin(t, col[k]))$y)
    far <- !is.na(t) & t > col[k]
    if (any(far)) {
        slope <- log(a[1L] / a[2L]) / log(col[k - 1L] / col[k])
        out[far] <- a[2L] * (t[far] / col[k])^slope
    }
    out
}

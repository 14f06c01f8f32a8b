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

# The standard errors of groups laid out one after another in y, of sizes lens
# (each at least 1), with their robLoc estimates loc, medians mu and raw
# MADs d: one value per group.  The groups of each size are summed as the
# columns of one matrix (.colSums, in the order of the values), a single
# sample as a matrix of one column, so that a group has the same standard
# error on its own as among others, to the bit.  A MAD of 0 (more than half
# of the values tie, as on data rounded to a coarse resolution) gets the SE
# of tied_se; values that are all equal have no spread to read, and no SE
# (NA); an infinite MAD (half or more of the values infinite) gives an
# infinite SE; an infinite estimate keeps SE 0, and its interval is the
# estimate.  The arithmetic of each kind of group is adm_se's and
# sandwich_se's, which interval_one calls for one sample without the rest:
# a call here costs robLocTest on ten values about 14 µs, a quarter of its
# time.
interval_se <- function(y, lens, loc, mu, d) {
    G <- length(lens)
    se <- rep(NA_real_, G)
    starts <- cumsum(lens) - lens
    for (m in unique(lens[lens >= 3L])) {
        k <- if (G == 1L) 1L else which(lens == m)
        K <- length(k)
        v <- if (K == G) y else y[rep(starts[k], each = m) + seq_len(m)]
        if (m == 3L) {
            se[k] <- adm_se(v, K, mu[k])
            next
        }
        e <- sandwich_se(v, m, K, loc[k], d[k] * mad_constant)
        for (i in which(d[k] == 0))
            e[i] <- tied_se(v[(i - 1L) * m + seq_len(m)], m, loc[k[i]], mu[k[i]])
        e[d[k] == Inf] <- Inf
        se[k] <- e
    }
    se[!is.finite(loc) & lens >= 3L] <- 0
    # A group of finite values beyond 2^960 in size can overflow on the way
    # (its MAD times mad_constant, the sum of 3 deviations, 2 s times the
    # root) where its standard error is finite; below, nothing can.  Such a
    # group is worked out at 2^-64 of its values, a power of two that scales
    # every step exactly, and scaled back.
    far <- which(is.nan(se) | (se == Inf & d < Inf))
    if (length(far)) {
        far <- far[vapply(far, function(g) {
            v <- y[starts[g] + seq_len(lens[g])]
            all(is.finite(v)) && max(abs(v)) > 2^960
        }, NA)]
        if (length(far))
            se[far] <- interval_se(y[rep(starts[far], lens[far]) + sequence(lens[far])] * 2^-64, lens[far],
                                   loc[far] * 2^-64, mu[far] * 2^-64, d[far] * 2^-64) * 2^64
    }
    se
}

# The standard errors of K samples of 3 values laid out one after another
# in v, with medians mu: the ADM over sqrt(3), NA for 3 equal values.
adm_se <- function(v, K, mu) {
    e <- .colSums(abs(v - rep(mu, each = 3L)), 3L, K) * adm_constant / 3 / sqrt(3)
    e[e == 0] <- NA_real_
    e
}

# The sandwich standard errors of K samples of m values laid out one after
# another in v, with estimates loc and scales s (the MAD).
sandwich_se <- function(v, m, K, loc, s) {
    p <- tanh((v - rep(loc, each = m)) / rep(s, each = m) / 2)
    p2 <- p * p
    2 * s * sqrt(.colSums(p2, m, K)) / .colSums(1 - p2, m, K)
}

# The standard error of one sample v of m >= 4 values whose MAD is 0, its
# robLoc estimate loc and median mu: the sandwich with the resolution h of
# the data (the smallest gap between two of its distinct values) as the
# MAD, plus h / 10.  Data rounded to h tie when their spread is not much
# larger than h, and the MAD of 0 says nothing of that spread; the location
# of rounded data is itself uncertain by up to h / 2.  On normal data
# rounded to 1/4, 1/2 and 1 standard deviation, at n = 4 to 10, this SE
# with the one-sample q covers at least the level at 90, 95 and 99%
# (inst/scripts/tied-data.R); the sandwich with h alone fell to 87% at 90.
# Values that are all equal, or a gap that is not finite, give no SE (NA).
tied_se <- function(v, m, loc, mu) {
    h <- data_resolution(v)
    if (!is.finite(h * mad_constant)) return(NA_real_)
    interval_se(v, m, loc, mu, h) + h / 10
}

# The smallest gap between two distinct values of v: Inf where all are
# equal.
data_resolution <- function(v) {
    u <- sort.int(unique(v))
    if (length(u) < 2L) return(Inf)
    min(u[-1L] - u[-length(u)])
}

# robLoc and the standard error of its interval for groups laid out one
# after another in y, of sizes lens (each at least 1), without the scale: the
# median and MAD of each group as block_estimates works them out, and the
# same location_estimates, so that loc is robLocScale's and robLoc's to the
# bit.  The script of the table takes its millions of samples this way.
# Returns list(loc, se, certified).
interval_estimates <- function(y, lens, call) {
    xs <- group_samples(y, lens)
    samples <- prepared_samples(xs)
    l <- location_estimates(samples, NULL, maxit_default, default_tol, call, certify = FALSE)
    list(loc = l$loc, se = interval_se(y, lens, l$loc, samples$mu, samples$d),
         certified = all(l$certified))
}

# robLoc and its standard error for one sample of n >= 1 values: the
# estimate as robLoc works it out with its defaults (one_sample_location,
# the rest through location_estimates), the standard error by the
# arithmetic of interval_se on one group.
interval_one <- function(x, n, call) {
    m <- .Call(C_median_c, x)
    d <- .Call(C_mad_c, x, m, 1)
    s <- d * mad_constant
    r <- one_sample_location(x, m, s, maxit_default, default_tol, FALSE)
    if (is.null(r)) r <- location_estimates(prepared_sample(x, mu = m, d = d), NULL, maxit_default,
                                            default_tol, call, certify = FALSE)
    loc <- r$loc
    certified <- r$certified
    se <- if (n < 3L) NA_real_
          else if (!is.finite(loc)) 0
          else if (n == 3L) adm_se(x, 1L, m)
          else if (d == 0) tied_se(x, n, loc, m)
          else if (d == Inf) Inf
          else sandwich_se(x, n, 1L, loc, s)
    # Overflow on the way, near the largest double: interval_se's rule for it.
    if (n >= 3L && is.finite(loc) && (is.nan(se) || isTRUE(se == Inf && d < Inf)))
        se <- interval_se(x, n, loc, m, d)
    list(loc = loc, se = se, certified = certified, tied = n >= 4L && isTRUE(d == 0))
}

# The quantiles of |T| for n values (one n, at least 3) at every z of the
# grid.
interval_column <- function(n) {
    tab <- interval_table
    last <- tab$n[length(tab$n)]
    if (n <= last) return(tab$q[, n - 2L])
    tab$z + (tab$q[, ncol(tab$q)] - tab$z) * (last / n)
}

# q for groups of sizes n at the two-sided level `level` (scalar): NA for
# fewer than 3 values.  The grid of z is regular, so the interpolation is
# plain arithmetic (a call to approx would cost a one-sample test more
# than its estimate).
interval_q <- function(n, level) {
    tab <- interval_table
    z <- qnorm((1 + level) / 2)
    k <- length(tab$z)
    step <- tab$z[2L]
    i <- min(floor(z / step), k - 2) + 1
    w <- (z - tab$z[i]) / step
    first <- tab$n[1L]
    last <- tab$n[length(tab$n)]
    j <- n
    j[j > last] <- last
    j[j < first] <- first
    at <- i + (j - first) * k    # the grid's point i in the column of j values
    q <- (1 - w) * tab$q[at] + w * tab$q[at + 1]
    big <- n > last
    if (any(big)) q[big] <- z + (q[big] - z) * (last / n[big])
    q[n < first] <- NA_real_
    q
}

# The two-sided tail probability P(|T| >= t) for n values (scalar n and t,
# t >= 0): the grid inverted, linearly in z, and past its last point a
# power law in t through its last two points, whose tail is at least as
# heavy as the studentised estimate's at every n of the table.
interval_tail <- function(n, t) {
    col <- interval_column(n)
    z <- interval_table$z
    k <- length(z)
    if (t < col[k]) {
        i <- sum(col <= t)
        return(2 * pnorm(-(z[i] + (t - col[i]) / (col[i + 1L] - col[i]) * (z[i + 1L] - z[i]))))
    }
    a <- 2 * pnorm(-z[k - 1:0])
    a[2L] * (t / col[k])^(log(a[1L] / a[2L]) / log(col[k - 1L] / col[k]))
}

# q, the multiple of SE at the one- or two-sided level: T is symmetric, so
# a one-sided bound at level L is the two-sided quantile at 2 L - 1 (or
# below the estimate, for L under a half).
interval_q_sided <- function(n, level, alternative) {
    if (alternative == "two.sided") return(interval_q(n, level))
    two <- 2 * level - 1
    if (two >= 0) interval_q(n, two) else -interval_q(n, -two)
}

# The bounds of an interval of q standard errors se about est under the
# alternative, one-sided ones open on the other side.
sided_bounds <- function(est, q, se, alternative)
    switch(alternative,
           two.sided = c(est - q * se, est + q * se),
           less = c(-Inf, est + q * se),
           greater = c(est - q * se, Inf))

# The p-value of the statistic tt under the alternative, from the two-sided
# tail P(|T| >= |tt|) of a distribution symmetric about 0.
sided_p <- function(tail, tt, alternative)
    switch(alternative,
           two.sided = tail,
           less = if (tt <= 0) tail / 2 else 1 - tail / 2,
           greater = if (tt >= 0) tail / 2 else 1 - tail / 2)

# robLocScale's columns lower and upper, from the estimates loc, their
# standard errors se and the sizes lens of the groups (NA where a group has no
# interval), in the class of template (x[0L]) for dates and times.
interval_bounds <- function(loc, se, lens, level, template) {
    h <- interval_q(lens, level) * se
    # No interval, or an estimate NA or NaN: NA bounds, as robLocTest gives
    # them (NaN + NA may be either).
    none <- is.na(h) | is.na(loc)
    b <- list(lower = loc - h, upper = loc + h)
    b$lower[none] <- NA_real_
    b$upper[none] <- NA_real_
    if (!is.null(template)) b <- lapply(b, as_time_of, template)
    b
}

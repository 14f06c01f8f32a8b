# q of the two-sample interval: the multiple of SE = sqrt(SE_x^2 + SE_y^2)
# at a level, for n_x and n_y values (each at least 3) and the share w of
# the variance that comes from x.
#
# Each sample has an effective number of degrees of freedom at the level:
# the nu for which Student's t quantile is the one-sample q of its n.  The
# two combine as Welch and Satterthwaite combine them, with weights w and
# 1 - w, so that q tends to the one-sample q of x as w tends to 1, and to
# that of y as w tends to 0.

# The effective degrees of freedom of n values (a vector) at the two-sided
# level (scalar): qt((1 + level) / 2, nu) = interval_q(n, level).
sample_df <- function(n, level) {
    p <- (1 + level) / 2
    vapply(interval_q(n, level), function(q) {
        if (q <= stats::qnorm(p)) return(Inf)
        exp(stats::uniroot(function(l) stats::qt(p, exp(l)) - q, c(-8, 16),
                           tol = 1e-10)$root)
    }, 0)
}

two_sample_q <- function(nx, ny, w, level) {
    if (level <= 0) return(0)
    nu <- sample_df(c(nx, ny), level)
    df <- 1 / (w^2 / nu[1L] + (1 - w)^2 / nu[2L])
    stats::qt((1 + level) / 2, df)
}

# As interval_q_sided: a one-sided bound at L is the two-sided one at 2 L - 1.
two_sample_q_sided <- function(nx, ny, w, level, alternative) {
    if (alternative == "two.sided") return(two_sample_q(nx, ny, w, level))
    two <- 2 * level - 1
    if (two >= 0) two_sample_q(nx, ny, w, two) else -two_sample_q(nx, ny, w, -two)
}

# The two-sided tail probability P(|T| >= t), the level at which q is t,
# inverted: 1 - level.
two_sample_tail <- function(nx, ny, w, t) {
    if (t == 0) return(1)
    top <- interval_max_level()
    if (t >= two_sample_q(nx, ny, w, top)) {
        # Beyond the table: Student's t tail at the combined degrees of
        # freedom of its last level.
        nu <- sample_df(c(nx, ny), top)
        df <- 1 / (w^2 / nu[1L] + (1 - w)^2 / nu[2L])
        return(2 * stats::pt(-t, df))
    }
    z <- stats::uniroot(function(z) two_sample_q(nx, ny, w, 2 * stats::pnorm(z) - 1) - t,
                        c(0, stats::qnorm((1 + top) / 2)), tol = 1e-12)$root
    2 * stats::pnorm(-z)
}

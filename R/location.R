# robLoc's rules: the logistic M-estimate of location of one sample, or of
# every group of robLocScale, with the MAD about the median as scale or with
# a scale given by the user (single samples only).
#
# Per sample, in this order:
# - an infinite median (half or more of the values infinite on one side)
#   is the estimate, and NaN where -Inf and Inf meet in the middle;
# - with the MAD as scale: fewer than m_least_n values give the median
#   (R/samples.R); so does a raw MAD of 0 (more than half of the values
#   tie) or an infinite one from half or more infinite values: there is no
#   scale to iterate with;
# - a scale outside the moderate window is solved on x / 2^e (R/rescale.R);
# - every other sample runs the native iteration from its median, and one
#   more pass, or an evaluation in R, certifies where it ended (below).
#
# With the MAD as scale the iteration contracts fast (at least half of the
# values lie within a MAD of the median), and once a step of it is within
# tol the estimate is: the native iteration stops at a quarter of that
# (loc_step_tol), with at most maxit - 1 passes.  With maxit and tol left
# at their defaults the iteration ends within tol of the root on every
# sample we know of (tools/roots.R), and robLoc, on ten values, cannot
# afford a pass more; with a maxit given, or a smaller tol, one more pass
# checks it (checks_iteration).  A given scale may be small
# against the spread of x, where psi is +-1 to the last bit for most values,
# the native sums are flat and their steps say nothing: there a change of
# sign of the equation evaluated in R (accurate_psi), which keeps the tails,
# tol either side of the estimate certifies it.  Where the check fails, the
# engine of R/solve.R finishes the work on that evaluation in R.

# B = E psi'(Z) for a standard normal Z: a native pass steps by
# s * sum(psi) / (n * B).  It must be the B of src/estimators/roblocscale.cpp
# to the bit, for location_search to solve the equation the passes iterate
# on in the same units; the tests read it back from a pass.
psi_B <- 0.413241928283814

# The native location iteration stops once a step is within this, in the
# units of x: a quarter of tol times the scale, so that what is left of the
# distance to the root is within tol for contraction factors up to 0.8, and
# never below what a step can still change in mu.
loc_step_tol <- function(tol, s, mu) tol * s * 0.25 + resolution * abs(mu)

# The location's common case of one sample x (bare doubles) with median mu
# and scale s, the MAD: m_least_n values or more, a pass to make, s in the
# moderate window.  NULL where x is not one; else list(loc, certified), the
# native iteration from the median, certified (certify_location) where
# `certify` (a maxit given) or a tol below the default calls for it
# (checks_iteration).  robLocScale's one sample and
# robLocTest take their location here; robLoc writes the same lines inline,
# where a call would cost a sizeable share of it on ten values, and the
# tests hold the two to the same bits.
one_sample_location <- function(x, mu, s, maxit, tol, certify) {
    if (!(length(x) >= m_least_n && maxit > 0L && moderate(s))) return(NULL)
    est <- .Call(C_robLoc_c, x, mu, s, maxit - 1L, loc_step_tol(tol, s, mu))
    if (checks_iteration(certify, tol)) certify_location(x, est, s, maxit, tol)
    else list(loc = est, certified = TRUE)
}

# Whether the iteration's end is checked by one more pass: where maxit was
# given (maxit_given, the callers' `certify`), and where tol is below the
# default.  The iteration contracts by a factor of up to about 0.7 a pass,
# so that the 79 passes of the default maxit can stop short of a tol near
# tol_floor without the check (by 1.9 tol on a sample of 7 with four values
# within 0.07 of each other).
checks_iteration <- function(maxit_given, tol) maxit_given || tol < default_tol

# Where the native iteration on x with scale s ended, est, certified as
# list(loc, certified): by one more pass with the MAD as scale, by the sign
# of the equation for a given scale (scale_given); where that check fails,
# the search of location_search finishes the work.
certify_location <- function(x, est, s, maxit, tol, scale_given = FALSE) {
    ok <- if (scale_given) loc_sign_checks(x, est, s, tol) else loc_pass_checks(x, est, s, tol)
    if (ok) list(loc = est, certified = TRUE) else location_search(x, est, s, maxit, tol)
}

# Whether one more native pass from est, with scale s, moves it by no more
# than the iteration's own stopping rule allows (loc_step_tol): the check of
# the iteration with the MAD as scale.  It fails where the iteration ran
# out of passes before its rule stopped it.
loc_pass_checks <- function(x, est, s, tol)
    abs(.Call(C_robLoc_c, x, est, s, 1L, -1) - est) <= loc_step_tol(tol, s, est)

# Whether the equation evaluated in R changes sign within tol * s either
# side of est: the check of the iteration with a given scale.
loc_sign_checks <- function(x, est, s, tol) {
    h <- tol * s + resolution * abs(est)
    accurate_psi(x, est - h, s) >= 0 && accurate_psi(x, est + h, s) <= 0
}

# Where the check fails: the engine of R/solve.R, on the evaluation in R,
# from m in units of the scale, u = (loc - m) / s.  A native pass steps by
# s * sum(psi) / (n * B), so the equation in these units has slope 1 at the
# normal.  Returns list(loc, certified).
location_search <- function(x, m, s, maxit, tol) {
    nB <- length(x) * psi_B
    f <- function(u, i) accurate_psi(x, m + u * s, s) / nB
    # tol in units of the scale, or the resolution of doubles near m
    r <- find_roots(f, 0, 1, tol + resolution * abs(m) / s, maxit)
    list(loc = if (is.nan(r$root)) m else m + r$root * s, certified = r$certified)
}

# The locations of a set of prepared samples (R/samples.R), from their
# medians; scale: NULL for the MAD, else the given scale (single samples).
# maxit and tol as the user gave them, tol no smaller than tol_floor.
# certify: whether maxit was given, for which the common case takes the
# pass that checks its iteration (below), as it does for a tol below the
# default (checks_iteration).  Returns list(loc, certified), certified FALSE where maxit
# stopped the search short of tol.
#
# The common case, m_least_n values or more and a MAD in the moderate
# window, runs the native iteration at once; every other goes through
# location_case() first, and a given scale to the same iteration on
# x / 2^e.  Of maxit native passes the iteration has maxit - 1, and one
# more checks it.
location_estimates <- function(samples, scale, maxit, tol, call, certify = TRUE) {
    scale_given <- !is.null(scale)
    certify <- checks_iteration(certify, tol)
    s <- if (scale_given) rep(scale, length(samples$xs)) else samples$s
    common <- !scale_given & samples$lens >= m_least_n & samples$moderate
    # every sample common, as most are: nothing to settle or scale back
    if (all(common)) {
        r <- location_solve(samples$xs, samples$mu, s, FALSE, samples$mu, certify, maxit, tol)
        return(list(loc = r$value, certified = r$certified))
    }
    r <- m_estimates(samples, samples$mu, s, common,
                     function(k) location_case(samples, k, scale, call),
                     function(k, xs, mu, s, cased)
                         location_solve(xs, mu, s, scale_given, samples$mu[k], certify | cased, maxit, tol))
    list(loc = r$value, certified = r$certified)
}

# Step 3 for the location: the native iteration on samples xs from their
# medians mu with scales s, all in the moderate window, certified where
# `certify` (below), and finished by location_search where the check fails.
# median: the medians of the samples as given, the estimate where maxit is
# 0.  Returns list(value, certified, back), back FALSE where the value is
# not one in the window.
location_solve <- function(xs, mu, s, scale_given, median, certify, maxit, tol) {
    certified <- rep(TRUE, length(xs))
    if (maxit < 1L) return(list(value = median, certified = certified, back = !certified))
    passes <- maxit - 1L
    step_tol <- loc_step_tol(tol, s, mu)
    loc <- mu
    for (j in seq_along(xs)) loc[j] <- .Call(C_robLoc_c, xs[[j]], mu[j], s[j], passes, step_tol[j])
    # A given scale more than 2^2000 times below the spread of x leaves
    # (x - mu) / scale undefined for some value; the sign of every deviation
    # is all that counts then, and the median balances them.
    undefined <- scale_given & is.nan(loc)
    loc[undefined] <- median[undefined]
    for (j in which(certify & !undefined)) {
        r <- certify_location(xs[[j]], loc[j], s[j], maxit, tol, scale_given)
        loc[j] <- r$loc
        certified[j] <- r$certified
    }
    list(value = loc, certified = certified, back = !undefined)
}

# Every case of sample k of a set other than the common one: list(value, e)
# where the case settles the estimate, else the sample to solve in the
# moderate window, list(x, mu, s, e): x / 2^e, its median and scale.
location_case <- function(samples, k, scale, call) {
    x <- samples$xs[[k]]
    n <- samples$lens[k]
    mu <- samples$mu[k]
    d <- samples$d[k]
    if (!is.finite(mu)) return(list(value = mu, e = 0))
    if (is.null(scale)) {
        if (n < m_least_n) return(list(value = mu, e = 0))
        if (is.nan(d)) fail_native(call)
        if (no_scale(d, x, n)) return(list(value = mu, e = 0))
        return(moderate_sample(x, mu, d, FALSE))
    }
    if (moderate(scale)) return(list(x = x, mu = mu, s = scale, e = 0))
    # a given scale: the power of two from it, kept large enough that no
    # finite value of x overflows
    e <- pow2_exponent(scale, x, mu, NULL, limit = TRUE)
    c(into_window(x, mu, e, FALSE), s = times_pow2(scale, -e), e = e)
}

# sum(psi((x - m) / s)), psi(u) = tanh(u / 2), with every psi near +-1 taken
# as +-(1 - tau), tau(z) = 2 / (exp(2z) + 1), so that the small parts of
# both kinds of term are kept to full precision.  Decreasing in m.
accurate_psi <- function(x, m, s) {
    z <- (x - m) / (2 * s)
    pos <- z > 0.5493061443340549    # atanh(1/2)
    neg <- z < -0.5493061443340549
    mid <- !(pos | neg)
    (sum(pos) - sum(neg)) + sum(tanh(z[mid])) -
        sum(2 / (exp(2 * z[pos]) + 1)) + sum(2 / (exp(-2 * z[neg]) + 1))
}

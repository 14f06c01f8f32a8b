# Solving the M-estimators' equations.
#
# The native routines iterate a fixed point: s <- s * v(s) for the scale,
# m <- m + d(m) for the location.  Near ties the rate of that iteration
# approaches 1 (for the scale at even n, when the two middle values almost
# coincide), and a step within tol then says little about the distance to
# the root.  So the R side treats one native pass (maxit = 1) as an
# evaluation of the estimating function and finds its root with a
# safeguarded secant method, which needs a handful of passes where the
# fixed point needs dozens.
#
# Everything here works in relative units: the scale as t = log(S / s0), the
# location as u = (m - m0) / s, so that scaling x by a power of two scales
# every result by the same power, bit for bit.  Samples whose scale is so
# large or small that the passes would overflow or lose bits to subnormal
# numbers are first brought to a moderate scale by a power of two
# (times_pow2), which is exact: the estimators do that where the scale lies
# outside 2^-900 .. 2^900.
#
# Where the equation is so ill-conditioned that the rounding of a native
# pass (tanh summed in double) hides its root, the root is found again with
# an evaluation in R that keeps the small terms exact (accurate_rho,
# accurate_psi).

# Root of a decreasing function f of t to |step| <= tol, from t with
# f(t) = ft and a first step; at most `budget` further evaluations.
# Returns c(root, evaluations, converged, slope), where slope estimates
# -f'(root) from the last two evaluations (NA where there were none).
secant_root <- function(f, t, ft, step, tol, budget) {
    lo <- -Inf                 # f(lo) > 0: the root lies above
    hi <- Inf                  # f(hi) < 0: the root lies below
    used <- 0
    slope <- NA_real_
    size <- abs(step)
    width <- Inf
    since <- 0                 # steps since the bracket last halved
    repeat {
        if (is.na(ft)) return(c(NaN, used, 0, slope))
        if (ft > 0) lo <- t else if (ft < 0) hi <- t else return(c(t, used, 1, slope))
        bracketed <- lo > -Inf && hi < Inf
        if (bracketed && hi - lo <= 0.5 * width) {
            width <- hi - lo
            since <- 0
        }
        tn <- t + step
        if (is.na(tn) || !(tn > lo && tn < hi) || (bracketed && since >= 3)) {
            # The secant left the bracket, stalled or had no slope: bisect
            # within a bracket, or move on twice as far towards the root.
            if (bracketed) {
                tn <- 0.5 * (lo + hi)
                since <- 0
            } else {
                size <- 2 * size
                tn <- if (ft > 0) t + size else t - size
            }
        }
        if (abs(tn - t) <= tol) return(c(tn, used, 1, slope))
        if (used >= budget) return(c(tn, used, 0, slope))
        fn <- f(tn)
        used <- used + 1
        slope <- (ft - fn) / (tn - t)
        size <- max(abs(tn - t), size)
        step <- if (slope > 0 && is.finite(slope)) fn / slope else NA_real_
        # Steps may grow, but not without bound, before a bracket is found.
        if (!bracketed && !is.na(step) && abs(step) > 4 * size)
            step <- if (step > 0) 4 * size else -4 * size
        since <- since + 1
        t <- tn
        ft <- fn
    }
}

# The power of two to divide x by so that a given scale s comes near 1,
# limited so that no finite value of x overflows: a given scale can be far
# smaller than the spread of x, and its median must stay finite.  (A MAD is
# never so far below the values near the median.)
rescale_power <- function(s, x) {
    e <- floor(log2(s))
    if (e < 0) {
        big <- max(abs(x[is.finite(x)]), 0)
        if (big > 0) e <- max(e, ceiling(log2(big)) - 1000)
    }
    e
}

# x * 2^e, exactly, for any e a double can hold (2^e itself may not).
times_pow2 <- function(x, e) {
    half <- trunc(e / 2)
    x * 2^half * 2^(e - half)
}

# n * (mean(rho((x - loc) / S)) - 1/2), rho(u) = tanh(u / (2c))^2, with every
# rho near 1 taken as 1 - sech^2 so that the small parts of both kinds of
# term are kept to full precision.  Decreasing in S.
accurate_rho <- function(x, loc, S) {
    z <- abs(x - loc) / (2 * rho_c * S)
    big <- z > 0.881373587019543   # atanh(1 / sqrt(2)): rho above 1/2
    (sum(big) - length(x) / 2) + sum(tanh(z[!big])^2) - sum(1 / cosh(z[big])^2)
}

# sum(psi((x - m) / s)), psi(u) = tanh(u / 2), with every psi near +-1 taken
# as +-(1 - tau), tau(z) = 2 / (exp(2z) + 1), for the same reason.
# Decreasing in m.
accurate_psi <- function(x, m, s) {
    z <- (x - m) / (2 * s)
    pos <- z > 0.5493061443340549    # atanh(1/2)
    neg <- z < -0.5493061443340549
    mid <- !(pos | neg)
    (sum(pos) - sum(neg)) + sum(tanh(z[mid])) -
        sum(2 / (exp(2 * z[pos]) + 1)) + sum(2 / (exp(-2 * z[neg]) + 1))
}

# The c of rho, and B = E psi'(Z), as the native routines have them.
rho_c <- 0.37394112142347236
psi_B <- 0.413241928283814

# A secant slope this small, against the rounding of a native pass over n
# values, leaves the root undetermined at the level of tol.
ill_conditioned <- function(slope, n, tol) {
    is.na(slope) || slope * tol < 16 * n * .Machine$double.eps
}

# The logistic M-estimate of scale about loc, from s0 = madn(x, loc) > 0,
# with fewer than half of the values equal to loc, so that a positive root
# exists.  Returns c(S, evaluations, converged).
#
# This is the package's most frequent loop.  On a sample of ten values a
# .Call costs several times the pass it makes, so what counts is the number
# of passes, and after it the R operations around them: ordinary samples
# take plain secant steps written out here, and stop as soon as the steps
# show the remaining error to be within tol.  Where a step does not shrink,
# or has no slope, the bracketing search of secant_root takes over.
solve_scale <- function(x, loc, s0, maxit, tol) {
    # One native pass multiplies the scale by v; log(v) falls with slope
    # about 0.36 in log(S) on normal data, so the first step aims at the
    # root directly instead of taking the pass's own, shorter step.
    f0 <- log(.Call(C_robScale_c, x, loc, s0, 1L, -1) / s0)
    t0 <- 0
    t <- f0 / 0.36
    used <- 1L
    step <- t                  # the last step
    prev <- 0                  # the one before (none yet)
    slope <- NA_real_
    done <- abs(step) <= tol
    while (!done && used < maxit) {
        S <- s0 * exp(t)
        f <- log(.Call(C_robScale_c, x, loc, S, 1L, -1) / S)
        used <- used + 1L
        slope <- (f0 - f) / (t - t0)
        new <- f / slope
        # A secant step must shrink; else (a flat stretch, NaN) bracket.
        if (!(abs(new) < 4 * abs(step))) {
            r <- secant_root(function(u) {
                S <- s0 * exp(u)
                log(.Call(C_robScale_c, x, loc, S, 1L, -1) / S)
            }, t, f, if (is.finite(new)) new else f / 0.36, tol, maxit - used)
            t <- r[1]
            used <- used + r[2]
            done <- r[3] == 1
            slope <- r[4]
            break
        }
        t0 <- t
        f0 <- f
        t <- t + new
        # The secant's error after a step is C times the last two errors,
        # that is about step^2 / (the step two before) once C is read off
        # the steps: when that is within tol no further pass is needed.  (A
        # step within tol proves nothing while the one before was large.)
        # Over 16,000 normal samples of 4 to 10 values the error so left was
        # at most 4.3 tol.
        done <- new * new <= tol * abs(prev) || abs(new) <= 1e-3 * tol
        # The first step came from a guessed slope; C can be read off only
        # the secant's own steps.
        prev <- if (used > 2L) step else 0
        step <- new
    }
    # ill_conditioned(), written out
    if (used < maxit && (is.na(slope) || slope * tol < 16 * length(x) * .Machine$double.eps)) {
        # The native sums cannot resolve the root: find it again with the
        # evaluation in R, starting from where the passes ended.
        g <- function(t) accurate_rho(x, loc, s0 * exp(t)) / length(x)
        r <- secant_root(g, t, g(t), 0.01, tol, maxit - used - 1)
        return(c(s0 * exp(r[1]), used + 1 + r[2], r[3]))
    }
    c(s0 * exp(t), used, done)
}

# The logistic M-estimate of location with scale s, from m0.
# Returns c(T, evaluations, converged).
solve_location <- function(x, m0, s, maxit, tol) {
    f <- function(u) {
        m <- m0 + u * s
        (.Call(C_robLoc_c, x, m, s, 1L, -1) - m) / s
    }
    f0 <- f(0)
    # One native pass is a Newton step with the derivative of psi averaged
    # over the normal, a good first step.
    r <- secant_root(f, 0, f0, f0, tol, maxit - 1)
    used <- r[2] + 1
    if (used < maxit && ill_conditioned(r[4], length(x), tol) && !is.nan(r[1])) {
        g <- function(u) accurate_psi(x, m0 + u * s, s) / (length(x) * psi_B)
        u <- r[1]
        r <- secant_root(g, u, g(u), 0.01, tol, maxit - used - 1)
        used <- used + 1 + r[2]
    }
    c(m0 + r[1] * s, used, r[3])
}

# Whether robLoc's native iteration ended within tol of the root: one more
# pass must take a step within tol (in units of the scale).  With a given
# scale, which may be small against the spread of x, the iteration may crawl:
# unless that step is far below tol, a second one gives the rate of
# contraction, and with it the distance to the root.
robLoc_converged <- function(x, est, scale, tol, given) {
    step <- (.Call(C_robLoc_c, x, est, scale, 1L, -1) - est) / scale
    if (is.na(step) || abs(step) > tol) return(FALSE)
    if (!given || abs(step) <= 1e-3 * tol) return(TRUE)
    nxt <- est + step * scale
    rate <- ((.Call(C_robLoc_c, x, nxt, scale, 1L, -1) - nxt) / scale) / step
    # The distance to the root is about step / (1 - rate).
    !is.na(rate) && rate < 1 && abs(step) / (1 - max(rate, 0)) <= 5 * tol
}

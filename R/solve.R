# Solving the M-estimators' equations.
#
# The native routines iterate a fixed point: s <- s * v(s) for the scale,
# m <- m + d(m) for the location.  Near ties the rate of that iteration
# approaches 1 (for the scale at even n, when the two middle values almost
# coincide), and a step within tol then says little about the distance to
# the root.  So the R side treats one native pass (maxit = 1) as an
# evaluation of the estimating function and finds its root with a secant
# method, which needs a handful of passes where the fixed point needs dozens.
#
# A scale is returned only once it is certified: the estimating function is
# monotone, so two evaluations of opposite sign no more than tol apart
# bracket the root, and an estimate between them is within tol of it.
# solve_scale's rounds settle with one evaluation tol / 2 either side of the
# estimate; secant_root aims its last step tol / 2 past its target, so that
# the one evaluation there, with the last one, closes the bracket.
#
# Everything here works in relative units: the scale as t = log(S / s0), the
# location as u = (m - m0) / s, so that scaling x by a power of two scales
# every result by the same power, bit for bit.  Samples whose scale is so
# large or small that the passes would overflow or lose bits to subnormal
# numbers are first brought to a moderate scale by a power of two
# (times_pow2), which is exact: the rules in R/core.R do that where the scale
# lies outside 2^-900 .. 2^900.
#
# Where the equation is so ill-conditioned that the rounding of a native
# pass (tanh summed in double) hides its root, the root is found again with
# an evaluation in R that keeps the small terms exact (accurate_rho,
# accurate_psi).

# Root of a decreasing function f of t, from t with f(t) = ft and a first
# step; at most `budget` further evaluations.  Ends once a bracket no wider
# than tol holds the root and the estimate returned.  Returns c(root,
# evaluations, certified, slope), where slope estimates -f'(root) from the
# last two evaluations (NA where there were none).
secant_root <- function(f, t, ft, step, tol, budget) {
    lo <- -Inf                 # f(lo) > 0: the root lies above
    hi <- Inf                  # f(hi) < 0: the root lies below
    used <- 0
    slope <- NA_real_
    size <- abs(step)
    width <- Inf
    since <- 0                 # steps since the bracket last halved
    est <- NA_real_            # the estimate that an aimed step checks
    half <- if (tol < 1) 0.5 * tol else 0.5   # (no further than a unit)
    repeat {
        if (is.na(ft)) return(c(NaN, used, 0, slope))
        if (ft > 0) lo <- t else if (ft < 0) hi <- t else return(c(t, used, 1, slope))
        if (hi - lo <= tol)
            return(c(if (!is.na(est) && est >= lo && est <= hi) est else 0.5 * (lo + hi),
                     used, 1, slope))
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
        est <- NA_real_
        if (abs(tn - t) <= half) {
            # Close enough to settle: aim tol / 2 past the estimate, towards
            # the root as seen from t.
            est <- tn
            tn <- if (ft > 0) tn + half else tn - half
            if (!(tn > lo && tn < hi)) tn <- 0.5 * (lo + hi)
        }
        if (used >= budget) return(c(if (is.na(est)) tn else est, used, 0, slope))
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
# values, leaves the root undetermined at the level of tol.  (Vectorised.)
ill_conditioned <- function(slope, n, tol) {
    is.na(slope) | slope * tol < 16 * n * .Machine$double.eps
}

# The logistic M-estimate of scale about loc[i] of each sample xs[[i]] (n[i]
# values), from s0[i], its MAD about loc[i], in 2^-900 .. 2^900, with fewer
# than half of the values equal to loc[i], so that a positive root exists.
# Returns list(S, ok): the estimates, and whether each was certified within
# maxit passes.
#
# This is the package's most frequent loop, and it runs over all samples at
# once: each round makes one native pass per sample still searched, and
# every other operation of the round is one vector operation over them, so
# that thousands of groups cost little more than their passes.  A sample
# leaves the rounds when certified, or for a search of its own when its
# steps stop shrinking (secant_root) or its equation is ill-conditioned
# (accurate_rho).  One sample is the same search with vectors of length one.
solve_scale <- function(xs, loc, s0, n, maxit, tol) {
    S <- s0
    ok <- rep(TRUE, length(s0))
    id <- seq_along(s0)        # the samples still in the rounds
    fa <- s0                   # f at a, the last point evaluated for each
    for (j in id) fa[j] <- .Call(C_robScale_c, xs[[j]], loc[j], s0[j], 1L, -1)
    fa <- log(fa / s0)
    a <- fa * 0                # t = log(S / s0): a = 0 is the MAD
    # One pass multiplies the scale by v; log(v) falls with slope about 0.36
    # in t on normal data, so the first step aims at the root directly.
    step <- fa / 0.36
    p1 <- a                    # the step before (0: none, or the guess)
    p2 <- a                    # and the one before that
    # (A tol beyond 1, a factor of e, brackets no closer than that.)
    half <- if (tol < 1) 0.5 * tol else 0.5
    lim <- 16 * .Machine$double.eps * n / tol   # the least slope resolved
    xi <- xs; li <- loc; si <- s0; mi <- lim   # the same, for the samples in id
    used <- 1L
    solo <- NULL               # samples left to a search of their own
    repeat {
        est <- a + step        # the secant's estimate of the root
        # Settle where the step is within tol, or the secant's error, about
        # step^2 / (the step two before), is: evaluate tol / 2 either side
        # of the estimate, and a change of sign brackets the root within
        # tol / 2 of it.
        settle <- abs(step) <= tol | step * step <= tol * abs(p2)
        b <- est + settle * half
        if (used >= maxit) break
        sb <- si * exp(b)
        if (length(sb) == 1L) {
            fb <- .Call(C_robScale_c, xi[[1L]], li, sb, 1L, -1)
        } else {
            fb <- sb
            for (j in seq_along(sb))
                fb[j] <- .Call(C_robScale_c, xi[[j]], li[j], sb[j], 1L, -1)
        }
        fb <- log(fb / sb)
        p <- a                 # the point beside b for the bracket and the secant
        fp <- fa
        if (any(settle)) {
            for (j in seq_along(sb)[settle]) {
                p[j] <- est[j] - half
                sp <- si[j] * exp(p[j])
                fp[j] <- log(.Call(C_robScale_c, xi[[j]], li[j], sp, 1L, -1) / sp)
            }
        }
        used <- used + 1L
        slope <- (fp - fb) / (b - p)
        nstep <- fb / slope
        # Certified where the sign changes across the estimate.  The secant
        # goes on where its steps shrink on a slope that the native sums
        # resolve; the rest (a flat stretch, NaN, ill-conditioned) goes to a
        # search of its own, from b.
        fin <- fp * fb <= 0
        fin <- settle & !is.na(fin) & fin
        go <- slope >= mi & abs(nstep) < 4 * abs(b - a)
        if (any(fin) || anyNA(go) || !all(go)) {
            go <- !fin & !is.na(go) & go
            S[id[fin]] <- si[fin] * exp(est[fin])
            out <- !(fin | go)
            if (any(out))
                solo <- rbind(solo, cbind(id[out], b[out], fb[out], nstep[out], slope[out]))
            id <- id[go]
            if (!length(id)) break
            xi <- xi[go]; li <- li[go]; si <- si[go]; mi <- mi[go]
            b <- b[go]; fb <- fb[go]; nstep <- nstep[go]; step <- step[go]; p1 <- p1[go]
        }
        a <- b
        fa <- fb
        p2 <- p1
        p1 <- if (used > 2L) step else p1
        step <- nstep
    }
    if (length(id) && used >= maxit) {
        # maxit ran out before these were certified
        S[id] <- si * exp(est)
        ok[id] <- FALSE
    }
    for (k in seq_len(NROW(solo))) {
        i <- solo[k, 1L]
        r <- scale_search(xs[[i]], loc[i], s0[i], n[i], solo[k, 2L], solo[k, 3L], solo[k, 4L],
                          ill_conditioned(solo[k, 5L], n[i], tol), maxit - used, tol)
        S[i] <- r[1L]
        ok[i] <- r[2L] == 1
    }
    list(S, ok)
}

# The search of one sample that left solve_scale's rounds at t = log(S / s0),
# with f(t) = ft and the secant's next step: secant_root on the native
# passes, or on the evaluation in R where the native sums cannot resolve the
# root (ill, or found so at the end).  Returns c(S, certified).
scale_search <- function(x, loc, s0, n, t, ft, step, ill, budget, tol) {
    if (!ill) {
        r <- secant_root(function(u) {
            S <- s0 * exp(u)
            log(.Call(C_robScale_c, x, loc, S, 1L, -1) / S)
        }, t, ft, if (is.finite(step)) step else ft / 0.36, tol, budget)
        budget <- budget - r[2]
        if (is.nan(r[1]) || budget < 2 || !ill_conditioned(r[4], n, tol))
            return(c(s0 * exp(r[1]), r[3]))
        t <- r[1]
    }
    g <- function(t) accurate_rho(x, loc, s0 * exp(t)) / n
    r <- secant_root(g, t, g(t), 0.01, tol, budget - 1)
    c(s0 * exp(r[1]), r[3])
}

# The logistic M-estimate of location with scale s, from m0.
# Returns c(T, evaluations, certified).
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

# Whether robLoc's native iteration ended within tol of the root.  With the
# MAD as scale one more pass must take a step within tol (in units of the
# scale): the iteration contracts fast there.  A given scale may be small
# against the spread of x, where psi is +-1 to the last bit for most values,
# the native sums are flat and their steps say nothing; there the estimate
# is certified with the evaluation in R, which keeps the tails: a change of
# sign tol either side of it (or at the resolution of doubles near it).
robLoc_converged <- function(x, est, scale, tol, given) {
    if (given) {
        h <- tol * scale + 0x1p-51 * abs(est)
        return(accurate_psi(x, est - h, scale) >= 0 && accurate_psi(x, est + h, scale) <= 0)
    }
    step <- (.Call(C_robLoc_c, x, est, scale, 1L, -1) - est) / scale
    !is.na(step) && abs(step) <= tol
}

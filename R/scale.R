# robScale's rules: the logistic M-estimate of scale of one sample, or of
# every group of robLocScale, about its median or about a given location.
#
# Per sample, in this order:
# - about the median: an infinite median (half or more of the values
#   infinite on one side) gives NaN; fewer than m_least_n values
#   (R/samples.R) give the ADM;
# - a raw MAD of 0 (more than half of the values at the location) gives 0,
#   an infinite one from half or more infinite values gives Inf: the
#   equation has no positive root, and these are its limits;
# - a scale outside the moderate window is solved on x / 2^e (R/rescale.R);
# - exactly half of the values at the location (possible at even n) gives
#   the MAD: the mean of rho tends to 1/2 as the scale tends to 0 without
#   reaching it, so there is no positive root either, and the iteration
#   would shrink the scale at a rate that tends to 1;
# - every other sample is solved, all at once, by the engine of R/solve.R,
#   from the MAD.

# The c of rho(u) = tanh(u / (2c))^2: the C of src/estimators/roblocscale.cpp,
# to the bit, so that accurate_rho solves the equation the native passes
# iterate on; the tests read it back from a pass.
rho_c <- 0.37394112142347236

# One native pass multiplies the scale S by a factor v(S); log(v) falls with
# slope about 0.36 in log(S) on normal data, so the first step aims at the
# root with it.
scale_slope <- 0.36

# And the slope grows with log(S) at about 0.32 there: the engine's second
# step takes the slope at its point as the secant's plus half that times
# the step.
scale_bend <- 0.16

# A native pass sums n terms, each rounded to 2^-53: a change of the
# estimating function below rounding * n over a bracket is lost in its
# rounding, and leaves the root unresolved there.
rounding <- 16 * .Machine$double.eps

# The scales of a set of prepared samples (R/samples.R) about mu: their
# medians, or the given location (centre_given = TRUE).  maxit and tol as the
# user gave them, tol no smaller than tol_floor.  Returns list(scale,
# certified), certified FALSE where maxit stopped the search short of tol.
scale_estimates <- function(samples, centre_given, maxit, tol, call) {
    lens <- samples$lens
    s0 <- samples$s
    common <- (centre_given | lens >= m_least_n) & samples$moderate & !samples$half_tied
    # every sample common, as most are: nothing to settle or scale back
    if (maxit > 0L && all(common)) return(solve_scales(samples$xs, samples$mu, s0, lens, maxit, tol))
    r <- m_estimates(samples, s0, s0, common,
                     function(k) scale_case(samples, k, centre_given, call),
                     function(k, xs, mu, s, cased) {
                         if (maxit < 1L) return(list(value = s, certified = rep(TRUE, length(s))))
                         r <- solve_scales(xs, mu, s, lens[k], maxit, tol)
                         list(value = r$scale, certified = r$certified)
                     })
    list(scale = r$value, certified = r$certified)
}

# Every case of sample k of a set other than the common one: list(value, e)
# where the case settles the estimate (value for x / 2^e), else the sample
# to solve in the moderate window, list(x, mu, s, e): x / 2^e, its location
# and MAD.
scale_case <- function(samples, k, centre_given, call) {
    x <- samples$xs[[k]]
    n <- samples$lens[k]
    mu <- samples$mu[k]
    d <- samples$d[k]
    if (!centre_given) {
        if (!is.finite(mu)) return(list(value = NaN, e = 0))
        # Below m_least_n values the M-estimate, like the MAD, collapses to
        # 0 whenever two values tie; the ADM is far more efficient there and
        # does not (inst/scripts/small-n.R).
        if (n < m_least_n) return(adm_scale(x, mu))
    }
    if (is.nan(d)) fail_native(call)
    if (no_scale(d, x, n)) return(list(value = d, e = 0))
    r <- if (samples$moderate[k]) list(x = x, mu = mu, s = samples$s[k], e = 0)
         else moderate_sample(x, mu, d, centre_given)
    if (samples$half_tied[k]) return(list(value = r$s, e = r$e))
    r
}

# The ADM about mu, the scale of fewer than m_least_n values, as
# scale_case gives it, list(value, e): worked out in the moderate window,
# x / 2^e, where the sum would overflow or lose bits to subnormal numbers,
# so that it scales with x to the bit.
adm_scale <- function(x, mu) {
    s <- .Call(C_adm_c, x, mu, adm_constant)
    if (!(s > 0) || moderate(s) || (s == Inf && any(is.infinite(x)))) return(list(value = s, e = 0))
    e <- pow2_exponent(s, x, mu, raw_adm)
    w <- into_window(x, mu, e, TRUE)
    list(value = .Call(C_adm_c, w$x, w$mu, adm_constant), e = e)
}

# The roots of the scale equations of samples xs about mu, of sizes lens, from
# their MADs s0, all in the moderate window.  The engine works in t = log(S / s0), so
# that x * 2^k gives the same t, bit for bit; one evaluation is one native
# pass, log(v(S)).  Where the native sums are too flat to resolve the root
# (a near tie of the middle values), the search goes on with the evaluation
# in R, accurate_rho.  Returns list(scale, certified).
solve_scales <- function(xs, mu, s0, lens, maxit, tol) {
    native_eq <- if (length(xs) == 1L) {
        # one sample: nothing to index
        x <- xs[[1L]]
        function(t, i) {
            S <- s0 * exp(t)
            log(.Call(C_robScale_c, x, mu, S, 1L, -1) / S)
        }
    } else {
        # the samples still searched, kept aside as the engine drops others
        xi <- xs
        mi <- mu
        si <- s0
        function(t, i) {
            if (length(i) != length(xi)) {
                xi <<- xs[i]
                mi <<- mu[i]
                si <<- s0[i]
            }
            S <- si * exp(t)
            v <- S
            for (k in seq_along(S)) v[k] <- .Call(C_robScale_c, xi[[k]], mi[k], S[k], 1L, -1)
            log(v / S)
        }
    }
    # A bracket of width w in t holds S within a factor exp(w) of the root:
    # log1p(tol) keeps the relative error within tol.  (Beyond a factor of 2
    # a bracket says no more, and the passes could overflow.)
    w <- if (tol < 1) log1p(tol) else log(2)
    r <- find_roots(native_eq, 0 * s0, scale_slope, w, maxit, min_slope = rounding * lens / w,
                    bend = scale_bend)
    if (any(r$flat)) r <- accurate_scales(r, xs, mu, s0, lens, maxit, w)
    list(scale = s0 * exp(r$root), certified = r$certified)
}

# The native search's result r (find_roots' list: root, certified, flat)
# with the samples it left flat searched again on the evaluation in R,
# accurate_rho, from where it stopped, to the same width w in t.
accurate_scales <- function(r, xs, mu, s0, lens, maxit, w) {
    unresolved <- which(r$flat)
    accurate_eq <- function(t, i) {
        v <- t
        for (k in seq_along(i)) {
            j <- unresolved[i[k]]
            v[k] <- accurate_rho(xs[[j]], mu[j], s0[j] * exp(t[k])) / lens[j]
        }
        v
    }
    a <- find_roots(accurate_eq, r$root[unresolved], scale_slope, w, maxit)
    found <- !is.nan(a$root)
    r$root[unresolved[found]] <- a$root[found]
    r$certified[unresolved] <- a$certified
    r
}

# n * (mean(rho((x - centre) / S)) - 1/2), rho(u) = tanh(u / (2c))^2, with every
# rho near 1 taken as 1 - sech^2 so that the small parts of both kinds of
# term are kept to full precision.  Decreasing in S.
accurate_rho <- function(x, centre, S) {
    z <- abs(x - centre) / (2 * rho_c * S)
    big <- z > 0.881373587019543   # atanh(1 / sqrt(2)): rho above 1/2
    (sum(big) - length(x) / 2) + sum(tanh(z[!big])^2) - sum(1 / cosh(z[big])^2)
}

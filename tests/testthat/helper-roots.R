# Roots of the M-estimators' equations, found without the package: uniroot on
# each equation, written so that it keeps its precision where the sample
# makes it delicate.  rho(u) = tanh(u / (2c))^2 and psi(u) = tanh(u / 2) come
# close to 1 for large |u|; near a tie of the middle values the root is set by
# how far they fall short of 1, which 1 - tanh^2 computed in double loses.
# Here each term near 1 is 1 minus its shortfall, computed directly from
# exp(-2z), and the whole ones are counted apart.
#
# These roots are where the 256-bit ones of helper-roots-mpfr.R start, and
# those are the roots that solved-to-tol is judged by (test-solved.R).  Alone
# they serve a test that needs a root only roughly, without Rmpfr (how far
# robLoc gets with a maxit that stops it short, test-robLoc.R).

c_rho <- 0.37394112142347236
tol_default <- sqrt(.Machine$double.eps)

# n * (mean(rho((x - m) / S)) - 1/2)
scale_equation <- function(S, x, m) {
    z <- abs(x - m) / (2 * c_rho * S)
    near1 <- z > 1
    q <- exp(-2 * z[near1])
    # 1 - tanh(z)^2 = 4 q / (1 + q)^2 with q = exp(-2z)
    (sum(near1) - length(x) / 2) + sum(tanh(z[!near1])^2) - sum(4 * q / (1 + q)^2)
}

# sum(psi((x - t) / s))
location_equation <- function(t, x, s) {
    z <- (x - t) / (2 * s)
    far <- abs(z) > 1
    q <- exp(-2 * abs(z[far]))
    # tanh(|z|) = 1 - 2 q / (1 + q)
    sum(tanh(z[!far])) + sum(sign(z[far])) - sum(sign(z[far]) * 2 * q / (1 + q))
}

scale_root <- function(x, m = median(x)) {
    s <- mad(x, m)
    uniroot(scale_equation, c(1e-6, 1e3) * s, x = x, m = m, tol = 1e-15 * s)$root
}

location_root <- function(x, s = mad(x)) {
    r <- range(x[is.finite(x)])
    uniroot(location_equation, r + c(-1, 1) * s, x = x, s = s, tol = 1e-15 * s)$root
}

# Samples on which the estimating equations are hard to solve: small n, and
# two middle values close together at even n, where the scale iteration
# slows to a crawl; data rounded to a coarse grid tie often.
hard_samples <- function(seed) {
    set.seed(seed)
    normal <- c(lapply(1:150, function(i) rnorm(4)), lapply(1:150, function(i) rnorm(6)))
    rounded <- lapply(1:150, function(i) round(rnorm(sample(4:8, 1), 10, 2) * 2) / 2)
    near_tie <- unlist(lapply(c(1e-3, 1e-6, 1e-9), function(gap) lapply(1:30, function(i) {
        n <- sample(c(4, 6, 8), 1)
        x <- sort(rnorm(n))
        x[n / 2 + 1] <- x[n / 2] + gap
        sample(x)
    })), recursive = FALSE)
    c(normal, rounded, near_tie)
}

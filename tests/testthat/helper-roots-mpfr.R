# Roots of the M-estimators' equations in high precision (Rmpfr), for judging
# whether an estimate is solved to tol.  Nothing of the package is used.
#
#   location:  sum(psi((x - T) / s)) = 0,        psi(u) = tanh(u / 2)
#   scale:     mean(rho((x - loc) / S)) = 1/2,   rho(u) = tanh(u / (2c))^2
#
# The sample, the centre, the scale and c are converted exactly to 256-bit
# numbers, and each root is enclosed in a bracket [lo, hi] whose ends give
# the equation opposite signs in that precision, with hi - lo below 2^-120
# of the root (scale) or of s (location).  The root itself, rounded to a
# double, is the bracket's midpoint.
#
# mpfr arithmetic is slow per operation but cheap per element, so many
# samples are solved at once: the samples of one length form the rows of a
# matrix, held as a list of its columns, and every step works on whole
# columns.  Each root starts from the double-precision one of helper-roots.R
# and is refined by Newton steps kept inside the bracket; once a step is
# below the target width it is lengthened to that width, which carries the
# next point past the root and closes the bracket from the other side.
#
# Samples must be finite; the scale equation needs fewer than half of the
# values equal to loc (else it has no positive root: NA is returned).

mpfr_bits <- 256
mpfr_rel <- 2^-120

have_mpfr <- function() requireNamespace("Rmpfr", quietly = TRUE)

as_mp <- function(v) Rmpfr::mpfr(v, mpfr_bits)

# Samples of one length as columns of an m x n matrix: a list of n mpfr
# vectors of length m.
mp_columns <- function(xs) {
    n <- length(xs[[1]])
    lapply(seq_len(n), function(j) as_mp(vapply(xs, `[`, 0, j)))
}

# Root of a decreasing function for each of m problems.  f(t, i) gives
# list(value, slope) at t for the problems i; start, unit are per problem
# (unit sets the width wanted: mpfr_rel * unit); widen(t, w, i) gives
# list(lo, hi) around t at relative width w.  Returns the midpoints of the
# brackets as mpfr, NA where no bracket was found.
mp_newton <- function(f, start, unit, widen, maxit = 400) {
    m <- length(start)
    t <- as_mp(start)
    want <- as_mp(unit) * mpfr_rel
    # Brackets around the double-precision start, widened until they hold.
    lo <- t
    hi <- t
    found <- rep(FALSE, m)
    for (w in 4^(-13:6)) {
        i <- which(!found)
        if (length(i) == 0L) break
        b <- widen(t[i], w, i)
        ok <- f(b$lo, i)$value > 0 & f(b$hi, i)$value < 0
        ok[is.na(ok)] <- FALSE
        lo[i[ok]] <- b$lo[ok]
        hi[i[ok]] <- b$hi[ok]
        found[i[ok]] <- TRUE
    }
    active <- which(found & !(hi - lo <= want))
    for (k in seq_len(maxit)) {
        if (length(active) == 0L) break
        i <- active
        ti <- t[i]
        e <- f(ti, i)
        pos <- e$value > 0
        neg <- e$value < 0
        pos[is.na(pos)] <- FALSE
        neg[is.na(neg)] <- FALSE
        zero <- !pos & !neg & !is.na(e$value) & e$value == 0
        lo[i[pos]] <- ti[pos]
        hi[i[neg]] <- ti[neg]
        lo[i[zero]] <- ti[zero]
        hi[i[zero]] <- ti[zero]
        step <- -e$value / e$slope
        small <- abs(step) < want[i]
        small[is.na(small)] <- FALSE
        step[small] <- Rmpfr::mpfr(sign(Rmpfr::asNumeric(step[small])), mpfr_bits) * want[i][small]
        tn <- ti + step
        inside <- tn > lo[i] & tn < hi[i]
        inside[is.na(inside)] <- FALSE
        tn[!inside] <- (lo[i][!inside] + hi[i][!inside]) / 2
        t[i] <- tn
        active <- i[!(hi[i] - lo[i] <= want[i])]
    }
    root <- (lo + hi) / 2
    root[!found | !(hi - lo <= want)] <- NA
    root
}

# sum over a list of columns
mp_sum <- function(cols) Reduce(`+`, cols)

# Scale roots about loc (one per sample), as mpfr.
mpfr_scale_roots <- function(xs, loc = vapply(xs, median, 0)) {
    out <- vector("list", length(xs))
    for (n in unique(lengths(xs))) {
        g <- which(lengths(xs) == n)
        d <- lapply(mp_columns(xs[g]), function(col) abs(col - as_mp(loc[g])))
        k <- 1 / (2 * as_mp(c_rho))          # u / (2c) = |x - loc| * k / S
        f <- function(S, i) {
            z <- lapply(d, function(col) col[i] * k / S)
            th <- lapply(z, tanh)
            value <- mp_sum(lapply(th, function(v) v * v)) - n / 2
            # d/dS tanh(z)^2 = 2 tanh(z) (1 - tanh(z)^2) (-z / S)
            slope <- mp_sum(Map(function(v, zz) -2 * v * (1 - v * v) * zz, th, z)) / S
            list(value = value, slope = slope)
        }
        widen <- function(S, w, i) list(lo = S / (1 + w), hi = S * (1 + w))
        has <- vapply(g, function(j) 2 * sum(xs[[j]] == loc[j]) < n, TRUE)
        start <- vapply(g, function(j) {
            if (!has[match(j, g)]) return(1)
            tryCatch(scale_root(xs[[j]], loc[j]), error = function(e) mad(xs[[j]], loc[j]))
        }, 0)
        r <- mp_newton(f, start, start, widen)
        r[!has] <- NA
        for (j in seq_along(g)) out[[g[j]]] <- r[j]
    }
    do.call(c, out)
}

# Location roots with scale s (one per sample), as mpfr.
mpfr_location_roots <- function(xs, s = vapply(xs, mad, 0)) {
    out <- vector("list", length(xs))
    for (n in unique(lengths(xs))) {
        g <- which(lengths(xs) == n)
        cols <- mp_columns(xs[g])
        half <- 1 / (2 * as_mp(s[g]))        # (x - T) / (2s)
        f <- function(T, i) {
            th <- lapply(cols, function(col) tanh((col[i] - T) * half[i]))
            value <- mp_sum(th)
            slope <- -mp_sum(lapply(th, function(v) 1 - v * v)) * half[i]
            list(value = value, slope = slope)
        }
        widen <- function(T, w, i) list(lo = T - w * as_mp(s[g][i]), hi = T + w * as_mp(s[g][i]))
        start <- vapply(g, function(j) {
            tryCatch(location_root(xs[[j]], s[j]), error = function(e) median(xs[[j]]))
        }, 0)
        r <- mp_newton(f, start, s[g], widen)
        for (j in seq_along(g)) out[[g[j]]] <- r[j]
    }
    do.call(c, out)
}

# Errors of estimates against those roots: relative for the scale,
# in units of s for the location.
scale_error <- function(est, xs, loc = vapply(xs, median, 0)) {
    root <- mpfr_scale_roots(xs, loc)
    Rmpfr::asNumeric(abs(as_mp(est) - root) / root)
}

location_error <- function(est, xs, s = vapply(xs, mad, 0)) {
    root <- mpfr_location_roots(xs, s)
    Rmpfr::asNumeric(abs(as_mp(est) - root) / as_mp(s))
}

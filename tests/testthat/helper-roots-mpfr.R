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
# mpfr arithmetic costs much per element (each number is an S4 object), so
# the work is kept to a few evaluations, each on many samples at once: the
# samples of one length form the rows of a matrix, held as a list of its
# columns, and every step works on whole columns; where there are fewer
# samples of a length than values in each, as for one long sample, each
# sample is one vector instead, and every step works on whole samples.  Each root starts from the
# double-precision one of helper-roots.R.  Newton steps take the equation's
# value in mpfr and its slope in double precision: a sum of terms of one
# sign, each computed without cancellation, so accurate to a few ulps, and
# each step still leaves at most that fraction of the error plus its
# square.  Usually three evaluations bring the root far below the bracket
# width; then the two ends of a bracket around it are evaluated.  Where they
# fail to enclose the root, a slower search takes over: brackets widened
# from the start until they hold, and Newton steps kept inside them, each
# lengthened to the target width once it is below it, so that it carries the
# next point past the root and closes the bracket from the other side.
#
# Samples must be finite; the scale equation needs fewer than half of the
# values equal to loc (else it has no positive root: NaN is returned).

mpfr_bits <- 256
mpfr_rel <- 2^-120

as_mp <- function(v) Rmpfr::mpfr(v, mpfr_bits)

# Samples of one length as columns of an m x n matrix: a list of n mpfr
# vectors of length m.
mp_columns <- function(xs) {
    n <- length(xs[[1]])
    lapply(seq_len(n), function(j) as_mp(vapply(xs, `[`, 0, j)))
}

# sum over a list of columns
mp_sum <- function(cols) Reduce(`+`, cols)

# The values of problems i, for samples held one vector each: value(j, q)
# gives that of problem j = i[q].
mp_each <- function(i, value) do.call(c, lapply(seq_along(i), function(q) value(i[q], q)))

# Root of a decreasing function for each of m problems.  f(t, i) gives the
# value at t (mpfr) for the problems i, slope(t, i) the derivative in double
# precision at t (double); start and unit are per problem, the width wanted
# is mpfr_rel * unit; widen(t, w, i) gives list(lo, hi) around t at
# relative width w.  Returns the midpoints of the brackets as mpfr, NaN
# where none was found.
mp_newton <- function(f, slope, start, unit, widen, maxit = 400) {
    m <- length(start)
    all <- seq_len(m)
    want <- as_mp(unit) * mpfr_rel
    t <- as_mp(start)
    i <- all
    for (k in 1:8) {
        step <- -f(t[i], i) / slope(Rmpfr::asNumeric(t[i]), i)
        step[is.na(step)] <- 0
        t[i] <- t[i] + step
        i <- i[!(abs(step) <= want[i] / 16)]
        if (length(i) == 0L) break
    }
    lo <- t - want / 4
    hi <- t + want / 4
    found <- f(lo, all) > 0 & f(hi, all) < 0
    found[is.na(found)] <- FALSE
    if (all(found)) return((lo + hi) / 2)
    # The slower search, for the rest.
    t[!found] <- as_mp(start[!found])
    for (w in 4^(-13:6)) {
        i <- which(!found)
        if (length(i) == 0L) break
        b <- widen(t[i], w, i)
        ok <- f(b$lo, i) > 0 & f(b$hi, i) < 0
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
        v <- f(ti, i)
        pos <- v > 0
        neg <- v < 0
        pos[is.na(pos)] <- FALSE
        neg[is.na(neg)] <- FALSE
        zero <- !pos & !neg & !is.na(v) & v == 0
        lo[i[pos]] <- ti[pos]
        hi[i[neg]] <- ti[neg]
        lo[i[zero]] <- ti[zero]
        hi[i[zero]] <- ti[zero]
        step <- -v / slope(Rmpfr::asNumeric(ti), i)
        small <- abs(step) < want[i]
        small[is.na(small)] <- FALSE
        step[small] <- as_mp(sign(Rmpfr::asNumeric(step[small]))) * want[i][small]
        tn <- ti + step
        inside <- tn > lo[i] & tn < hi[i]
        inside[is.na(inside)] <- FALSE
        tn[!inside] <- (lo[i][!inside] + hi[i][!inside]) / 2
        t[i] <- tn
        active <- i[!(hi[i] - lo[i] <= want[i])]
    }
    root <- (lo + hi) / 2
    root[!found | !(hi - lo <= want)] <- NaN
    root
}

# Scale roots about loc (one per sample), as mpfr.
mpfr_scale_roots <- function(xs, loc = vapply(xs, median, 0)) {
    out <- vector("list", length(xs))
    k <- 1 / (2 * as_mp(c_rho))               # u / (2c) = |x - loc| * k / S
    for (n in unique(lengths(xs))) {
        g <- which(lengths(xs) == n)
        dd <- abs(do.call(rbind, xs[g]) - loc[g])  # in double, by row
        if (length(g) < n) {
            rows <- lapply(seq_along(g), function(j) abs(as_mp(xs[[g[j]]]) - as_mp(loc[g[j]])))
            f <- function(S, i) mp_each(i, function(j, q) {
                th <- tanh(rows[[j]] * k / S[q])
                sum(th * th) - n / 2
            })
        } else {
            d <- lapply(mp_columns(xs[g]), function(col) abs(col - as_mp(loc[g])))
            f <- function(S, i) {
                th <- lapply(d, function(col) tanh((if (length(i) < length(col)) col[i] else col) * k / S))
                mp_sum(lapply(th, function(v) v * v)) - n / 2
            }
        }
        # d/dS tanh(z)^2 = -2 tanh(z) sech(z)^2 z / S, z = d / (2cS); sech^2,
        # not 1 - tanh^2, which loses the small terms that set the slope
        # when all but the near-tied values are far out
        slope <- function(S, i) {
            z <- dd[i, , drop = FALSE] / (2 * c_rho * S)
            -2 * rowSums(tanh(z) * z / cosh(z)^2) / S
        }
        widen <- function(S, w, i) list(lo = S / (1 + w), hi = S * (1 + w))
        has <- vapply(g, function(j) 2 * sum(xs[[j]] == loc[j]) < n, TRUE)
        start <- vapply(g, function(j) {
            if (!has[match(j, g)]) return(1)
            tryCatch(scale_root(xs[[j]], loc[j]), error = function(e) mad(xs[[j]], loc[j]))
        }, 0)
        r <- mp_newton(f, slope, start, start, widen)
        r[!has] <- NaN
        for (j in seq_along(g)) out[[g[j]]] <- r[j]
    }
    do.call(c, out)
}

# Location roots with scale s (one per sample), as mpfr.
mpfr_location_roots <- function(xs, s = vapply(xs, mad, 0)) {
    out <- vector("list", length(xs))
    for (n in unique(lengths(xs))) {
        g <- which(lengths(xs) == n)
        half <- 1 / (2 * as_mp(s[g]))        # (x - T) / (2s)
        xx <- do.call(rbind, xs[g])
        if (length(g) < n) {
            rows <- lapply(xs[g], as_mp)
            f <- function(T, i) mp_each(i, function(j, q) sum(tanh((rows[[j]] - T[q]) * half[j])))
        } else {
            cols <- mp_columns(xs[g])
            f <- function(T, i) {
                h <- if (length(i) < length(half)) half[i] else half
                mp_sum(lapply(cols, function(col) tanh(((if (length(i) < length(col)) col[i] else col) - T) * h)))
            }
        }
        # d/dT sum tanh((x - T) / (2s)) = -sum(sech^2) / (2s)
        slope <- function(T, i) {
            u <- (xx[i, , drop = FALSE] - T) / (2 * s[g][i])
            -rowSums(1 / cosh(u)^2) / (2 * s[g][i])
        }
        widen <- function(T, w, i) list(lo = T - w * as_mp(s[g][i]), hi = T + w * as_mp(s[g][i]))
        start <- vapply(g, function(j) {
            tryCatch(location_root(xs[[j]], s[j]), error = function(e) median(xs[[j]]))
        }, 0)
        r <- mp_newton(f, slope, start, s[g], widen)
        for (j in seq_along(g)) out[[g[j]]] <- r[j]
    }
    do.call(c, out)
}

# Errors of estimates against those roots: relative for the scale, either
# way (the factor by which est misses the root, less 1: a scale of 0 is
# infinitely far off), in units of s for the location.  The roots may be
# given, to judge several sets of estimates of the same samples.
scale_error <- function(est, xs, loc = vapply(xs, median, 0),
                        root = mpfr_scale_roots(xs, loc)) {
    e <- as_mp(est)
    Rmpfr::asNumeric(abs(e - root) / Rmpfr::pmin(e, root))
}

location_error <- function(est, xs, s = vapply(xs, mad, 0),
                           root = mpfr_location_roots(xs, s)) {
    Rmpfr::asNumeric(abs(as_mp(est) - root) / as_mp(s))
}

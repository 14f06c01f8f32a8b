# What the two M-estimators share: the samples as their rules take them,
# and the steps those rules run in.

# The least number of values for an M-estimate about the median.  Below it
# the MAD is no scale to hold fixed, and one outlier among 3 carries the
# M-estimate far past the median (inst/scripts/small-n.R): robLoc gives the
# median there, robScale the ADM.
m_least_n <- 4L

# The samples that the rules of the two M-estimators (R/location.R,
# R/scale.R) take, prepared once by their caller, robLoc, robScale or the
# blocks of robLocScale (R/blocks.R), so that a caller with both estimates
# of many groups works these out once.  xs: the samples, bare doubles
# without NA, one value or more each; centre: NULL, or the location given
# to robScale (single samples).  A list of
#   xs         the samples
#   lens       their sizes
#   mu         their medians, or the given centre
#   d          their raw MADs about mu (the median absolute deviation, constant 1)
#   s          the MADs as scales, d * mad_constant
#   moderate   whether s lies in the moderate window (R/rescale.R)
#   half_tied  whether exactly half of the values equal mu (for the scale)
prepared_samples <- function(xs, centre = NULL, mu = NULL, d = NULL) {
    # robScale on ten values pays for every function call here: the loop
    # over the samples calls .Call and primitives only, the rest calls each
    # function once for all the samples.
    G <- length(xs)
    if (G == 1L) return(prepared_sample(xs[[1L]], centre, mu, d))
    # mu and d given: the medians and raw MADs the caller has worked out
    # already, which are not asked of the native code again.
    if (is.null(mu)) {
        mu <- d <- numeric(G)
        for (i in seq_len(G)) {
            x <- xs[[i]]
            m <- if (is.null(centre)) .Call(C_median_c, x) else centre
            mu[i] <- m
            d[i] <- .Call(C_mad_c, x, m, 1)
        }
    }
    lens <- lengths(xs, use.names = FALSE)
    # The ties of all the samples at once: one comparison over their values
    # laid end to end, where a sum per sample would cost each group a call.
    code <- rep.int(seq_len(G), lens)
    ties <- tabulate(code[unlist(xs, use.names = FALSE) == mu[code]], G)
    s <- d * mad_constant
    list(xs = xs, lens = lens, mu = mu, d = d, s = s, moderate = moderate(s),
         half_tied = 2 * ties == lens)
}

# One sample x as prepared_samples prepares it, without the loop: robLoc
# and robScale call it straight, for a call less on ten values.
prepared_sample <- function(x, centre = NULL, mu = NULL, d = NULL) {
    if (is.null(mu)) {
        mu <- if (is.null(centre)) .Call(C_median_c, x) else centre
        d <- .Call(C_mad_c, x, mu, 1)
    }
    s <- d * mad_constant
    n <- length(x)
    # moderate(s), inline: a call costs robScale on ten values 0.5 us, about
    # a twenty-fifth; the tests hold the two to the same window
    list(xs = list(x), lens = n, mu = mu, d = d, s = s,
         moderate = !is.na(s) && s > moderate_min && s < moderate_max,
         half_tied = 2 * sum(x == mu) == n)
}

# Whether the raw MAD d of sample x (n values) leaves no scale to solve
# with, for either estimator: 0, more than half of the values tied, or
# infinite from half or more of the values being infinite (not from
# deviations that overflowed, which a power of two brings into the window).
no_scale <- function(d, x, n) d == 0 || (d == Inf && 2 * sum(is.infinite(x)) >= n)

# The steps of both estimators' rules, on a set of prepared samples:
# 1. mark the common case: the samples solved as they are (common);
# 2. settle or rescale each other case: case(k) gives list(value, e) where
#    its rule settles sample k (value for x / 2^e; e is 0 but where the
#    value was worked out in the window), else the sample brought into the
#    moderate window, list(x, mu, s, e): x / 2^e, its location and scale;
# 3. solve: solver(k, xs, mu, s, cased) gives list(value, certified, back)
#    for the samples k, xs their values (of those rescaled, in the window),
#    mu their locations and s their scales there; cased tells which went
#    through case(); back, which values are in the window (NULL: all);
# 4. scale back: every value worked out in the window is times 2^e.
# start: the value of every sample before the steps (the median, or the
# MAD); s: the scale of each, before case().  Returns list(value,
# certified).
m_estimates <- function(samples, start, s, common, case, solver) {
    xs <- samples$xs
    mu <- samples$mu
    value <- start
    e <- numeric(length(xs))   # the power of two each value is worked out at
    solved <- common
    for (k in which(!common)) {
        r <- case(k)
        e[k] <- r$e
        if (is.null(r$x)) {
            value[k] <- r$value
        } else {
            xs[[k]] <- r$x
            mu[k] <- r$mu
            s[k] <- r$s
            solved[k] <- TRUE
        }
    }
    certified <- rep(TRUE, length(xs))
    k <- which(solved)
    if (length(k)) {
        r <- solver(k, xs[k], mu[k], s[k], !common[k])
        value[k] <- r$value
        certified[k] <- r$certified
        if (!is.null(r$back)) e[k[!r$back]] <- 0
    }
    rescaled <- e != 0
    if (any(rescaled)) value[rescaled] <- times_pow2(value[rescaled], e[rescaled])
    list(value = value, certified = certified)
}

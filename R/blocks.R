# Blocks of groups: one median and one MAD per group, shared by the two
# estimates, and the estimators' rules (R/location.R, R/scale.R) applied to
# all the groups of a block at once.

# Blocks of a few thousand groups at most: the rounds of the scale search
# work on vectors as long as a block, which then stay in the caches, and
# the garbage they leave is collected young.
block_size <- 4096L

# The estimates of groups laid out one after another in y, of sizes lens
# (0 for a group left empty by na.rm), with settings = list(maxit, tol,
# finite.corr, certify, interval).  Returns list(loc, scale, certified), and
# se, the standard errors of the interval (R/interval.R), where
# settings$interval is TRUE; certified FALSE where any estimate stopped short
# of tol (the warning is given once, by the caller).  progress, a progressor or NULL, is called
# once per block.
block_estimates <- function(y, lens, settings, call, progress = NULL) {
    G <- length(lens)
    if (G <= block_size) return(one_block(y, lens, settings, call, progress))
    concat_estimates(lapply(cut_groups(y, lens, seq(1L, G, by = block_size)), function(p)
        one_block(p$y, p$lens, settings, call, progress)))
}

# The estimates of one block, up to block_size groups, as block_estimates
# gives them.
one_block <- function(y, lens, settings, call, progress) {
    G <- length(lens)
    loc <- rep(NA_real_, G)
    scale <- se <- loc
    certified <- TRUE
    has <- which(lens > 0L)
    if (length(has)) {
        kept <- lens[has]   # the sizes of the groups with values
        xs <- group_samples(y, kept)
        samples <- prepared_samples(xs)
        l <- location_estimates(samples, NULL, settings$maxit, settings$tol, call, settings$certify)
        s <- scale_estimates(samples, FALSE, settings$maxit, settings$tol, call)
        loc[has] <- l$loc
        scale[has] <- finite_corrected(s$scale, "robScale", kept, settings$finite.corr)
        certified <- all(l$certified) && all(s$certified)
        if (isTRUE(settings$interval)) se[has] <- interval_se(y, kept, l$loc, samples$mu, samples$d)
    }
    if (!is.null(progress)) progress()
    list(loc = loc, scale = scale, certified = certified, se = if (isTRUE(settings$interval)) se)
}

# The samples of the groups laid out one after another in y, of sizes lens
# (each at least 1), as a list.
group_samples <- function(y, lens) {
    G <- length(lens)
    if (G == 1L) return(list(y))
    split.default(y, structure(rep.int(seq_len(G), lens), levels = character(G), class = "factor"))
}

# The groups laid out in y with sizes lens, cut into runs of whole groups
# (the chunks of the workers, the blocks of the search) that begin at the
# groups `starts` (increasing, the first 1): a list of list(y, lens), as
# block_estimates takes them.  A run of groups left empty by na.rm has no
# values.
cut_groups <- function(y, lens, starts) {
    ends <- cumsum(lens)
    last <- c(starts[-1L] - 1L, length(lens))
    lapply(seq_along(starts), function(k) {
        from <- if (starts[k] == 1L) 1L else ends[starts[k] - 1L] + 1L
        list(y = y[seq.int(from, length.out = ends[last[k]] - from + 1L)],
             lens = lens[starts[k]:last[k]])
    })
}

# The results of block_estimates on consecutive runs of groups, as one.
concat_estimates <- function(parts)
    list(loc = unlist(lapply(parts, `[[`, "loc"), use.names = FALSE),
         scale = unlist(lapply(parts, `[[`, "scale"), use.names = FALSE),
         se = unlist(lapply(parts, `[[`, "se"), use.names = FALSE),
         certified = all(vapply(parts, `[[`, NA, "certified")))

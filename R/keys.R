# The grouping keys of robLocScale: each key coded as split() codes it, the
# codes of several keys combined, the values laid out group after group, and
# the groups whose estimates are NA.

# The codes of the combinations of two keys' codes (code, of `size` values,
# varying fastest; f of nlev), in the same order as code + (f - 1) * size.
# Past 2^53 combinations that sum no longer tells all of them apart in a
# double: the pairs are then sorted and numbered.
combined_codes <- function(code, size, f, nlev) {
    if (as.double(size) * nlev <= 2^53)
        return(list(code = code + (f - 1) * size, size = as.double(size) * nlev))
    o <- order(f, code, na.last = NA, method = "radix")
    m <- length(o)
    a <- f[o]
    b <- code[o]
    new <- c(m > 0L, a[-1L] != a[-m] | b[-1L] != b[-m])
    out <- rep(NA_real_, length(code))
    out[o] <- cumsum(new)
    list(code = out, size = sum(new))
}

# The doubles of key as their own codes where, NA aside, they are whole
# numbers below 1e15 in size (as integers where they fit); else NULL.  min
# and max take one pass each and allocate nothing, so a key of millions of
# values that is not whole, or too large, costs little; a whole one then
# costs one conversion and one comparison.
whole_codes <- function(key) {
    lo <- suppressWarnings(min(key, na.rm = TRUE))   # no value but NA: Inf
    hi <- suppressWarnings(max(key, na.rm = TRUE))
    # NaN, unlike NA, is a group of split()'s (sorted last): as.factor() forms it.
    if (anyNA(key) && any(is.nan(key))) return(NULL)
    if (lo > hi) return(key)
    if (!(lo > -1e15 && hi < 1e15)) return(NULL)
    if (lo >= -int_max && hi <= int_max) {
        codes <- as.integer(key)
        return(if (all(codes == key, na.rm = TRUE)) codes)
    }
    if (all(key == trunc(key), na.rm = TRUE)) key
}

# The groups of x by the keys `by`, as split(x, by) forms them: the values
# of each non-empty group one after another in y, in split's order of the
# groups; their sizes lens and the n to report; the key columns (one row per
# group); and the groups whose estimates are NA (missing values with
# na.rm = FALSE).  The key columns are named after the keys: a lone key
# `name` (group if NULL); the unnamed keys of a list after list_names, the
# names of their expressions where there are some, else Group.1, Group.2
# as aggregate() names them.
grouped_layout <- function(x, by, na.rm, call, name = NULL, list_names = NULL) {
    keys <- if (is.list(by) && !inherits(by, "POSIXlt")) by
            else structure(list(by), names = if (is.null(name)) "group" else name)
    check_by_list(keys, by, call)   # R/checks.R
    nm <- names(keys)
    if (is.null(nm)) nm <- character(length(keys))
    if (length(list_names) == length(keys)) nm[nm == ""] <- list_names[nm == ""]
    nm[nm == ""] <- paste0("Group.", seq_along(keys))[nm == ""]
    keys[] <- lapply(seq_along(keys), function(k) {
        key <- keys[[k]]
        if (inherits(key, "POSIXlt")) key <- as.POSIXct(key)
        check_key(key, k, nm, length(x), call)
        key
    })
    code <- group_codes(keys)
    # The values in the order of their codes (a stable radix sort keeps each
    # group's values in their order); values with an NA key, sorted last,
    # belong to no group.  Each run of one code is a non-empty group.  Data
    # already sorted by group (is.unsorted is NA where a key is) stay as
    # they are: o = NULL, the identity, saves the copies of the order and of
    # x, the larger part of the grouping then (a single code passes
    # is.unsorted, NA or not: an NA there is no group).
    sorted <- identical(is.unsorted(code), FALSE) && !anyNA(code)
    o <- NULL
    m <- length(code)
    if (!sorted) {
        o <- order(code, method = "radix")
        m <- sum(!is.na(code))
        o <- o[seq_len(m)]
    }
    top <- if (m) max(code, na.rm = TRUE) else 0
    if (m && min(code, na.rm = TRUE) >= 1 && top <= 2 * m + 1e6) {
        # Codes of a moderate range, as factors give: count them.
        lens <- tabulate(code, top)
        lens <- lens[lens > 0L]
    } else {
        sc <- if (sorted) code else code[o]
        lens <- diff(c(if (m) c(1L, which(sc[-1L] != sc[-m]) + 1L), m + 1L))
    }
    G <- length(lens)
    first <- cumsum(lens) - lens + 1L
    if (!sorted) first <- o[first]
    keycols <- lapply(keys, function(key) {
        v <- key[first]
        if (is.null(dim(key))) v else as.vector(v)
    })
    names(keycols) <- nm

    layout_of(if (sorted) x else x[o], lens, keycols, na.rm)
}

# The code of each value's group by the keys (checked), as split() codes
# their combinations: the first key varies fastest, as in interaction().
group_codes <- function(keys) {
    code <- NULL
    size <- NA
    for (key in keys) {
        kc <- key_codes(key, length(keys) == 1L)
        if (is.null(code)) {
            code <- kc$f
            size <- kc$nlev
        } else {
            both <- combined_codes(code, size, kc$f, kc$nlev)
            code <- both$code
            size <- both$size
        }
    }
    code
}

# The layout robLocScale estimates from: the values y of groups of sizes
# lens laid out one after another, and the key columns keys (one row per
# group), with the missing values taken out.  list(y, lens, n, keys,
# na_groups): the values left and their sizes (0 for a group left empty),
# the n to report (the sizes before, unless na.rm), and the groups whose
# estimates are NA (those with missing values, where na.rm is FALSE).  One
# sample is a layout of one group and no keys.
layout_of <- function(y, lens, keys, na.rm) {
    out <- list(y = y, lens = lens, n = lens, keys = keys, na_groups = integer(0))
    if (!anyNA(y)) return(out)
    G <- length(lens)
    nay <- is.na(y)
    g <- rep.int(seq_len(G), lens)[nay]
    if (!na.rm) out$na_groups <- unique(g)
    out$lens <- lens - tabulate(g, G)
    if (na.rm) out$n <- out$lens
    out$y <- y[!nay]
    out
}

# The codes split() gives one key, list(f, nlev): the factor's own, or those
# of as.factor(), and the number of levels.  Integers, and doubles that are
# whole numbers below 1e15 (which as.character() keeps apart), make the same
# levels in the same order without the detour through character strings; a
# lone such key (only) is its own code, with nlev NA.
key_codes <- function(key, only) {
    plain <- NULL
    if (!is.object(key))
        plain <- if (is.double(key)) whole_codes(key) else if (is.integer(key)) key
    if (!is.null(plain) && only) return(list(f = plain, nlev = NA))
    if (!is.null(plain)) {
        lev <- sort.int(unique.default(plain))
        return(list(f = match(plain, lev), nlev = length(lev)))
    }
    f <- if (is.factor(key)) key else as.factor(key)
    list(f = as.integer(f), nlev = nlevels(f))
}

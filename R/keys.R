# The grouping keys of robLocScale: each key checked and named, coded as
# split() codes it, the codes of several keys combined, the values laid out
# group after group, and the groups whose estimates are NA.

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
    check_by_list(keys, by, call)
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
# by = NULL, given: name the expression, and the likely slip.
fail_null_by <- function(e, call) {
    text <- expression_text(e)
    why <- null_element_hint(e, text)
    if (is.null(why)) why <- if (identical(e, quote(NULL)))
        "; leave 'by' out for one sample"
    else sprintf("; %s is NULL", text)
    fail(paste0("'by' must hold grouping keys, not NULL", why), call)
}

# by of robLocScale, its keys a list (names nm): refused unless it holds
# keys.
check_by_list <- function(keys, by, call) {
    if (!length(keys))
        fail(sprintf("'by' must be a vector, factor, list or data.frame of grouping keys, not %s",
                     describe_value(by)), call)
}

# Key k of robLocScale's by, for nx values: an atomic vector (not raw,
# which split() cannot sort either) or a factor, one value per value of x
# (a matrix too, as col(m) keys the columns of a matrix m).  A matrix of
# several columns as long as x in rows, a matrix column of a data frame
# most often, is several keys, not a key of the wrong length.
check_key <- function(key, k, nm, nx, call) {
    what <- if (length(nm) > 1L) sprintf("'%s'", nm[k]) else "it"
    if (!(is.atomic(key) || is.factor(key)) || is.null(key) || is.raw(key))
        fail(sprintf("'by' must hold atomic vectors (not raw) or factors; %s is %s",
                     what, describe_class(key)), call)
    if (length(key) != nx && length(dim(key)) > 1L && dim(key)[1L] == nx)
        fail(sprintf("'by' must hold one key per column; %s is a matrix of %d columns: give its columns as keys of their own, e.g. with as.data.frame()",
                     what, length(key) %/% nx), call)
    if (length(key) != nx)
        fail(sprintf("'by' must be as long as 'x' (%d); %s has length %d", nx, what,
                     length(key)), call)
}

# The name of a lone key from the expression that gave it, as data.table
# names its by columns: g gives g, df$lab gives lab; anything else NULL.
by_name <- function(e) {
    if (is.name(e)) return(as.character(e))
    if (is.call(e) && length(e) == 3L && identical(e[[1L]], as.name("$")) &&
        (is.name(e[[3L]]) || is.character(e[[3L]])))
        return(as.character(e[[3L]]))
    NULL
}

# The names of the keys of by = list(g1, df$lab) or .(g1, g2) (data.table's
# list) from their expressions, as by_name gives them ("" for any other
# expression), as data.table names the columns of its own by = .(g1, g2);
# NULL for any other by, and where ... stands among the keys.
by_list_names <- function(e) {
    if (!is.call(e) || !(identical(e[[1L]], as.name("list")) || identical(e[[1L]], as.name("."))))
        return(NULL)
    args <- as.list(e)[-1L]
    if (any(vapply(args, identical, NA, as.name("...")))) return(NULL)
    vapply(args, function(a) { nm <- by_name(a); if (is.null(nm)) "" else nm }, "",
           USE.NAMES = FALSE)
}

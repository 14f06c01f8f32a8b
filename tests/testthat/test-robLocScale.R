# robLocScale: the location and scale of every group in one call.  Each row
# must hold robLoc's and robScale's estimates for that group alone, to the
# bit; the rows are the groups of split(x, by), keyed as aggregate() keys
# them.  The oracles are the single-sample functions called group by group,
# split() and aggregate(), none of which go through the grouped code.

# The groups robLocScale(x, by = by, ...) must give: the key columns from
# aggregate() (which takes a list of keys, so a bare vector is named `by`
# here, after the expression that robLocScale sees), the values used in
# each group, and the per-group calls with the same arguments.  Arguments
# left out stay missing in the per-group calls too.
expected_groups <- function(x, by, ...) {
    args <- list(...)
    keys <- if (is.list(by)) by else list(by = if (is.matrix(by)) c(by) else by)
    sp <- split(as.double(x), keys, drop = TRUE)
    key_df <- aggregate(seq_along(x), by = keys, FUN = length)
    stopifnot(nrow(key_df) == length(sp), key_df$x == lengths(sp))  # the oracles agree
    key_df$x <- NULL
    na.rm <- isTRUE(args$na.rm)
    loc_args <- args[setdiff(names(args), "finite.corr")]
    per <- function(f, a) vapply(sp, function(v) do.call(f, c(list(v), a)), 0,
                                 USE.NAMES = FALSE)
    list(keys = key_df,
         n = vapply(sp, function(v) length(v) - if (na.rm) sum(is.na(v)) else 0L,
                    0L, USE.NAMES = FALSE),
         loc = per(robLoc, loc_args),
         scale = per(robScale, args))
}

# Compares every column of robLocScale(x, by, ...) with the oracles.
expect_groups <- function(x, by, ..., label = "") {
    got <- robLocScale(x, by = by, ...)
    want <- expected_groups(x, by, ...)
    expect_s3_class(got, "data.frame")
    expect_identical(names(got), c(names(want$keys), "n", "loc", "scale"), label = label)
    expect_identical(row.names(got), as.character(seq_along(want$n)), label = label)
    for (k in names(want$keys))
        expect_identical(got[[k]], want$keys[[k]], label = paste(label, "key", k))
    expect_identical(got$n, want$n, label = paste(label, "n"))
    for (est in c("loc", "scale")) {
        expect_identical(got[[est]], want[[est]], label = paste(label, est))
        # identical() takes -0 for +0; their reciprocals are -Inf and Inf
        expect_identical(1 / got[[est]], 1 / want[[est]], label = paste(label, est, "sign"))
    }
    invisible(got)
}

# Group shapes that the estimators treat apart, each a sample of its own.
group_shapes <- function() {
    set.seed(20270114)
    list(
        one = 3.5, two = c(1, 4), three = c(2, 9, 4),
        four = rnorm(4), five = rnorm(5, 10), six = rnorm(6, -3, 0.1),
        ten = rt(10, 2), forty = rnorm(40, 100, 15),
        ties = c(1, 1, 2, 2, 3, 3, 4),
        mad0 = c(5, 5, 5, 1, 9),                 # more than half tied
        half = c(-1, 0, 0, 0, 1, 2),             # exactly half at the median
        small_n_tie = c(7, 7, 8),
        neg_zero = c(-0, -0, -0, 0),             # a median of -0
        inf = c(1, 2, Inf, 4, 5),
        inf_median = c(Inf, Inf, Inf, 1),
        inf_both = c(-Inf, 1, 2, Inf),           # an infinite MAD
        inf_nan = c(-Inf, Inf),                  # a NaN median
        all_na = c(NA, NaN, NA),
        some_na = c(1, NA, 3, 4, 8, NaN),
        huge = rnorm(6) * 2^1000,
        tiny = rnorm(7) * 2^-1060,               # subnormal values
        outlier = c(9.8, 10.1, 10, 9.9, 10.2, 31))
}

# The shapes as one long vector, the groups interleaved in random order.
shuffled_groups <- function(shapes, seed = 20270115) {
    g <- rep(seq_along(shapes), lengths(shapes))
    x <- unlist(shapes, use.names = FALSE)
    set.seed(seed)
    o <- sample(length(x))
    list(x = x[o], g = g[o], name = names(shapes)[g[o]])
}

test_that("every group's estimates are robLoc's and robScale's on it alone, to the bit", {
    d <- shuffled_groups(group_shapes())
    arg_sets <- list(
        list(),
        list(na.rm = FALSE),
        list(na.rm = TRUE),
        list(na.rm = TRUE, maxit = 200L, tol = 1e-10, finite.corr = TRUE),
        list(maxit = 80L, tol = 1e-3),
        list(maxit = 0L))
    # The same groups one after another, as data sorted by group come: the
    # grouping then keeps x as it is, without a sort.
    shapes <- group_shapes()
    sorted_x <- unlist(shapes, use.names = FALSE)
    sorted_g <- rep(seq_along(shapes), lengths(shapes))
    for (a in arg_sets) {
        label <- deparse(a)
        do.call(expect_groups, c(list(d$x, d$g), a, label = paste("integer keys", label)))
        do.call(expect_groups, c(list(d$x, d$name), a, label = paste("names", label)))
        do.call(expect_groups, c(list(sorted_x, sorted_g), a, label = paste("sorted keys", label)))
        do.call(expect_groups, c(list(sorted_x, as.double(sorted_g)), a,
                                 label = paste("sorted double keys", label)))
    }
    # n counts the values used: all of them with na.rm = FALSE (loc and scale
    # are then NA), the non-missing ones with na.rm = TRUE (none: NA again).
    kept <- robLocScale(d$x, by = d$name)
    dropped <- robLocScale(d$x, by = d$name, na.rm = TRUE)
    i <- match(c("all_na", "some_na"), kept$name)
    expect_identical(kept$n[i], c(3L, 6L))
    expect_identical(dropped$n[i], c(0L, 4L))
    expect_identical(c(kept$loc[i], kept$scale[i]), rep(NA_real_, 4))
    expect_identical(c(dropped$loc[i[1]], dropped$scale[i[1]]), c(NA_real_, NA_real_))
})

test_that("the shortcut for one plain sample takes the common case of both estimators alone", {
    # plain_sample_frame writes out the tests of the common case (4 values
    # or more, no NA, a MAD in the moderate window, fewer than half of the
    # values at the median): held here to the prepared sample's, for every
    # shape, also where the default method would give the same frame.
    for (name in names(shapes <- group_shapes())) {
        x <- shapes[[name]]
        p <- if (!anyNA(x)) prepared_sample(x)
        common <- length(x) >= m_least_n && !anyNA(x) && p$moderate && !p$half_tied
        r <- plain_sample_frame(x)
        expect_identical(!is.null(r), common, label = name)
        if (common) expect_identical(r, robLocScale.default(x), label = name)
    }
})

test_that("calls of more groups than one block of the search hold are cut at whole groups", {
    # 9,000 groups of 1 to 5 values run in blocks of 4096; groups 4090 to
    # 4100 (across the first cut) have only missing values, so that with
    # na.rm = TRUE a block can start or end with groups of no values.
    set.seed(20261217)
    sizes <- rep_len(1:5, 9000)
    g <- rep(seq_along(sizes), sizes)
    x <- rnorm(length(g))
    x[g %in% 4090:4100] <- NA
    expect_groups(x, g, label = "9,000 groups")
    expect_groups(x, g, na.rm = TRUE, label = "9,000 groups, na.rm")
})

test_that("integer and logical x give the double results", {
    set.seed(20270116)
    y <- sample(0:20, 60, replace = TRUE)
    g <- sample(1:9, 60, replace = TRUE)
    expect_groups(y, g)
    expect_identical(robLocScale(y, by = g), robLocScale(as.double(y), by = g))
    expect_groups(y > 10, g)
})

test_that("keys of every kind aggregate takes give its key columns and split's order", {
    set.seed(20270117)
    n <- 90
    x <- rnorm(n)
    x[c(3, 50)] <- NA
    num <- sample(c(2.5, -1, 10, 1e-3), n, replace = TRUE)
    int <- sample(c(7L, -2L, 30L), n, replace = TRUE)
    chr <- sample(c("b", "a", "C", "ab"), n, replace = TRUE)
    # unused levels and levels out of alphabetical order
    fac <- factor(sample(c("lo", "mid", "hi"), n, replace = TRUE),
                  levels = c("none", "hi", "mid", "lo", "unused"))
    day <- as.Date("2026-12-30") + sample(0:3, n, replace = TRUE)
    lgl <- sample(c(TRUE, FALSE), n, replace = TRUE)
    # whole doubles: below 1e15 they are their own codes; from there on, and
    # infinite, they go through as.factor() as split() takes them (which
    # makes one group of 1e15 and 1e15 + 1)
    whole <- sample(c(3, -1, 0, -1e14), n, replace = TRUE)
    big <- sample(c(3, -1, 1e15, 1e15 + 1, 2^53, Inf, -Inf), n, replace = TRUE)
    with_na <- function(k) { k[c(1, 10, 40)] <- NA; k }
    keys <- list(
        numeric = num, integer = int, character = chr, factor = fac, Date = day,
        logical = lgl, "whole numeric" = whole, "huge numeric" = big,
        "NA in whole numeric" = with_na(whole),
        "NA in numeric" = with_na(num), "NA in character" = with_na(chr),
        "NA in factor" = with_na(fac),
        "named list" = list(site = chr, batch = fac),
        "unnamed list" = list(int, chr),
        "partly named list" = list(site = chr, int),
        "list with NA" = list(a = with_na(int), b = chr),
        "list of three" = list(a = lgl, b = day, c = num),
        "data.frame" = data.frame(site = chr, day = day, stringsAsFactors = FALSE),
        "data.frame of factors" = data.frame(f = fac, s = factor(chr)))
    for (k in names(keys)) {
        expect_groups(x, keys[[k]], label = k)
        expect_groups(x, keys[[k]], na.rm = TRUE, label = paste(k, "na.rm"))
    }
    # the first key varies fastest, as in split(x, list(a, b))
    got <- robLocScale(1:6, by = list(a = c(1, 2, 1, 2, 1, 2), b = c("p", "p", "q", "q", "r", "r")))
    expect_identical(got$a, c(1, 2, 1, 2, 1, 2))
    expect_identical(got$b, c("p", "p", "q", "q", "r", "r"))
    # a factor key keeps all its levels, an unused one gives no row
    got <- robLocScale(x, by = fac)
    expect_identical(levels(got$fac), levels(fac))
    expect_identical(as.character(got$fac), c("hi", "mid", "lo"))
})

test_that("no group left after dropping NA keys gives no rows", {
    got <- robLocScale(c(1, 2, 3), by = c(NA, NA, NA))
    expect_s3_class(got, "data.frame")
    expect_identical(nrow(got), 0L)
    expect_identical(names(got), c("group", "n", "loc", "scale"))
    expect_type(got$n, "integer")
    expect_type(got$loc, "double")
    expect_type(got$scale, "double")
})

# Keys of every type with missing values: all of them (no group, so zero
# rows whose key columns keep the key's class), one of them, and among
# NaN, which is a group of split()'s.  No call warns.
test_that("missing keys never fail: all NA gives zero rows with keys of the key's class", {
    t0 <- as.POSIXct("2026-12-17 10:00", tz = "UTC")
    values <- list(logical = c(TRUE, FALSE), integer = c(4L, -1L), double = c(2.5, -1),
                   character = c("b", "a"), factor = factor(c("lo", "hi"), levels = c("lo", "hi")),
                   Date = as.Date("2026-12-17") + 0:1, POSIXct = t0 + c(0, 60))
    for (type in names(values)) {
        v <- values[[type]]
        for (nx in c(1L, 3L)) {
            key <- v[rep(NA_integer_, nx)]
            label <- paste(type, "all NA, n =", nx)
            got <- expect_no_warning(robLocScale(seq_len(nx) + 0.5, by = key), message = label)
            expect_identical(nrow(got), 0L, label = label)
            expect_identical(names(got), c("key", "n", "loc", "scale"), label = label)
            expect_identical(got$key, key[0], label = label)
            expect_identical(got$n, integer(0), label = label)
            two <- expect_no_warning(robLocScale(seq_len(nx), by = list(key, v[rep(1L, nx)])))
            expect_identical(lapply(two[1:2], class), list(key = class(v), Group.2 = class(v)),
                             label = label)
            expect_identical(nrow(two), 0L, label = label)
        }
        expect_no_warning(expect_groups(c(3, 1, 7, 2, 9), v[c(1, NA, 2, 1, 2)],
                                        label = paste(type, "one NA")))
    }
    # NaN keys form a group, sorted last, as in split(); NA keys none
    x <- c(3, 1, 7, 2, 9)
    for (k in list(c(NaN, NA, NaN, 1, NA), c(NA, NaN, NA, NA, NaN))) {
        sp <- split(x, k)
        want <- data.frame(k = as.double(names(sp)), n = unname(lengths(sp)),
                           loc = unname(vapply(sp, robLoc, 0)),
                           scale = unname(vapply(sp, robScale, 0)))
        expect_identical(expect_no_warning(robLocScale(x, by = k)), want, label = deparse(k))
    }
    expect_identical(nrow(robLocScale(1, by = list(NA, 1))), 0L)
    # where the keys come from columns: a formula's subset, a group of a
    # data.table whose inner key is all NA
    df <- data.frame(value = c(1, 5, 2, 8), lab = c("a", NA, "a", NA))
    got <- expect_no_warning(robLocScale(value ~ lab, data = df, subset = is.na(lab)))
    expect_identical(got$lab, character(0))
    skip_if_not_installed("data.table")
    env <- new.env(parent = globalenv())
    env$dt <- data.table::data.table(v = c(1, 5, 2, 8, 4, 6), k = c(1, 2, 1, 2, NA, NA),
                                     g = c(1, 1, 1, 1, 2, 3))
    got <- expect_no_warning(evalq(dt[, robLocScale(v, by = k), by = g], env))
    expect_identical(as.data.frame(got),
                     data.frame(g = c(1, 1), k = c(1, 2), n = c(2L, 2L),
                                loc = c(robLoc(c(1, 2)), robLoc(c(5, 8))),
                                scale = c(robScale(c(1, 2)), robScale(c(5, 8)))))
})

test_that("by = col(m) and by = row(m) estimate each column and each row", {
    set.seed(20270118)
    m <- matrix(rnorm(8 * 30, 5), nrow = 8)
    m[, 3] <- round(m[, 3])
    m[1:5, 4] <- 2              # a MAD of 0
    m[2, 5] <- NA
    m[, 6] <- m[, 6] * 2^-1070
    per_col <- robLocScale(m, by = col(m))
    expect_identical(per_col$group, seq_len(ncol(m)))
    expect_identical(per_col$n, rep(nrow(m), ncol(m)))
    expect_identical(per_col$loc, apply(m, 2, robLoc))
    expect_identical(per_col$scale, apply(m, 2, robScale))
    per_row <- robLocScale(m, by = row(m), na.rm = TRUE)
    expect_identical(per_row$group, seq_len(nrow(m)))
    expect_identical(per_row$loc, apply(m, 1, robLoc, na.rm = TRUE))
    expect_identical(per_row$scale, apply(m, 1, robScale, na.rm = TRUE))
    expect_identical(per_row$n, c(30L, 29L, rep(30L, 6)))
})

test_that("without by, one row of n, robLoc(x) and robScale(x), to the bit", {
    set.seed(20270119)
    # the common case of both estimators, and each way out of it
    samples <- list(rnorm(10), rnorm(6), c(3L, 9L, 4L, 1L, 12L), c(TRUE, FALSE, TRUE, TRUE, FALSE),
                    c(1L, 5L, 2L), c(3, NA, 1, 8, 2), c(4, 4, 4, 1, 9), c(-1, 0, 0, 0, 1, 2),
                    c(-0, -0), numeric(0), rnorm(7) * 2^-1060, rnorm(6) * 2^1000,
                    c(1, 2, Inf, 4, 5), c(-Inf, 1, 2, Inf), c(Inf, Inf, Inf, 1),
                    c(-Inf, -Inf, Inf, Inf), matrix(rnorm(6), 2),
                    c(a = 1, b = 4, c = 2, d = 8))
    arg_sets <- list(list(), list(na.rm = TRUE), list(finite.corr = TRUE),
                     list(na.rm = TRUE, maxit = 200L, tol = 1e-9, finite.corr = TRUE))
    for (x in samples) for (a in arg_sets) {
        loc_args <- a[setdiff(names(a), "finite.corr")]
        used <- if (isTRUE(a$na.rm)) sum(!is.na(x)) else length(x)
        want <- data.frame(n = used, loc = do.call(robLoc, c(list(x), loc_args)),
                           scale = do.call(robScale, c(list(x), a)))
        got <- do.call(robLocScale, c(list(x), a))
        label <- paste(deparse(x), deparse(a))
        expect_identical(got, want, label = label)
        expect_identical(1 / unlist(got), 1 / unlist(want), label = label)
    }
})

test_that("bad input is refused with a classed error naming the argument, in the user's call", {
    x <- c(1, 2, 3, 4)
    g <- c(1, 1, 2, 2)
    df <- data.frame(value = x, lab = g)
    cases <- list(
        by = quote(robLocScale(x, by = NULL)),
        by = quote(robLocScale(df$value, by = df$lbl)),
        by = quote(robLocScale(df$value, by = df[["lbl"]])),
        by = quote(robLocScale(x, by = list())),
        by = quote(robLocScale(x, by = g[-1])),
        by = quote(robLocScale(x, by = c(g, g))),
        by = quote(robLocScale(x, by = list(a = g, b = g[-1]))),
        by = quote(robLocScale(x, by = list(a = g, b = as.list(g)))),
        by = quote(robLocScale(x, by = function(v) v)),
        by = quote(robLocScale(x, by = list(g, mean))),
        by = quote(robLocScale(x, by = as.raw(g))),
        by = quote(robLocScale(x, by = data.frame(a = g, m = I(cbind(g, g))))),
        by = quote(robLocScale(x, by = cbind(g, g))),
        x = quote(robLocScale(letters[1:4], by = g)),
        x = quote(robLocScale(factor(x), by = g)),
        x = quote(robLocScale(as.list(x), by = g)),
        x = quote(robLocScale(c(1i, 2i, 3i, 4i), by = g)),
        x = quote(robLocScale("a")),
        na.rm = quote(robLocScale(x, by = g, na.rm = NA)),
        na.rm = quote(robLocScale(x, na.rm = "yes")),
        maxit = quote(robLocScale(x, by = g, maxit = -1)),
        tol = quote(robLocScale(x, by = g, tol = 0)),
        tol = quote(robLocScale(x, tol = c(1e-3, 1e-4))),
        finite.corr = quote(robLocScale(x, by = g, finite.corr = NA)),
        x = quote(robLocScale(value ~ 1 + lab, data = list(value = letters[1:4], lab = g))),
        tol = quote(robLocScale(value ~ lab, data = df, tol = -1)),
        x = quote(robLocScale(~ lab, data = df)),
        x = quote(robLocScale(cbind(value, value) ~ lab, data = df)))
    for (i in seq_along(cases)) {
        label <- deparse(cases[[i]])
        e <- expect_error(eval(cases[[i]]), class = "ostiv_error_argument", label = label)
        expect_s3_class(e, "ostiv_error")
        expect_identical(e$call, cases[[i]], label = label)
        expect_match(conditionMessage(e), paste0("'", names(cases)[i], "'"), fixed = TRUE,
                     label = label)
    }
    # a matrix of keys is refused as such, not as a key of the wrong length
    expect_error(robLocScale(x, by = data.frame(a = g, m = I(cbind(g, g)))),
                 "'m' is a matrix of 2 columns", fixed = TRUE)
    expect_error(robLocScale(x, by = cbind(g, g)), "it is a matrix of 2 columns", fixed = TRUE)
})

test_that("a maxit that stops short warns once per call and keeps the per-group estimates", {
    v <- c(1, 2, 3, 4, 12)
    x <- c(v, v + 10, v * 2)
    g <- rep(1:3, each = 5)
    warnings <- list()
    got <- withCallingHandlers(robLocScale(x, by = g, maxit = 1),
        ostiv_warning_maxit = function(w) {
            warnings[[length(warnings) + 1]] <<- w
            invokeRestart("muffleWarning")
        })
    expect_length(warnings, 1L)
    expect_identical(warnings[[1]]$call, quote(robLocScale(x, by = g, maxit = 1)))
    sp <- split(x, g)
    expect_identical(got$loc, unname(suppressWarnings(vapply(sp, robLoc, 0, maxit = 1))))
    expect_identical(got$scale, unname(suppressWarnings(vapply(sp, robScale, 0, maxit = 1))))
})

test_that("dates and times keep their class in the loc column, the scale is a difftime", {
    d <- as.Date("2026-01-01") + c(0, 3, 7, 8, 30, 2, 2, 9, 11, 40)
    g <- rep(1:2, each = 5)
    r <- robLocScale(d, by = g)
    expect_s3_class(r$loc, "Date")
    expect_identical(r$loc, c(robLoc(d[1:5]), robLoc(d[6:10])))
    expect_identical(r$scale, c(robScale(d[1:5]), robScale(d[6:10])))
    expect_identical(units(r$scale), "days")
    one <- robLocScale(d)
    expect_identical(one$loc, robLoc(d))
    expect_identical(one$scale, robScale(d))
    tm <- as.POSIXct("2026-03-01 12:00:00", tz = "UTC") + c(0, 70, 130, 20, 4000, 95)
    r <- robLocScale(tm, by = rep(1:2, 3))
    expect_identical(attr(r$loc, "tzone"), "UTC")
    expect_identical(as.double(r$loc), c(robLoc(as.double(tm)[c(1, 3, 5)]),
                                         robLoc(as.double(tm)[c(2, 4, 6)])))
    expect_identical(units(r$scale), "secs")
    dt <- as.difftime(c(5, 7, 6, 30, 8), units = "mins")
    expect_identical(robLocScale(dt, by = rep(1, 5))$loc, robLoc(dt))
    expect_identical(robLocScale(dt, by = rep(1, 5))$scale, robScale(dt))
})

# The scales of dates and times, in one unit per class whatever the spread
# of the data: the numbers of x (seconds since the epoch, days, or the
# difftime's own units), estimated as plain numbers by robScale.
time_cases <- function() {
    t0 <- as.POSIXct("2024-01-01", tz = "UTC")
    list(
        POSIXct = list(x = t0 + c(0, 10, 20, 35, 3600 * c(0, 1, 2, 4), 86400 * c(0, 2, 5, 9)),
                       unit = "secs"),
        Date = list(x = as.Date("2024-01-01") + c(0, 1, 1, 3, 0, 40, 90, 200, 0, 400, 900, 2000),
                    unit = "days"),
        difftime = list(x = as.difftime(c(1, 2, 2, 4, 60, 90, 200, 500, 1e4, 3e4, 5e4, 9e4),
                                        units = "hours"),
                        unit = "hours"))
}

test_that("dated scales come in one unit per class, with and without by", {
    g <- rep(c("s", "m", "d"), each = 4)   # spreads of seconds, hours and days
    for (cl in names(time_cases())) {
        case <- time_cases()[[cl]]
        x <- case$x
        x[6] <- NA
        num <- as.double(unclass(x))
        for (na.rm in c(FALSE, TRUE)) {
            label <- paste(cl, "na.rm", na.rm)
            r <- robLocScale(x, by = g, na.rm = na.rm)
            expect_identical(units(r$scale), case$unit, label = label)
            expect_identical(as.double(r$scale),
                             unname(vapply(split(num, g), robScale, 0, na.rm = na.rm)[r$g]),
                             label = label)
            for (k in unique(g)) {
                one <- robLocScale(x[g == k], na.rm = na.rm)$scale
                expect_identical(units(one), case$unit, label = paste(label, k))
                expect_identical(as.double(one), robScale(num[g == k], na.rm = na.rm),
                                 label = paste(label, k))
            }
        }
        # robScale keeps the units stats::mad gives, which follow the spread.
        if (cl == "POSIXct")
            expect_identical(units(robScale(x[g == "d"])), units(stats::mad(x[g == "d"])))
    }
})

test_that("rows of dated groups from separate calls stack with the right scales", {
    g <- rep(c("s", "m", "d"), each = 4)
    for (cl in names(time_cases())) {
        case <- time_cases()[[cl]]
        df <- data.frame(g = g, t = case$x)
        want <- robLocScale(df$t, by = df$g)
        check <- function(got, how) {
            got <- as.data.frame(got)[match(want$g, got$g), ]
            label <- paste(cl, how)
            expect_identical(as.double(got$scale, units = case$unit), as.double(want$scale),
                             label = label)
            expect_identical(as.double(got$loc), as.double(want$loc), label = label)
        }
        parts <- lapply(split(df$t, df$g), robLocScale)
        check(cbind(g = names(parts), do.call(rbind, unname(parts))), "do.call(rbind, lapply())")
        check(cbind(g = c("d", "m", "s"), rbind(parts$d, parts$m, parts$s)), "rbind")
        if (requireNamespace("data.table", quietly = TRUE)) {
            env <- new.env(parent = globalenv())
            env$dt <- data.table::as.data.table(df)
            check(evalq(dt[, robLocScale(t), by = g], env), "data.table")
        }
        if (requireNamespace("dplyr", quietly = TRUE)) {
            check(dplyr::summarise(dplyr::group_by(df, g), robLocScale(t)), "summarise")
            check(dplyr::bind_rows(parts, .id = "g"), "bind_rows")
        }
    }
})

test_that("the formula method groups as the default method does with those columns", {
    set.seed(20261217)
    df <- data.frame(value = rnorm(60), lab = sample(c("a", "b", "c"), 60, TRUE),
                     day = as.Date("2026-12-01") + sample(0:1, 60, TRUE), w = sample(1:3, 60, TRUE))
    df$value[c(4, 9)] <- NA
    df$lab[12] <- NA
    ok <- !is.na(df$value) & !is.na(df$lab)
    cases <- list(
        list(quote(robLocScale(value ~ lab, data = df)),
             quote(robLocScale(df$value, by = list(lab = df$lab)))),
        list(quote(robLocScale(value ~ lab + day, df, na.rm = TRUE, tol = 1e-10)),
             quote(robLocScale(df$value, by = list(lab = df$lab, day = df$day), na.rm = TRUE,
                               tol = 1e-10))),
        list(quote(robLocScale(value ~ ., data = df[c("value", "lab", "day")], maxit = 50)),
             quote(robLocScale(df$value, by = df[c("lab", "day")], maxit = 50))),
        list(quote(robLocScale(value ~ lab, data = df, subset = day > as.Date("2026-12-01"))),
             quote(robLocScale(df$value[df$day > as.Date("2026-12-01")],
                               by = list(lab = df$lab[df$day > as.Date("2026-12-01")])))),
        list(quote(robLocScale(value ~ lab, data = df, na.action = na.omit)),
             quote(robLocScale(df$value[ok], by = list(lab = df$lab[ok])))),
        list(quote(robLocScale(value ~ factor(w), data = df, finite.corr = TRUE)),
             quote(robLocScale(df$value, by = list(`factor(w)` = factor(df$w)), finite.corr = TRUE))),
        list(quote(robLocScale(day ~ lab, data = df)),
             quote(robLocScale(df$day, by = list(lab = df$lab)))),
        list(quote(robLocScale(value ~ 1, data = df, na.rm = TRUE)),
             quote(robLocScale(df$value, na.rm = TRUE))))
    for (k in cases)
        expect_identical(eval(k[[1]]), eval(k[[2]]), label = deparse(k[[1]]))
    # warnings name the user's call, as errors do (tested with the others)
    w <- expect_warning(robLocScale(value ~ lab, data = df, maxit = 1),
                        class = "ostiv_warning_maxit")
    expect_identical(w$call, quote(robLocScale(value ~ lab, data = df, maxit = 1)))
})

test_that("the formula method refuses arguments it does not take, as the default method does", {
    df <- data.frame(value = c(1, 5, 2, 8), lab = c("a", "b", "a", "b"), day = 1:4)
    cases <- list(
        weights = quote(robLocScale(value ~ lab, data = df, weights = junk)),
        by = quote(robLocScale(value ~ lab, data = df, by = df$day)),
        "(unnamed)" = quote(robLocScale(value ~ lab, df, NULL, na.pass, TRUE)),
        weights = quote(robLocScale(formula = value ~ lab, data = df, weights = junk)),
        nrm = quote(robLocScale(df$value, by = df$lab, nrm = TRUE)),
        "(unnamed)" = quote(robLocScale(df$value, df$lab, FALSE, 80L, 1e-8, FALSE, NULL, 7)))
    for (i in seq_along(cases)) {
        label <- deparse(cases[[i]])
        e <- expect_error(eval(cases[[i]]), class = "ostiv_error_argument", label = label)
        expect_identical(e$call, cases[[i]], label = label)
        expect_match(conditionMessage(e), paste("unused argument:", names(cases)[i]),
                     fixed = TRUE, label = label)
    }
    expect_match(conditionMessage(expect_error(eval(cases$by))), "right-hand side", fixed = TRUE)
    e <- expect_error(robLocScale(data = df), class = "ostiv_error_argument")
    expect_match(conditionMessage(e), "'x' is missing", fixed = TRUE)
})

test_that("the formula may be given as formula =, and minus terms drop their variables", {
    set.seed(20261220)
    df <- data.frame(value = rnorm(24), lab = rep(c("a", "b"), 12), day = rep(1:3, 8),
                     junk = rnorm(24))
    by_lab <- robLocScale(df$value, by = list(lab = df$lab))
    by_both <- robLocScale(df$value, by = list(lab = df$lab, day = df$day))
    expect_identical(robLocScale(formula = value ~ lab, data = df), by_lab)
    expect_identical(robLocScale(data = df, formula = value ~ lab + day), by_both)
    expect_identical(robLocScale(value ~ lab + day - day, data = df), by_lab)
    expect_identical(robLocScale(value ~ . - junk, data = df), by_both)
    expect_identical(robLocScale(value ~ . - junk - day, df), by_lab)
    # conditions from a named formula carry the call as the user wrote it
    w <- expect_warning(robLocScale(formula = value ~ lab, data = df, maxit = 1),
                        class = "ostiv_warning_maxit")
    expect_identical(w$call, quote(robLocScale(formula = value ~ lab, data = df, maxit = 1)))
})

test_that("a lone key is named after its expression, and no key name repeats an estimate's", {
    x <- c(5, 1, 4, 2, 8, 9, 3, 7)
    g <- c(1, 1, 2, 2, 1, 2, 1, 2)
    df <- data.frame(lab = g)
    n <- g
    cases <- list(
        list(quote(robLocScale(x, by = g)), "g"),
        list(quote(robLocScale(x, by = df$lab)), "lab"),
        list(quote(robLocScale(x, by = df[["lab"]])), "group"),
        list(quote(robLocScale(x, by = g + 0)), "group"),
        list(quote(robLocScale(x, by = list(g))), "g"),
        list(quote(robLocScale(x, by = list(k = g, g))), c("k", "g")),
        list(quote(robLocScale(x, by = list(g + 0, df$lab))), c("Group.1", "lab")),
        list(quote(robLocScale(x, by = list(df[["lab"]], k = g))), c("Group.1", "k")),
        list(quote(robLocScale(x, by = list(g, n))), c("g", "n.1")),
        list(quote(robLocScale(x, by = n)), "n.1"),
        list(quote(robLocScale(x, by = list(scale = g, loc = g, n = g, scale = g))),
             c("scale.1", "loc.1", "n.1", "scale.2")),
        list(quote(robLocScale(x, by = data.frame(loc = g))), "loc.1"))
    want <- robLocScale(x, by = list(k = g))
    for (k in cases) {
        got <- eval(k[[1]])
        label <- deparse(k[[1]])
        expect_identical(names(got), c(k[[2]], "n", "loc", "scale"), label = label)
        expect_identical(got[c("n", "loc", "scale")], want[c("n", "loc", "scale")], label = label)
    }
})

test_that("NaN keys, many keys and POSIXlt keys make the groups split() makes", {
    # The estimates and keys of each group of split(x, by), in its order.
    expect_split <- function(x, by, label) {
        sp <- split(x, by, drop = TRUE)
        got <- robLocScale(x, by = by)
        expect_identical(nrow(got), length(sp), label = label)
        expect_identical(got$loc, unname(vapply(sp, robLoc, 0)), label = label)
        expect_identical(got$scale, unname(vapply(sp, robScale, 0)), label = label)
        key_text <- do.call(paste, c(lapply(got[seq_len(ncol(got) - 3L)], as.character),
                                     sep = "."))
        expect_identical(key_text, names(sp), label = label)
    }
    x <- c(3, 1, 2, 9, 4, 6, 5, 8, 7)
    for (two in c(2, 2.5))
        expect_split(x, c(1, 1, 1, NaN, NaN, NaN, two, two, two), paste("NaN key with", two))
    expect_split(x, c(1, NA, 1, NaN, NaN, NA, 2, 2, 2), "NaN and NA")
    expect_split(x, list(c(1, 1, 1, NaN, NaN, NaN, 2, 2, 2), rep(1:3, 3)), "NaN in two keys")
    # Seven keys of many values: about 500^7 combinations, past 2^53.
    set.seed(20261218)
    keys <- replicate(7, sample(1e6, 500, replace = TRUE), simplify = FALSE)
    keys[[3]][1:250] <- keys[[3]][251:500]
    y <- rnorm(500)
    expect_split(y, keys, "seven keys")
    keys[[2]][7] <- NA
    expect_split(y, c(keys, list(c(letters, LETTERS)[rep_len(1:52, 500)])), "eight keys, NA")
    # POSIXlt keys are grouped as their POSIXct times (split() would take
    # their fields for keys), in that class.
    ct <- as.POSIXct("2026-12-17 10:00", tz = "UTC") + 3600 * rep(c(2, 0, 1), 3)
    lt <- as.POSIXlt(ct)
    expect_split(x, ct, "POSIXct")
    got <- robLocScale(x, by = lt)
    expect_identical(got, setNames(robLocScale(x, by = ct), names(got)))
    expect_identical(got$lt, sort(unique(ct)))
})

# data.table and dplyr take robLocScale(value), a data frame of one row, as
# the columns n, loc and scale of each group.  data.table's `[` reads its j
# only where the calling code's top environment knows data.table: the
# global environment, not this package's tests.
test_that("robLocScale(value) works per group in data.table and in dplyr, for numbers and dates", {
    set.seed(20261219)
    df <- data.frame(lab = rep(c("a", "b", "c"), c(5, 7, 1)), value = rnorm(13))
    df$when <- as.POSIXct("2026-12-17", tz = "UTC") + 3600 * df$value
    df$value[8] <- NA
    want <- function(column) robLocScale(df[[column]], by = df$lab)
    same <- function(got, column, label) {
        got <- as.data.frame(got)
        expect_identical(names(got), c("lab", "n", "loc", "scale"), label = label)
        expect_identical(got, want(column), label = label)
    }
    if (requireNamespace("data.table", quietly = TRUE)) {
        env <- new.env(parent = globalenv())
        env$dt <- data.table::as.data.table(df)
        for (column in c("value", "when")) {
            got <- eval(substitute(dt[, robLocScale(v), by = lab], list(v = as.name(column))), env)
            same(got, column, paste("data.table", column))
        }
    }
    if (requireNamespace("dplyr", quietly = TRUE)) {
        gdf <- dplyr::group_by(df, lab)
        for (column in c("value", "when")) {
            v <- as.name(column)
            same(eval(substitute(dplyr::summarise(gdf, robLocScale(v)), list(v = v))), column,
                 paste("summarise", column))
            if (utils::packageVersion("dplyr") >= "1.1.0")
                same(eval(substitute(dplyr::reframe(gdf, robLocScale(v)), list(v = v))), column,
                     paste("reframe", column))
        }
    }
    skip_if_not(requireNamespace("data.table", quietly = TRUE) &&
                requireNamespace("dplyr", quietly = TRUE), "data.table or dplyr missing")
})

test_that("progress is signalled through progressr, once per block of groups", {
    skip_if_not_installed("progressr")
    loadNamespace("progressr")
    # progressr reports progress by default in interactive sessions only.
    old <- options(progressr.enable = TRUE)
    on.exit(options(old), add = TRUE)
    set.seed(20261220)
    g <- rep(seq_len(9000), 2)     # three blocks of groups
    x <- rnorm(length(g))
    got <- counted_progress(x, g)
    expect_identical(got$progress, c(3, 3))
    expect_identical(got$value, robLocScale(x, by = g))
    # One block: no progressor, no signal.
    signalled <- FALSE
    withCallingHandlers(robLocScale(x[1:500], by = g[1:500]),
                        progression = function(p) signalled <<- TRUE)
    expect_false(signalled)
    # Without a handler enabled nothing shows.
    expect_silent(robLocScale(x, by = g))
})

# The user's own cluster workers, which lack the library ostiv was loaded
# from: robLocScale loads it there, and leaves their library paths as they
# were.
test_that("a call on the user's makePSOCKcluster() workers leaves their .libPaths() as they were", {
    skip_on_cran()
    skip_if_not_installed("future.apply")
    out <- clean_script_output(c(
        "library(ostiv, lib.loc = commandArgs(TRUE)[1])",
        "cl <- parallel::makePSOCKcluster(2)",
        "before <- parallel::clusterEvalQ(cl, .libPaths())",
        "future::plan(future::cluster, workers = cl)",
        "options(ostiv.chunk.size = 1)  # two groups: one on each worker, not both here",
        "r <- robLocScale(c(1, 5, 2, 8, 3, 9), by = c(1, 1, 1, 2, 2, 2))",
        "after <- parallel::clusterEvalQ(cl, .libPaths())",
        "loaded <- unlist(parallel::clusterEvalQ(cl, 'ostiv' %in% loadedNamespaces()))",
        "future::plan(future::sequential)",
        "parallel::stopCluster(cl)",
        "cat(nrow(r), all(loaded), identical(before, after), !(commandArgs(TRUE)[1] %in% unlist(before)), '\\n')"),
        dirname(find.package("ostiv")))
    expect_identical(out, "2 TRUE TRUE TRUE ")
})

# The formula method takes na.action as model.frame() takes it (a function,
# or the name of one) and refuses anything else by name; the formula given
# as formula = works beside a data frame given by position, the way the
# native pipe hands it on.
test_that("the formula method honours na.action or refuses it by name", {
    df <- data.frame(value = c(1, 5, 2, NA, 8, 4, 9), lab = c("a", "b", "a", "a", "b", "a", "b"))
    want <- robLocScale(value ~ lab, data = df, na.action = na.omit)
    expect_identical(robLocScale(value ~ lab, df, na.action = "na.omit"), want)
    expect_identical(robLocScale(value ~ lab, df, , na.omit), want)
    expect_identical(robLocScale(value ~ lab, df, na.action = NULL),
                     robLocScale(value ~ lab, df))
    for (bad in list(quote(robLocScale(value ~ lab, df, na.action = TRUE)),
                     quote(robLocScale(value ~ lab, df, , TRUE)),
                     quote(robLocScale(value ~ lab, df, na.action = "no.such.function")),
                     quote(robLocScale(value ~ lab, df, na.action = c("na.omit", "na.pass"))))) {
        e <- expect_error(eval(bad), class = "ostiv_error_argument", label = deparse(bad))
        expect_match(conditionMessage(e), "'na.action' must be a function", fixed = TRUE)
        expect_identical(e$call, bad)
    }
})

test_that("the formula given as formula = takes a data frame by position, or piped", {
    df <- data.frame(value = c(1, 5, 2, NA, 8, 4, 9), lab = c("a", "b", "a", "a", "b", "a", "b"))
    by_lab <- robLocScale(df$value, by = list(lab = df$lab))
    expect_identical(robLocScale(formula = value ~ lab, df), by_lab)
    expect_identical(df |> robLocScale(formula = value ~ lab), by_lab)
    expect_identical(robLocScale(x = df, formula = value ~ lab, na.rm = TRUE),
                     robLocScale(df$value, by = list(lab = df$lab), na.rm = TRUE))
    e <- expect_error(robLocScale(df, formula = value ~ lab, data = df),
                      class = "ostiv_error_argument")
    expect_match(conditionMessage(e), "give the data once", fixed = TRUE)
})

# Arguments that no method takes are counted and shown one by one, named or
# not, on every R (...names() gives NULL for unnamed ones on R 4.2).
test_that("unused arguments are counted and shown one by one, by robLocScale and robLocTest", {
    x <- c(1, 5, 2, 8, 4)
    cases <- list(
        list(quote(robLocScale(x, rep(1, 5), FALSE, 80L, 1e-8, FALSE, NULL, 1, 2)),
             "unused arguments: (unnamed) 1, (unnamed) 2;"),
        list(quote(robLocScale(x, rep(1, 5), FALSE, 80L, 1e-8, FALSE, NULL, w = 1, 2)),
             "unused arguments: w, (unnamed) 2;"),
        list(quote(robLocScale(value ~ lab, data.frame(value = x, lab = 1), NULL, na.pass, 3, 4)),
             "unused arguments: (unnamed) 3, (unnamed) 4;"),
        list(quote(robLocTest(x, NULL, 0, FALSE, "two.sided", 0.95, FALSE, 1, 2)),
             "unused arguments: (unnamed) 1, (unnamed) 2;"),
        list(quote(robLocTest(x, x, 0, FALSE, "two.sided", 0.95, FALSE, w = 1, 2)),
             "unused arguments: w, (unnamed) 2;"))
    for (case in cases) {
        e <- expect_error(eval(case[[1]]), class = "ostiv_error_argument", label = deparse(case[[1]]))
        expect_match(conditionMessage(e), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
    }
})

# Per group in dplyr and data.table the verb's own key columns stand beside
# robLocScale's: a key named n, loc, scale (lower, upper with conf.level)
# must keep its values, the clashing estimate being renamed as make.unique()
# renames it.  data.table's `[` reads its j only where the calling code's
# top environment knows data.table: the global environment.
test_that("a key of a dplyr verb or a data.table group named like an estimate keeps its values", {
    df <- data.frame(v = c(1, 2, 3, 4, 10, 20, 30, 45, 5, 6, 7, 9),
                     n = rep(c(7L, 9L, 8L), each = 4))
    df$loc <- df$n * 10
    df$lower <- df$n + 0.5
    est <- robLocScale(df$v, by = list(k = df$n), conf.level = 0.9)  # keys sorted as dplyr's
    # got: the verb's result; keys: its key columns; names: all of them
    check <- function(got, keys, names, label) {
        got <- as.data.frame(got)
        expect_identical(names(got), names, label = label)
        for (k in keys) expect_identical(got[[k]], sort(unique(df[[k]])), label = paste(label, k))
        est_cols <- got[-seq_along(keys)]
        want <- est[c("n", "loc", "scale", "lower", "upper")][seq_along(est_cols)]
        expect_identical(unname(as.list(est_cols)), unname(as.list(want)), label = label)
    }
    cases <- list(
        list(quote(robLocScale(v)), "n", c("n", "n.1", "loc", "scale")),
        list(quote(robLocScale(v)), "loc", c("loc", "n", "loc.1", "scale")),
        list(quote(robLocScale(v)), c("n", "loc"), c("n", "loc", "n.1", "loc.1", "scale")),
        list(quote(robLocScale(v, conf.level = 0.9)), "lower",
             c("lower", "n", "loc", "scale", "lower.1", "upper")),
        list(quote(robLocScale(v, na.rm = TRUE)), "n", c("n", "n.1", "loc", "scale")))
    if (requireNamespace("dplyr", quietly = TRUE)) {
        for (case in cases) {
            gdf <- do.call(dplyr::group_by, c(list(df), lapply(case[[2]], as.name)))
            label <- paste("summarise by", paste(case[[2]], collapse = ", "), deparse(case[[1]]))
            check(eval(substitute(dplyr::summarise(gdf, e, .groups = "drop"), list(e = case[[1]]))), case[[2]],
                  case[[3]], label)
            if (utils::packageVersion("dplyr") >= "1.1.0")
                check(eval(substitute(dplyr::reframe(gdf, e), list(e = case[[1]]))), case[[2]],
                      case[[3]], sub("summarise", "reframe", label))
        }
        # without keys nothing is renamed
        expect_identical(names(dplyr::summarise(df, robLocScale(v))), c("n", "loc", "scale"))
        # dplyr's per-verb grouping
        if (utils::packageVersion("dplyr") >= "1.1.0")
            check(dplyr::summarise(df[order(df$n), ], robLocScale(v), .by = n), "n",
                  c("n", "n.1", "loc", "scale"), "summarise .by = n")
    }
    if (requireNamespace("data.table", quietly = TRUE)) {
        env <- new.env(parent = globalenv())
        env$dt <- data.table::as.data.table(df)
        for (case in cases) {
            got <- eval(substitute(dt[, e, keyby = k], list(e = case[[1]], k = case[[2]])), env)
            check(got, case[[2]], case[[3]], paste("data.table by", paste(case[[2]], collapse = ", ")))
        }
        expect_identical(names(evalq(dt[, robLocScale(v)], env)), c("n", "loc", "scale"))
    }
    skip_if_not(requireNamespace("data.table", quietly = TRUE) &&
                requireNamespace("dplyr", quietly = TRUE), "data.table or dplyr missing")
})

# by = .(g1, g2) in a data.table's j, or list(g1, g2), names the key
# columns after the names, as data.table's own by = .(g1, g2) does.
test_that("keys given as .() or list() of names are named after them", {
    skip_if_not_installed("data.table")
    env <- new.env(parent = globalenv())
    env$dt <- data.table::data.table(v = c(5, 1, 4, 2, 8, 9, 3, 7), g1 = rep(1:2, 4),
                                     g2 = rep(c("a", "b"), each = 4))
    want <- with(env$dt, robLocScale(v, by = list(g1 = g1, g2 = g2)))
    got <- evalq(dt[, robLocScale(v, by = .(g1, g2))], env)
    expect_identical(as.data.frame(got), want)
    got <- evalq(dt[, robLocScale(v, by = list(g1, g2))], env)
    expect_identical(as.data.frame(got), want)
    expect_identical(names(evalq(dt[, robLocScale(v, by = .(g1, k = g2))], env)),
                     c("g1", "k", "n", "loc", "scale"))
    expect_identical(names(evalq(dt[, robLocScale(v, by = .(g1 + 0, g2))], env)),
                     c("Group.1", "g2", "n", "loc", "scale"))
})

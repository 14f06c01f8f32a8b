# hostile.R - every .Call entry point and every exported function, called on
# ordinary, degenerate and hostile input.  Each call must end in an R error
# or in a plain double of length 1; the script stops at the first call that
# does otherwise.  tools/check-memory runs it under valgrind, with the package
# built with AddressSanitizer and UBSan, and under gctorture.
#
#   OSTIV_LIB=<library> [OSTIV_GCTORTURE=1] R --vanilla -f tests/memory/hostile.R
#
# With OSTIV_GCTORTURE=1 the garbage collector runs at every allocation made
# inside each call (switched on around the calls only: around the whole script
# it would take hours), so an unprotected object would be collected under the
# code that still uses it.  Calls of the exported functions that must fail
# their argument checks never reach native code and are skipped then.

lib <- Sys.getenv("OSTIV_LIB")
library(ostiv, lib.loc = if (nzchar(lib)) lib else NULL)
torture <- identical(Sys.getenv("OSTIV_GCTORTURE"), "1")

counts <- c(calls = 0L, errors = 0L, numbers = 0L)

# Set for the exported functions: their errors must be conditions of class
# ostiv_error that carry the call made.
classed <- FALSE

# Exact copy of an argument, so that a write into it shows bit for bit.
snapshot <- function(a) unserialize(serialize(a, NULL))

# Calls fun on args and checks the outcome against `expect`:
#   "error"  an R error whose message matches the regular expression `error`;
#   "number" a plain double of length 1 (NaN and NA included);
#   "nan"    NaN (not NA);  "na" NA_real_;
#   a double: exactly that value.
# The arguments must come back unchanged.  `label` names the case in reports.
check_call <- function(label, fun, args, expect, error = "",
                       skip_in_torture = FALSE) {
    if (torture && skip_in_torture && identical(expect, "error"))
        return(invisible())
    small <- all(vapply(args, function(a) is.null(a) || length(a) <= 1e6, NA))
    before <- if (small) lapply(args, snapshot)
    # The call is built beforehand so that the torture covers little more
    # than the function itself.
    cl <- as.call(c(list(fun), args))
    out <- tryCatch({
        if (torture) gctorture(TRUE)
        eval(cl)
    }, error = function(e) e, finally = if (torture) gctorture(FALSE))
    counts[["calls"]] <<- counts[["calls"]] + 1L
    fail <- function(what)
        stop(sprintf("%s: %s", label, what), call. = FALSE)

    if (inherits(out, "error")) {
        counts[["errors"]] <<- counts[["errors"]] + 1L
        if (!identical(expect, "error"))
            fail(paste("unexpected error:", conditionMessage(out)))
        if (!grepl(error, conditionMessage(out)))
            fail(paste("error for another reason:", conditionMessage(out)))
        if (classed && !(inherits(out, "ostiv_error") && identical(out$call, cl)))
            fail(paste("error without its class or call:", conditionMessage(out)))
    } else {
        counts[["numbers"]] <<- counts[["numbers"]] + 1L
        if (identical(expect, "error"))
            fail(sprintf("no error, returned %s", deparse(out)))
        if (!is.double(out) || length(out) != 1L || !is.null(attributes(out)))
            fail(sprintf("not a plain number: %s", deparse(out)))
        ok <- switch(if (is.character(expect)) expect else "value",
                     number = TRUE,
                     nan = is.nan(out),
                     na = is.na(out) && !is.nan(out),
                     value = identical(out, expect))
        if (!ok)
            fail(sprintf("returned %s, expected %s",
                         sprintf("%a", out), format(expect)))
    }
    if (small)
        for (i in seq_along(args))
            if (is.atomic(args[[i]]) &&
                !identical(args[[i]], before[[i]], num.eq = FALSE))
                fail(sprintf("argument %d was modified", i))
    invisible(out)
}

xmax <- .Machine$double.xmax
# Data from base R only: the runs start R without its default packages, and
# the smaller heap makes every collection under gctorture cheaper.
set.seed(20261216)
ties <- function(n) as.double(sample(-2:2, n, replace = TRUE))
rnum <- function(n) (sample.int(2^30, n, replace = TRUE) - 2^29) / 2^27

# Samples: lengths around the sort's small-range limit (17 values are swept,
# 18 are partitioned), one large, and every kind of value that is not an
# ordinary number.  Vectors of more than 16 doubles are allocated by malloc
# (not from R's small-vector pages), so a sanitizer sees reads past their end.
samples <- list(
    empty = numeric(0),
    one = 5,
    three = c(3, 1, 2),
    four = c(4, 1, 3, 2),
    n17 = rnum(17),
    n18 = rnum(18),
    ties17 = ties(17),
    ties18 = ties(18),
    ties300 = ties(300),
    signed_zeros = c(0, -0, 0, -0, -0, 0, 0, -0, 0, 0, -0, -0, 0, -0, 0, 0, -0, 0, -0),
    constant = rep(7, 25),
    sorted = as.double(1:200),
    reversed = as.double(200:1),
    nan_first = c(NaN, rnum(20)),
    nan_middle = c(rnum(10), NaN, rnum(10)),
    nan_last = c(rnum(20), NaN),
    na = c(rnum(10), NA, rnum(10)),
    all_nan = rep(NaN, 19),
    inf = c(Inf, rnum(18), -Inf),
    all_inf = c(Inf, Inf, -Inf, Inf, -Inf),
    mixed = c(NaN, Inf, -Inf, 0, -0, NA, 1, ties(15)),
    huge = c(xmax, -xmax, xmax, xmax * 0.5, -xmax, xmax, xmax, -xmax),
    huge_pair = c(xmax, xmax),
    tiny = c(4.9e-324, -4.9e-324, 2.2e-308, 0, 1e-300),
    n1e5 = rnum(1e5)
)

# Entry points: the sample first, then the scalar parameters with a valid
# value each; maxit is the only integer.
entries <- list(
    median_c = list(fun = ostiv:::C_median_c, scalars = list()),
    adm_c = list(fun = ostiv:::C_adm_c,
                 scalars = list(center = 0, constant = 1)),
    mad_c = list(fun = ostiv:::C_mad_c,
                 scalars = list(center = 0, constant = 1)),
    robLoc_c = list(fun = ostiv:::C_robLoc_c,
                    scalars = list(mu = 0, s = 1, maxit = 30L, tol = 1e-9)),
    robScale_c = list(fun = ostiv:::C_robScale_c,
                      scalars = list(mu = 0, s = 1, maxit = 30L, tol = 1e-9))
)

call_entry <- function(label, e, x, scalars, expect, error = "")
    check_call(label, .Call, c(list(e$fun, x), unname(scalars)), expect, error)

# R's accessors refuse a vector of the wrong type.
wrong_type <- "can only be applied to"

# A compact ALTREP double sequence of 2^31 values: it holds no data, and
# LENGTH() refuses it before anything could expand it (the whole script stays
# under 100 MB).
long_x <- 1:2^31

for (name in names(entries)) {
    e <- entries[[name]]
    sc <- e$scalars
    # Every sample, with valid parameters.  The empty sample runs at least
    # one pass in the M-estimators and so gives NaN; the others a number.
    for (s in names(samples))
        call_entry(paste(name, s), e, samples[[s]], sc,
                   if (s == "empty") "nan" else "number")

    # Wrong type of sample, and a sample longer than a 32-bit count.
    bad_x <- list(integer = 1:5, logical = c(TRUE, FALSE), character = "1",
                  null = NULL, list = list(1, 2), complex = 1i,
                  long = long_x)
    for (b in names(bad_x))
        call_entry(paste(name, "x", b), e, bad_x[b][[1]], sc, "error",
                   if (b == "long") "long vectors" else wrong_type)

    # Every scalar parameter: wrong types, zero length, then NaN, NA and
    # +-Inf, a vector of several values and values near the largest double.
    for (p in names(sc)) {
        is_int <- is.integer(sc[[p]])
        wrong <- list(other = if (is_int) 5 else 5L, character = "1",
                      null = NULL, list = list(sc[[p]]),
                      empty = if (is_int) integer(0) else numeric(0))
        for (w in names(wrong)) {
            args <- sc
            args[p] <- list(wrong[[w]])
            call_entry(paste(name, p, w), e, samples$n18, args, "error",
                       if (w %in% c("null", "empty"))
                           sprintf("'%s' has length zero", p)
                       else wrong_type)
        }
        # (The largest maxit is tried on n18 only, below: on "huge" the
        # location moves by a constant step and would run all 2^31 passes.)
        odd <- if (is_int)
            list(NA_integer_, -1L, 0L, 1L, c(2L, 100000L))
        else
            list(NaN, NA_real_, Inf, -Inf, 0, -0, xmax, -xmax, 4.9e-324, c(1, NaN))
        for (v in odd) {
            args <- sc
            args[[p]] <- v
            for (s in c("n18", "mixed", "huge"))
                call_entry(paste(name, p, deparse(v), s), e, samples[[s]],
                           args, "number")
        }
    }
}

for (name in c("robLoc_c", "robScale_c")) {
    args <- entries[[name]]$scalars
    args$maxit <- .Machine$integer.max
    call_entry(paste(name, "largest maxit"), entries[[name]], samples$n18,
               args, "number")
}

# A few values fixed by hand (each a plain R expression's value):
fixed <- list(
    list("median_c odd", entries$median_c, c(3, 1, 2), list(), 2),          # median(c(3, 1, 2))
    list("median_c even", entries$median_c, c(4, 1, 3, 2), list(), 2.5),    # median(c(4, 1, 3, 2))
    list("median_c huge pair", entries$median_c, c(xmax, xmax), list(), xmax),  # both middle values
    list("mad_c", entries$mad_c, c(1, 2, 3, 4, 100), list(3, 2), 2),        # 2 * median(abs(c(1, 2, 3, 4, 100) - 3))
    list("adm_c", entries$adm_c, c(1, 2, 3, 4), list(2.5, 1), 1),           # (1 / 4) * (1.5 + 0.5 + 0.5 + 1.5)
    list("robLoc_c maxit 0", entries$robLoc_c, c(1, 2, 5), list(0.25, 1, 0L, 0), 0.25),   # the start value mu
    list("robScale_c maxit 0", entries$robScale_c, c(1, 2, 5), list(2, 0.75, 0L, 0), 0.75), # the start value s
    list("robLoc_c empty, no pass", entries$robLoc_c, numeric(0), list(1.5, 1, 0L, 0), 1.5) # the start value mu
)
for (f in fixed)
    call_entry(f[[1]], f[[2]], f[[3]], f[[4]], f[[5]])

# Registration: a wrong number of arguments is refused before the entry runs.
for (name in names(entries)) {
    e <- entries[[name]]
    k <- length(e$scalars) + 1L
    check_call(paste(name, "one argument too many"), .Call,
               c(list(e$fun, 1, 2), rep(list(1), k - 1L)), "error",
               "Incorrect number of arguments")
    if (k > 1L)
        check_call(paste(name, "one argument too few"), .Call,
                   c(list(e$fun), rep(list(1), k - 1L)), "error",
                   "Incorrect number of arguments")
}
# Only the registered symbols reach the library: not names, nor the numeric
# routines behind the entry points.
for (sym in c("median_c", "median_f_", "robLoc_f_"))
    check_call(paste("by name", sym), .Call, list(sym, 1, PACKAGE = "ostiv"),
               "error", "not available for .Call")

entry_counts <- counts

# The exported functions.  They validate and coerce before any .Call, so the
# same hostile input now meets their checks, and what passes them reaches the
# entry points prepared.
funs <- list(
    med = list(fun = ostiv::med, args = list()),
    madn = list(fun = ostiv::madn, args = list(center = 0.5, constant = 1.4826)),
    adm = list(fun = ostiv::adm, args = list(center = 0.5, constant = 1)),
    robLoc = list(fun = ostiv::robLoc,
                  args = list(scale = 1, maxit = 50L, tol = 1e-6)),
    robScale = list(fun = ostiv::robScale,
                    args = list(loc = 0, maxit = 50L, tol = 1e-6))
)
has_missing <- vapply(samples, anyNA, NA)
classed <- TRUE

for (name in names(funs)) {
    f <- funs[[name]]
    # Every sample with the defaults and with every argument given; missing
    # values give NA unless dropped, and so does an empty sample.
    for (s in names(samples))
        for (na.rm in c(FALSE, TRUE)) {
            x <- samples[[s]]
            empty <- length(x) == 0L || (na.rm && all(is.na(x)))
            expect <- if ((has_missing[[s]] && !na.rm) || empty) "na" else "number"
            check_call(paste(name, s, na.rm), f$fun,
                       list(x, na.rm = na.rm), expect)
            check_call(paste(name, s, na.rm, "given"), f$fun,
                       c(list(x, na.rm = na.rm), f$args), expect)
        }

    # x: numbers of every storage type and shape, and what is not a sample.
    good_x <- list(integer = c(3L, 1L, NA, 2L), logical = c(TRUE, FALSE, TRUE),
                   matrix = matrix(rnum(20), 4))
    for (g in names(good_x))
        check_call(paste(name, "x", g), f$fun, list(good_x[[g]], na.rm = TRUE),
                   "number")
    bad_x <- list(character = c("1", "2"), list = list(1, 2), null = NULL,
                  complex = c(1i, 2), factor = factor(c("a", "b", "a")),
                  long = long_x)
    for (b in names(bad_x))
        check_call(paste(name, "x", b), f$fun, unname(bad_x[b]), "error",
                   "'x'", skip_in_torture = TRUE)

    # Every other argument: values that must be refused, then odd values
    # that must be accepted.
    refused <- list(
        na.rm = list(NA, "yes", c(TRUE, FALSE), NULL, 1, logical(0)),
        center = list(NA, NaN, Inf, -Inf, c(1, 2), "a", NULL, list(1), numeric(0)),
        constant = list(NA, NaN, Inf, c(1, 2), "a", NULL, numeric(0)),
        scale = list(0, -1, Inf, NaN, NA, "a", c(1, 2), numeric(0)),
        loc = list(Inf, -Inf, NaN, NA, "a", c(1, 2), numeric(0)),
        maxit = list(-1, 1.5, NA, "a", 2^31, Inf, c(1, 2), NULL, integer(0)),
        tol = list(0, -1, NaN, Inf, NA, "a", c(1, 2), NULL, numeric(0))
    )
    accepted <- list(
        center = list(xmax, -xmax, 4.9e-324, 1L),
        constant = list(0, -1, xmax, 4.9e-324),
        scale = list(xmax, 4.9e-324, 1L),
        loc = list(xmax, -xmax, 4.9e-324),
        maxit = list(0L, 0, 1, .Machine$integer.max),
        tol = list(4.9e-324, xmax, 1)
    )
    given <- c(names(f$args), "na.rm")
    for (p in intersect(names(refused), given))
        for (v in refused[[p]]) {
            args <- c(list(samples$n18), f$args)
            args[p] <- list(v)
            check_call(paste(name, p, deparse(v)), f$fun, args, "error",
                       sprintf("'%s'", p), skip_in_torture = TRUE)
        }
    for (p in intersect(names(accepted), given))
        for (v in accepted[[p]])
            for (s in c("n18", "inf", "huge")) {
                args <- c(list(samples[[s]]), f$args)
                args[p] <- list(v)
                check_call(paste(name, p, deparse(v), s), f$fun, args, "number")
            }
}

# Values fixed by hand, through the exported functions:
check_call("med huge pair", ostiv::med, list(c(xmax, xmax)), xmax)   # both middle values are xmax
check_call("robScale constant", ostiv::robScale, list(rep(7, 25)), 0) # every value equals the median

cat(sprintf("entry points: %d calls (%d errors, %d numbers)\n",
            entry_counts[["calls"]], entry_counts[["errors"]],
            entry_counts[["numbers"]]))
counts <- counts - entry_counts
cat(sprintf("R functions: %d calls (%d errors, %d numbers)\n",
            counts[["calls"]], counts[["errors"]], counts[["numbers"]]))

# Argument checks shared by the estimators.
#
# The estimators are called thousands of times on small samples, so an
# argument left at its default is not checked (missing() tells), and x and
# na.rm are checked in the front door (R/front.R) with primitives first.  The
# helpers below run for the rest: an x that needs coercion, and arguments
# that were given.
# Each returns the argument as the entry points take it (a bare double, or an
# integer for maxit); `call` is the user's call, for the error (R/conditions.R).

# x that is not a double vector: integer and logical are numbers, anything
# else (a factor is an integer vector too) is refused.
as_sample <- function(x, call) {
    if (!(is.integer(x) || is.logical(x)) || is.factor(x))
        fail_x(x, call)  # R/describe.R
    as.double(x)
}

check_number <- function(value, name, call) {
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value))
        fail(sprintf("'%s' must be a single finite number, not %s", name, describe_value(value)),
             call)
    as.double(value)
}

check_scale <- function(scale, call) {
    if (!is.numeric(scale) || length(scale) != 1L || !is.finite(scale) || scale <= 0)
        fail(paste("'scale' must be NULL or a single positive finite number, not",
                   describe_value(scale)), call)
    as.double(scale)
}

check_maxit <- function(maxit, call) {
    if (!is.numeric(maxit) || length(maxit) != 1L || !is.finite(maxit) ||
        maxit < 0 || maxit > .Machine$integer.max || maxit != trunc(maxit))
        fail(paste("'maxit' must be a single whole number from 0 to .Machine$integer.max, not",
                   describe_value(maxit)), call)
    as.integer(maxit)
}

# A tol below what the solvers can resolve is taken as that limit
# (tol_floor, R/front.R).
check_tol <- function(tol, call) {
    if (!is.numeric(tol) || length(tol) != 1L || !is.finite(tol) || tol <= 0)
        fail(paste("'tol' must be a single positive finite number, not", describe_value(tol)),
             call)
    if (tol < tol_floor) tol_floor else as.double(tol)
}

# The message of the front door's length check (R/front.R).
fail_long <- function(call) fail("'x' has more than .Machine$integer.max values, which is not supported", call)

check_flag <- function(value, name, call) {
    if (!is.logical(value) || length(value) != 1L || is.na(value))
        fail(sprintf("'%s' must be TRUE or FALSE, not %s", name, describe_value(value)), call)
    value
}

# The arguments in the ... of the caller, unevaluated, as fail_dots shows
# them: a named one by its name, another as "(unnamed)" and its expression;
# named by the names of the arguments ("" unnamed).  ...names() would not
# do: it is NULL for unnamed arguments on R 4.2, and absent before R 4.1.
dots_labels <- function(...) {
    e <- as.list(substitute(list(...)))[-1L]
    nm <- names(e)
    if (is.null(nm)) nm <- character(length(e))
    text <- vapply(seq_along(e), function(i)
        paste(deparse(e[[i]], width.cutoff = 60L, nlines = 1L), collapse = ""), "")
    structure(ifelse(nm == "", paste("(unnamed)", text), nm), names = nm)
}

# robLocScale's arguments that no method takes, as dots_labels shows them,
# refused as R would refuse them (a misspelt na.rm must not be dropped in
# silence); the message lists the arguments of the method called, default
# or formula.
fail_dots <- function(nm, call, formula = FALSE) {
    takes <- if (formula) "x (the formula), data, subset, na.action, na.rm, maxit, tol, finite.corr and conf.level"
             else "x, by, na.rm, maxit, tol, finite.corr and conf.level"
    why <- if (formula && "by" %in% nm) "; with a formula the keys are its right-hand side, such as value ~ lab + day" else ""
    fail(sprintf("unused argument%s: %s; the arguments are %s%s",
                 if (length(nm) > 1L) "s" else "", paste(nm, collapse = ", "), takes, why), call)
}

# na.action of the formula method, as model.frame() takes it: NULL, a
# function, or the name of one (looked up from env, the caller's); returned
# as the function, or NULL.
check_na_action <- function(na.action, env, call) {
    if (is.null(na.action) || is.function(na.action)) return(na.action)
    if (is.character(na.action) && length(na.action) == 1L && !is.na(na.action)) {
        f <- get0(na.action, envir = env, mode = "function")
        if (!is.null(f)) return(f)
    }
    fail(paste("'na.action' must be a function, such as na.omit, or the name of one, or NULL, not",
               describe_value(na.action)), call)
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

# Argument checks shared by the estimators and the tests (the keys of
# robLocScale's by are checked with the keys, R/keys.R).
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

# Whether value is a single finite number: the test every numeric argument
# starts with.
is_finite_number <- function(value) is.numeric(value) && length(value) == 1L && is.finite(value)

check_number <- function(value, name, call) {
    if (!is_finite_number(value))
        fail(sprintf("'%s' must be a single finite number, not %s", name, describe_value(value)),
             call)
    as.double(value)
}

check_scale <- function(scale, call) {
    if (!is_finite_number(scale) || scale <= 0)
        fail(paste("'scale' must be NULL or a single positive finite number, not",
                   describe_value(scale)), call)
    as.double(scale)
}

check_maxit <- function(maxit, call) {
    if (!is_finite_number(maxit) || maxit < 0 || maxit > .Machine$integer.max ||
        maxit != trunc(maxit))
        fail(paste("'maxit' must be a single whole number from 0 to .Machine$integer.max, not",
                   describe_value(maxit)), call)
    as.integer(maxit)
}

# A tol below what the solvers can resolve is taken as that limit
# (tol_floor, R/front.R).
check_tol <- function(tol, call) {
    if (!is_finite_number(tol) || tol <= 0)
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

# The arguments of robLocScale's default method that its formula method
# passes on: all but the values and the keys, which the formula gives.
passed_args <- function() setdiff(names(formals(robLocScale.default)), c("x", "by", "..."))

# robLocScale's arguments that no method takes, as dots_labels shows them,
# refused as R would refuse them (a misspelt na.rm must not be dropped in
# silence); the message lists the arguments of the method called, default
# or formula.
fail_dots <- function(nm, call, formula = FALSE) {
    takes <- if (formula) c("x (the formula)", "data", "subset", "na.action", passed_args())
             else c("x", "by", passed_args())
    takes <- paste(paste(takes[-length(takes)], collapse = ", "), "and", takes[length(takes)])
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
# The widest two-sided level the table resolves: that of the last z of its
# grid.
interval_max_level <- function() 2 * pnorm(interval_table$z[length(interval_table$z)]) - 1

# conf.level as given: a single number strictly between 0 and 1, within
# what the table resolves cut to 4 decimals, the level the help gives (a
# two-sided level of 0.9999, of 0.999904 resolved; one-sided, 0.99995).
check_conf_level <- function(level, sided, call) {
    if (!is_finite_number(level) || !(level > 0 && level < 1))
        fail(paste("'conf.level' must be a single number between 0 and 1, not",
                   describe_value(level)), call)
    top <- floor(interval_max_level() * 1e4) / 1e4
    if (sided == 1L) top <- (1 + top) / 2
    if (level > top)
        fail(sprintf(paste("'conf.level' = %s is beyond the calibration of the interval,",
                           "which reaches %s (the table holds the studentised estimate",
                           "to a tail of 1e-4)"),
                     format(level, digits = 15L), format(top, digits = 6L)), call)
    as.double(level)
}

check_alternative <- function(alternative, call) {
    ok <- c("two.sided", "less", "greater")
    if (!is.character(alternative) || length(alternative) != 1L || is.na(alternative) ||
        !(alternative %in% ok))
        fail(paste("'alternative' must be one of \"two.sided\", \"less\" or \"greater\", not",
                   describe_value(alternative)), call)
    alternative
}

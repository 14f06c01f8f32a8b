# The formula methods of robLocScale and robLocTest, and the call with a
# named formula (formula = value ~ group) that both generics take: each
# builds a model frame from the formula and the data and hands its columns
# to the default method, conditions reporting the user's call.

# The formula method: value ~ key1 + key2 with the columns of data, as
# aggregate() takes it.  The model frame keeps missing values unless
# na.action drops them (na.rm decides, as for the default method), and its
# columns are named after the variables, which name the key columns.  The
# keys are the variables of the terms that remain: value ~ . - junk and
# value ~ lab + day - day leave out junk and day.
robLocScale.formula <- function(x, data, subset, na.action = na.pass, ...) {
    call <- user_call(sys.nframe())
    # Arguments of the default method alone pass on, by their names or a
    # unique beginning of one (which the default method matches); anything
    # else is refused before it is evaluated (weights = junk names no
    # object).
    if (...length()) {
        dots <- dots_labels(...)
        bad <- is.na(pmatch(names(dots), passed_args(), duplicates.ok = TRUE))
        if (any(bad)) fail_dots(dots[bad], call, formula = TRUE)
    }
    # model.frame() applies a function, or the function a string names, and
    # NULL as no action; it would fail on anything else without naming it.
    if (!missing(na.action)) na.action <- check_na_action(na.action, parent.frame(), call)
    if (length(x) != 3L)
        fail(sprintf("'x' must be a formula with a response, such as value ~ group, not %s",
                     expression_text(x)), call)
    mf <- match.call(expand.dots = FALSE)
    mf <- mf[c(1L, match(c("x", "data", "subset"), names(mf), 0L))]
    names(mf)[names(mf) == "x"] <- "formula"
    mf$na.action <- if (is.null(na.action)) na.pass else na.action
    mf[[1L]] <- quote(stats::model.frame)
    mf <- eval(mf, parent.frame())
    # A key of dates and times stays one (model.frame keeps its class).
    y <- mf[[1L]]
    factors <- attr(attr(mf, "terms"), "factors")
    used <- if (length(factors)) rownames(factors)[rowSums(factors) > 0L]
    keys <- mf[-1L]
    keys <- keys[names(keys) %in% used]
    attr(keys, "terms") <- NULL
    if (is.matrix(y))
        fail(sprintf("the response of 'x' must be one vector, not a matrix of %d columns",
                     ncol(y)), call)
    # Refused here, where the message can name the response as written.
    if (!((is.numeric(y) && !is.factor(y)) || is.logical(y) ||
          (is.object(y) && inherits(y, time_classes))))
        fail(sprintf("the response of 'x', %s, must be a double, integer or logical vector, not %s",
                     expression_text(x[[2L]]),
                     describe_class(y)), call)
    r <- with_user_call(
        if (length(keys)) robLocScale.default(y, by = as.list(keys), ...)
        else robLocScale.default(y, ...),
        call)
    verb_keys_apart(r, parent.frame())
}

# value ~ group (a group of exactly two levels, the first level as x), or
# value ~ 1 for one sample, with the columns of data, as t.test takes them.
robLocTest.formula <- function(x, data, subset, na.action, ...) {
    call <- user_call(sys.nframe())
    if (length(x) != 3L)
        fail(sprintf("'x' must be a formula such as value ~ group or value ~ 1, not %s",
                     expression_text(x)), call)
    one <- identical(x[[3L]], 1) || identical(x[[3L]], 1L)
    if (!one && length(attr(stats::terms(x[-2L]), "term.labels")) != 1L)
        fail(sprintf("'x' must be a formula with one grouping variable, such as value ~ group, or value ~ 1, not %s",
                     expression_text(x)), call)
    mf <- match.call(expand.dots = FALSE)
    mf <- mf[c(1L, match(c("x", "data", "subset", "na.action"), names(mf), 0L))]
    names(mf)[names(mf) == "x"] <- "formula"
    if (is.null(mf$na.action)) mf$na.action <- na.pass
    mf[[1L]] <- quote(stats::model.frame)
    mf <- eval(mf, parent.frame())
    dname <- paste(names(mf), collapse = " by ")
    value <- mf[[1L]]
    if (one) {
        r <- with_user_call(robLocTest.default(value, ...), call)
        r$data.name <- dname
        return(r)
    }
    g <- factor(mf[[2L]])
    if (nlevels(g) != 2L)
        fail(sprintf("the group of 'x', %s, must have exactly 2 levels, not %d",
                     names(mf)[2L], nlevels(g)), call)
    sides <- split(value, g)
    r <- with_user_call(robLocTest.default(sides[[1L]], sides[[2L]], ...), call)
    r$data.name <- dname
    if (length(r$estimate) == 2L)
        names(r$estimate) <- paste("robLoc in group", levels(g))
    r
}

# robLocScale(formula = value ~ lab, data = df), as aggregate() and lm()
# take it (and robLocTest(formula = ), as t.test): the call again with the
# formula as x, conditions reporting the call as the user wrote it.
# Without a formula, x is missing.  The argument that took the place of x
# (named x, or the first by position: robLocScale(formula = value ~ lab,
# df), or df |> robLocScale(formula = value ~ lab)) is the data.
robLocScale_named_formula <- function(call, env) {
    nm <- names(call)
    if (!("formula" %in% nm))
        fail("argument 'x' is missing: give the values, or a formula such as value ~ group", call)
    at <- which(nm[-1L] == "x")
    if (!length(at)) at <- which(nm[-1L] == "")[1L]
    if (!is.na(at[1L])) {
        if ("data" %in% nm)
            fail("both 'data' and a data frame in the place of 'x' are given beside 'formula': give the data once",
                 call)
        nm[at[1L] + 1L] <- "data"
    }
    nm[nm == "formula"] <- "x"
    again <- call
    names(again) <- nm
    with_user_call(eval(again, env), call)
}

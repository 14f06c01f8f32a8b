# What a refused x was, for its error message.
#
# "'x' must be a double ... vector" alone leaves the user to find out what
# was given instead.  The message names the class or type received and, for
# the usual slips (a one-column data frame where its column was meant, a
# list, a factor, text, a misspelt column name that gave NULL), shows the
# expression that gives the numbers, written with what the user wrote.
# Nothing here runs unless x is refused.

# "a data.frame", "an environment", "NULL", "a character vector" ...
describe_class <- function(value) {
    if (is.null(value)) return("NULL")
    what <- if (is.ordered(value)) "ordered factor"
            else if (is.object(value)) class(value)[1L]
            else switch(typeof(value),
                        character = , complex = , double = , integer = ,
                        logical = , raw = paste(typeof(value), "vector"),
                        closure = , builtin = , special = "function",
                        typeof(value))
    article <- if (grepl("^[aeiouAEIOU]", what)) "an" else "a"
    paste(article, what)
}

# A refused argument, for its error message: a single plain value as R
# prints it (-1, NA, "10", with its type where that is what is wrong);
# anything else by its class or type and length.
describe_value <- function(value) {
    if (is.atomic(value) && !is.object(value) && length(value) == 1L) {
        text <- expression_text(value)
        if (nchar(text) > 40L) text <- paste0(substr(text, 1L, 37L), "...")
        if (is.numeric(value)) return(text)
        return(sprintf("%s (%s)", text, describe_class(value)))
    }
    if (is.atomic(value) && !is.object(value) && !is.null(value))
        return(sprintf("%s of length %d", describe_class(value), length(value)))
    describe_class(value)
}

# An expression (or value) as one line of text, for a message.
expression_text <- function(e) paste(deparse(e, width.cutoff = 500L), collapse = " ")

# Why a NULL came from the expression e with the text `text`, where it is
# an element or column taken by name, $ or [[: the likely slip; else NULL.
null_element_hint <- function(e, text)
    if (is.call(e) && (identical(e[[1L]], as.name("$")) || identical(e[[1L]], as.name("[["))))
        sprintf("; %s is NULL where no column or element has that name: is it misspelt?", text)

# The expression the user gave for x (named or first unnamed), or NULL.
x_expr <- function(call) {
    if (!is.call(call) || length(call) < 2L) return(NULL)
    e <- call[["x"]]
    if (is.null(e)) {
        nm <- names(call)
        unnamed <- if (is.null(nm)) seq_along(call)[-1L] else which(nm == "")[-1L]
        if (length(unnamed)) e <- call[[unnamed[1L]]]
    }
    e
}

# That expression deparsed, or "x" where it is long or not to be had.
x_text <- function(call) {
    e <- x_expr(call)
    if (is.null(e)) return("x")
    text <- expression_text(e)
    if (nchar(text) > 40L) "x" else text
}

# The function's name in the call, for hints that call it again.
fun_text <- function(call) {
    if (is.call(call) && is.name(call[[1L]])) as.character(call[[1L]]) else "f"
}

# A hint for x, or "".
x_hint <- function(x, call) {
    e <- x_text(call)
    f <- fun_text(call)
    if (is.data.frame(x)) {
        # df["value"] or df[2]: the column itself is df$value, df[["value"]]
        # or df[[2]]
        expr <- x_expr(call)
        if (is.call(expr) && identical(expr[[1L]], as.name("[")) && length(expr) == 3L &&
            (is.character(expr[[3L]]) || is.numeric(expr[[3L]])) && length(expr[[3L]]) == 1L) {
            df <- paste(deparse(expr[[2L]]), collapse = " ")
            col <- expr[[3L]]
            if (is.numeric(col)) return(sprintf("; for its column, write %s[[%s]]", df, deparse(col)))
            name <- if (make.names(col) == col) paste0(df, "$", col)
                    else sprintf("%s$`%s`", df, col)
            return(sprintf("; for its column, write %s or %s[[\"%s\"]]", name, df, col))
        }
        # Only columns of numbers (or dates and times) are offered: the
        # calls the hint writes must work.
        usable <- vapply(x, function(v) (is.numeric(v) && !is.factor(v)) || is.logical(v) ||
                                        inherits(v, time_classes), NA)
        if (!any(usable)) return("; it has no column of numbers")
        col <- names(x)[usable][1L]
        one <- sprintf("%s[[\"%s\"]]", e, col)
        if (length(x) == 1L) return(sprintf("; for its column, write %s", one))
        if (f == "robLocScale") {
            # By groups: the formula, with another column as the key.
            key <- names(x)[names(x) != col][1L]
            if (is.data.frame(x) && identical(make.names(c(col, key)), c(col, key)))
                return(sprintf("; for one column write e.g. %s; for its groups by another column, robLocScale(%s ~ %s, data = %s)",
                               one, col, key, e))
            return(sprintf("; for one column write e.g. %s", one))
        }
        cols <- if (all(usable)) e else sprintf("%s[%s]", e, paste(deparse(names(x)[usable]), collapse = ""))
        return(sprintf("; for one column write e.g. %s, for one estimate per column sapply(%s, %s)",
                       one, cols, f))
    }
    if (inherits(x, "POSIXlt"))
        return(sprintf("; as.POSIXct(%s) is accepted", e))
    if (is.factor(x))
        return(sprintf("; the numbers its levels stand for are as.numeric(as.character(%s))", e))
    if (is.list(x)) {
        if (length(x) == 1L) return(sprintf("; for its element, write %s[[1]]", e))
        if (f == "robLocScale")
            return(sprintf("; unlist(%s) pools its elements into one sample, robLocScale(unlist(%s), by = rep(seq_along(%s), lengths(%s))) gives one row per element",
                           e, e, e, e))
        return(sprintf("; unlist(%s) pools its elements into one sample, sapply(%s, %s) gives one estimate per element",
                       e, e, f))
    }
    if (is.character(x))
        return(sprintf("; as.numeric(%s) turns text into numbers", e))
    if (is.complex(x))
        return(sprintf("; take Re(%s), Im(%s) or Mod(%s)", e, e, e))
    if (is.null(x)) {
        hint <- null_element_hint(x_expr(call), e)
        return(if (is.null(hint)) "" else hint)
    }
    ""
}

fail_x <- function(x, call) {
    fail(paste0("'x' must be a double, integer or logical vector, not ",
                describe_class(x), x_hint(x, call)), call)
}

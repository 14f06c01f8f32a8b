# Conditions of the estimators.
#
# Every error and warning the package raises is built here, with a class that
# programs can catch (ostiv_error or ostiv_warning, plus a specific class) and
# the user's call, which the exported function passes in as sys.call().  The
# argument checks take that call as a lazily evaluated argument, so it is
# worked out only when a check fails.
#
# Specific classes:
#   ostiv_error_argument   an argument that is refused before any computation
#   ostiv_error_native     a native routine failed (its scratch memory could
#                          not be had), shown as NaN for data without NaN
#   ostiv_warning_maxit    maxit stopped the search before it reached tol
#   ostiv_warning_tied     robLocTest: the values of a sample are all equal,
#                          so that it has no interval

ostiv_error <- function(msg, class, call) {
    stop(structure(class = c(class, "ostiv_error", "error", "condition"),
                   list(message = msg, call = call)))
}

ostiv_warning <- function(msg, class, call) {
    warning(structure(class = c(class, "ostiv_warning", "warning", "condition"),
                      list(message = msg, call = call)))
}

fail <- function(msg, call) ostiv_error(msg, "ostiv_error_argument", call)

fail_native <- function(call) {
    ostiv_error("the native routine could not allocate its scratch memory",
                "ostiv_error_native", call)
}

# expr, with every ostiv condition it raises given `call` as its call: an
# exported function that hands its work to another (dates and times, the
# formula method) reports the user's call, not its own.
with_user_call <- function(expr, call) {
    withCallingHandlers(
        expr,
        ostiv_error = function(e) {
            e$call <- call
            stop(e)
        },
        ostiv_warning = function(w) {
            w$call <- call
            warning(w)
            invokeRestart("muffleWarning")
        })
}

warn_maxit <- function(fname, maxit, call) {
    ostiv_warning(sprintf("%s: stopped by maxit = %d before reaching 'tol'; the estimate after the last iteration is returned",
                          fname, maxit),
                  "ostiv_warning_maxit", call)
}

warn_all_equal <- function(call) {
    ostiv_warning(paste("robLocTest: the values of a sample are all equal, which leaves no spread",
                        "to read: no interval and no test"),
                  "ostiv_warning_tied", call)
}

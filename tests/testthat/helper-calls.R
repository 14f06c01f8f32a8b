# Runs run(env), where env holds a copy of every function of ostiv's
# namespace that calls record(.NAME, args) before each of its .Calls: what
# record keeps is the count.  Used by the tests (test-engine.R) and by
# bench/groups.R, which sources this file.
with_counted_calls <- function(run, record) {
    ns <- asNamespace("ostiv")
    env <- new.env(parent = ns)
    env$.Call <- function(.NAME, ...) {
        record(.NAME, list(...))
        base::.Call(.NAME, ...)
    }
    for (name in ls(ns, all.names = TRUE)) {
        f <- get(name, envir = ns)
        if (is.function(f) && identical(environment(f), ns))
            assign(name, `environment<-`(f, env), envir = env)
    }
    run(env)
}

# A new environment, below ostiv's namespace, holding a copy of every
# function of the namespace that looks up the others there: a function put
# in it takes the place of the namespace's own for all of the copies.
namespace_copy <- function() {
    ns <- asNamespace("ostiv")
    env <- new.env(parent = ns)
    for (name in ls(ns, all.names = TRUE)) {
        f <- get(name, envir = ns)
        if (is.function(f) && identical(environment(f), ns))
            assign(name, `environment<-`(f, env), envir = env)
    }
    env
}

# Runs run(env), where env holds a copy of every function of ostiv's
# namespace that calls record(.NAME, args) before each of its .Calls: what
# record keeps is the count.  Used by the tests (test-engine.R) and by
# bench/groups.R, which sources this file.
with_counted_calls <- function(run, record) {
    env <- namespace_copy()
    env$.Call <- function(.NAME, ...) {
        record(.NAME, list(...))
        base::.Call(.NAME, ...)
    }
    run(env)
}

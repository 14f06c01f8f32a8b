test_that("a sample takes the common case exactly inside moderate()'s window, at both edges", {
    # One sample's estimators test the window inline (robLoc's common case,
    # prepared_sample, robLocScale's shortcut for one plain sample), for
    # speed; moderate() is the rule.  Samples whose
    # MAD scale lands on each edge of the window and on the doubles either
    # side must skip the estimators' other cases (location_case,
    # scale_case, counted here in a copy of the namespace) exactly where
    # moderate() says they are inside.
    ns <- asNamespace("ostiv")
    cased <- 0L
    env <- namespace_copy()   # helper-calls.R
    for (name in c("location_case", "scale_case")) local({
        case <- get(name, envir = ns)
        assign(name, function(...) {
            cased <<- cased + 1L
            case(...)
        }, envir = env)
    })
    estimators <- list(robLoc = env$robLoc, robScale = env$robScale,
                       robLocScale = function(x) unlist(env$robLocScale(x)[c("loc", "scale")]))
    for (edge in c(moderate_min, moderate_max)) {
        d <- edge / mad_constant * (1 + (-6:6) * 2^-52)
        s <- d * mad_constant
        expect_true(any(s == edge) && any(s < edge) && any(s > edge), label = format(edge))
        for (k in seq_along(d)) {
            # median 0, raw MAD d
            x <- c(-3, -1, 0, 1, 3) * d[k]
            label <- sprintf("MAD scale %a, edge %a", s[k], edge)
            for (est in names(estimators)) {
                cased <- 0L
                v <- estimators[[est]](x)
                expect_identical(cased == 0L, moderate(s[k]), label = paste(est, label))
                # either way, the estimate of x moved to the middle of the
                # window by a power of two, moved back, to the bit
                expect_identical(v, estimators[[est]](x / edge) * edge, label = paste(est, label))
            }
        }
    }
})

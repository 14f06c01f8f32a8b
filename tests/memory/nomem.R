# nomem.R - what the exported functions do when the compiled code cannot
# allocate its scratch memory.  tools/check-memory runs it with
# tests/memory/failmalloc.c preloaded, so that malloc requests of 8 * 12345
# bytes fail from the k-th on: the private copy of median_c or the
# deviations of mad_f_, both 12345 doubles.
#
#   OSTIV_LIB=<library> OSTIV_FAIL_MALLOC=98760 OSTIV_FAIL_MALLOC_NTH=<k> \
#       LD_PRELOAD=failmalloc.so R --vanilla -f tests/memory/nomem.R --args <case>
#
# Each case makes a single call in a fresh R, since the request that fails
# is counted from the start of the process.
lib <- Sys.getenv("OSTIV_LIB")
library(ostiv, lib.loc = if (nzchar(lib)) lib else NULL)
x <- as.double(seq_len(12345) %% 97)
case <- commandArgs(trailingOnly = TRUE)[1]

cl <- switch(case,
    # mad_f_ has no memory for its deviations: NaN from mad_c
    madn = quote(madn(x, center = 3)),
    robScale = quote(robScale(x, loc = 3)),
    robLoc = quote(robLoc(x)),      # the second request: after the median
    madn_median = quote(madn(x)),   # the same, after the median
    # median_c has no memory for its copy: its own error
    med = quote(med(x)),
    stop("unknown case ", case))
out <- tryCatch(eval(cl), error = identity)
if (case == "med") {
    ok <- inherits(out, "error") && grepl("could not allocate", conditionMessage(out))
} else {
    ok <- inherits(out, "ostiv_error_native") && inherits(out, "ostiv_error") &&
        identical(out$call, cl)
}
cat(sprintf("%s: %s\n", case,
            if (inherits(out, "error")) paste(class(out)[1], conditionMessage(out)) else format(out)))
if (!ok) {
    cat("nomem: wrong outcome\n")
    quit(status = 1)
}

# Helpers of the tests that run robLocScale on workers.

# A function that runs Rscript with args in a session that has R's own
# libraries only (R_LIBS and R_LIBS_USER empty), for tests that load the
# package from a library of their own; it returns the lines printed, with
# the exit status as attribute where it failed.  Skips where a copy of
# ostiv is installed in R's own libraries, which would be found instead.
clean_rscript <- function() {
    rscript <- file.path(R.home("bin"), "Rscript")
    clean <- c("R_LIBS=", "R_LIBS_USER=")
    elsewhere <- system2(rscript, c("-e", shQuote("cat(nzchar(system.file(package = 'ostiv')))")),
                         stdout = TRUE, env = clean)
    testthat::skip_if(identical(elsewhere, "TRUE"), "another copy of ostiv is installed in R's libraries")
    function(args) suppressWarnings(system2(rscript, args, stdout = TRUE, stderr = TRUE, env = clean))
}

# The output of the R code `lines` run as a script by clean_rscript() with
# the arguments args, which it must run to its end.
clean_script_output <- function(lines, args = character()) {
    rscript <- clean_rscript()
    script <- tempfile(fileext = ".R")
    on.exit(unlink(script))
    writeLines(lines, script)
    out <- rscript(c(shQuote(script), shQuote(args)))
    expect_null(attr(out, "status"), label = paste(out, collapse = "\n"))
    out
}

# robLocScale(x, by = g) with its progress counted: the steps its
# progressor announced (NULL for none) and the amount of its updates,
# beside the value.
counted_progress <- function(x, g) {
    updates <- 0
    steps <- NULL
    value <- withCallingHandlers(robLocScale(x, by = g), progression = function(p) {
        if (p$type == "initiate") steps <<- p$steps
        if (p$type == "update") updates <<- updates + p$amount
    })
    list(value = value, progress = c(steps, updates))
}

# A library of symbolic links to future and the packages it imports, and to
# this install of ostiv, without progressr: as R_LIBS_SITE of workers (the
# only site library they have), it makes them workers that have the
# package but not progressr.
library_without_progressr <- function() {
    lib <- tempfile("no-progressr-")
    dir.create(lib)
    for (p in c("future", "parallelly", "globals", "listenv", "digest", "ostiv"))
        file.symlink(find.package(p), lib)
    lib
}

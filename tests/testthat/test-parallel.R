# Estimates over many groups are the same whether the groups run here, in
# future.apply's worker processes or in forked children: every estimate is a
# function of its sample alone.  Each test starts at most two processes.

# Groups of 1 to 12 values with what the estimators treat apart: ties (rounded
# values, a MAD of 0), an outlier, infinities and missing values.
parallel_fixture <- function() {
    set.seed(20261231)
    sizes <- rep_len(1:12, 600)
    g <- rep(seq_along(sizes), sizes)
    x <- rnorm(length(g), 10, 2)
    x[g %% 5 == 0] <- round(x[g %% 5 == 0])
    x[g %% 7 == 0 & !duplicated(g)] <- 1e6
    x[g %% 11 == 0 & !duplicated(g)] <- Inf
    x[g %% 13 == 0 & !duplicated(g)] <- NA
    list(x = x, g = g)
}

# One row per group, one column per estimator.
estimate_groups <- function(x, g) {
    t(vapply(split(x, g), function(y)
        c(ostiv::med(y, na.rm = TRUE), ostiv::madn(y, na.rm = TRUE),
          ostiv::adm(y, na.rm = TRUE), ostiv::robLoc(y, na.rm = TRUE),
          ostiv::robScale(y, na.rm = TRUE)), numeric(5)))
}

# The data cut into chunks of whole groups, one per worker.
chunks_of <- function(x, g, k) {
    chunk <- cut(g, k, labels = FALSE)
    lapply(split(seq_along(x), chunk), function(i) list(x = x[i], g = g[i]))
}

test_that("future.apply workers give the serial estimates to the bit", {
    skip_on_cran()
    skip_if_not_installed("future.apply")
    d <- parallel_fixture()
    serial <- estimate_groups(d$x, d$g)
    groups <- split(d$x, d$g)

    old <- future::plan(future::multisession, workers = 2)
    on.exit(future::plan(old), add = TRUE)

    # The workers must run this very install, or the comparison says nothing.
    where <- future.apply::future_vapply(1:2, function(i) find.package("ostiv"), "")
    expect_identical(where, rep(find.package("ostiv"), 2))

    chunked <- future.apply::future_lapply(chunks_of(d$x, d$g, 2), function(ch)
        estimate_groups(ch$x, ch$g))
    expect_identical(do.call(rbind, chunked), serial)
    expect_identical(future.apply::future_vapply(groups, robLoc, numeric(1), na.rm = TRUE),
                     serial[, 4])
    expect_identical(future.apply::future_vapply(groups, robScale, numeric(1), na.rm = TRUE),
                     serial[, 5])
})

test_that("forked children give the serial estimates to the bit", {
    skip_on_cran()
    skip_on_os("windows")  # mclapply cannot fork there
    d <- parallel_fixture()
    serial <- estimate_groups(d$x, d$g)
    forked <- parallel::mclapply(chunks_of(d$x, d$g, 2), function(ch)
        estimate_groups(ch$x, ch$g), mc.cores = 2)
    expect_identical(do.call(rbind, forked), serial)
})

# robLocScale runs its groups on the futures of a plan of several workers
# when there are enough of them to pay for a future (parallel_workers);
# ostiv.chunk.size forces the chunks on the small fixture.  The groups are
# interleaved in x, so chunks cut anywhere but at whole groups would show.
# Before the call no worker has ostiv loaded; after it, a worker that ran a
# chunk has, from this very install: a call that stayed in this process
# would leave them untouched, as one too small to pay for its futures must.
# A call whose iterations stop short warns once, as in one process, and
# dates keep their class.
test_that("robLocScale gives the sequential result under multisession and cluster plans", {
    skip_on_cran()
    skip_if_not_installed("future")
    d <- parallel_fixture()
    set.seed(20270120)
    o <- sample(length(d$x))
    x <- d$x[o]
    keys <- list(g = d$g[o], odd = d$g[o] %% 2 == 1)
    day <- as.Date("2026-01-01") + round(x * 10)
    old <- future::plan(future::sequential)
    on.exit({
        future::plan(old)
        options(ostiv.chunk.size = NULL)
    }, add = TRUE)
    # The value, and the class, message and call of every warning.
    with_warnings <- function(expr) {
        w <- list()
        v <- withCallingHandlers(expr, warning = function(cond) {
            w[[length(w) + 1L]] <<- list(class(cond), conditionMessage(cond), conditionCall(cond))
            invokeRestart("muffleWarning")
        })
        list(value = v, warnings = w)
    }
    calls <- list(
        plain = function() with_warnings(robLocScale(x, by = keys$g)),
        keys = function() with_warnings(robLocScale(x, by = keys, na.rm = TRUE)),
        short = function() with_warnings(robLocScale(x, by = keys$g, na.rm = TRUE, maxit = 1)),
        dates = function() with_warnings(robLocScale(day, by = keys$g, na.rm = TRUE)),
        bounds = function() with_warnings(robLocScale(x, by = keys$g, conf.level = 0.9)))
    serial <- lapply(calls, function(f) f())
    expect_length(serial$short$warnings, 1L)
    expect_s3_class(serial$dates$value$loc, "Date")
    here <- normalizePath(getLoadedDLLs()[["ostiv"]][["path"]])
    # Called from here (a child of the package's namespace), a future would
    # load the package in the workers itself.
    worker_dlls <- function() future::value(lapply(1:2, function(i) future::future(
        if ("ostiv" %in% loadedNamespaces())
            normalizePath(getLoadedDLLs()[["ostiv"]][["path"]]) else "")))
    environment(worker_dlls) <- globalenv()
    plans <- list(
        multisession = function() future::plan(future::multisession, workers = 2),
        cluster = function() future::plan(future::cluster, workers = c("localhost", "localhost")))
    for (p in names(plans)) {
        plans[[p]]()
        expect_equal(future::nbrOfWorkers(), 2, label = p)
        expect_identical(unlist(worker_dlls()), c("", ""), label = p)
        # 600 groups: too few to pay for a future, they stay here.
        expect_identical(calls$plain(), serial$plain, label = p)
        expect_identical(unlist(worker_dlls()), c("", ""), label = paste(p, ": ran on a worker"))
        options(ostiv.chunk.size = 300)
        for (k in names(calls))
            expect_identical(calls[[k]](), serial[[k]], label = paste(p, k))
        options(ostiv.chunk.size = NULL)
        used <- unlist(worker_dlls())
        expect_true(any(used != ""), label = paste(p, ": no worker ran a chunk"))
        expect_identical(unique(used[used != ""]), here, label = p)
        future::plan(future::sequential)  # stops the workers
    }
})

# How many futures robLocScale cuts its groups into.  Asking costs no
# process: a multicore plan forks only for a future, and a batchtools plan
# submits nothing until then.  A future of local workers gets
# future_groups groups at least, a batchtools job (seconds)
# batch_job_groups, and fewer than two such chunks run in the session;
# ostiv.chunk.size sets the groups per future on any plan of several
# workers.
test_that("robLocScale cuts its groups by the plan, and by ostiv.chunk.size", {
    skip_on_cran()
    skip_if_not_installed("future.batchtools")
    skip_if_not(future::supportsMulticore())
    old <- future::plan(future::sequential)
    on.exit({
        future::plan(old)
        options(ostiv.chunk.size = NULL)
    }, add = TRUE)
    per_job <- ostiv:::batch_job_groups
    per_future <- ostiv:::future_groups
    plans <- list(
        sequential = function() future::plan(future::sequential),
        multicore = function() future::plan(future::multicore, workers = 2),
        batchtools_2 = function() future::plan(future.batchtools::batchtools_multicore, workers = 2),
        batchtools_100 = function() future::plan(future.batchtools::batchtools_slurm, workers = 100))
    cases <- data.frame(
        plan = c("sequential", "multicore", "multicore", "multicore", "multicore", "multicore",
                 "batchtools_2", "batchtools_2",
                 "batchtools_2", "batchtools_100", "batchtools_100",
                 "sequential", "multicore", "multicore", "batchtools_2", "batchtools_2"),
        G = c(1e6, 1, 1e4, 2 * per_future - 1, 2 * per_future, 1e6,
              1e5, 2 * per_job - 1, 2 * per_job, 10.5 * per_job, 1e9,
              1e4, 1e4, 3, 1e4, 1e4),
        chunk = c(NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, NA, 1000, 1000, 1, 1000, 3e4),
        expected = c(1, 1, 1, 1, 2, 2, 1, 1, 2, 10, 100, 1, 10, 3, 10, 1))
    for (i in seq_len(nrow(cases))) {
        plans[[cases$plan[i]]]()
        options(ostiv.chunk.size = if (!is.na(cases$chunk[i])) cases$chunk[i])
        expect_identical(ostiv:::parallel_workers(cases$G[i]), as.integer(cases$expected[i]),
                         label = sprintf("%s, %g groups, chunk %g", cases$plan[i], cases$G[i],
                                         cases$chunk[i]))
    }

    # More chunks than workers, each cut at whole groups, on forked
    # workers: the sequential result to the bit.
    d <- parallel_fixture()
    future::plan(future::sequential)
    serial <- robLocScale(d$x, by = d$g, na.rm = TRUE)
    future::plan(future::multicore, workers = 2)
    options(ostiv.chunk.size = 37)
    expect_identical(robLocScale(d$x, by = d$g, na.rm = TRUE), serial)

    # Refused where it is read, under a plan of workers and under the
    # sequential plan alike, before the groups are counted.
    for (p in c("multicore", "sequential")) {
        plans[[p]]()
        for (bad in list(0, NA, "abc", "100", c(10, 20))) {
            options(ostiv.chunk.size = bad)
            expect_error(robLocScale(d$x, by = d$g), "option 'ostiv.chunk.size' must be",
                         class = "ostiv_error_argument", label = paste(p, format(bad)))
            expect_error(robLocScale(1:4, by = c(1, 1, 2, 2)), "option 'ostiv.chunk.size' must be",
                         class = "ostiv_error_argument", label = paste(p, format(bad), "two groups"))
        }
    }
})

# A user's own library, loaded with library(ostiv, lib.loc = ), is not on
# the workers' library paths.  The package is copied into a new library,
# and a fresh R session with no other library of its own (R_LIBS and
# R_LIBS_USER empty) loads it from there; the workers it starts, under a
# multisession and a cluster plan, must find it through robLocScale alone.
test_that("workers load the package from the library the caller loaded it from", {
    skip_on_cran()
    skip_if_not_installed("future.apply")
    lib <- tempfile("own-lib-")
    dir.create(lib)
    on.exit(unlink(lib, recursive = TRUE), add = TRUE)
    expect_true(file.copy(find.package("ostiv"), lib, recursive = TRUE))
    out <- clean_script_output(c(
        "library(ostiv, lib.loc = commandArgs(TRUE)[1])",
        "set.seed(1); x <- rnorm(3000); g <- rep(1:500, 6)",
        "serial <- robLocScale(x, by = g, na.rm = TRUE)",
        "plans <- list(multisession = function() future::plan(future::multisession, workers = 2),",
        "              cluster = function() future::plan(future::cluster, workers = rep('localhost', 2)))",
        "options(ostiv.chunk.size = 250)  # 500 groups: two chunks, not one here",
        "for (p in names(plans)) {",
        "    plans[[p]]()",
        "    stopifnot(future::nbrOfWorkers() == 2)",
        "    parallel <- robLocScale(x, by = g, na.rm = TRUE)",
        "    where <- future.apply::future_vapply(1:2, function(i) if ('ostiv' %in% loadedNamespaces())",
        "        dirname(getNamespaceInfo('ostiv', 'path')) else '', '')",
        "    future::plan(future::sequential)",
        "    cat(p, identical(parallel, serial), unique(normalizePath(where[where != ''])), '\\n')",
        "}"),
        lib)
    expect_identical(out, paste(c("multisession", "cluster"), "TRUE", normalizePath(lib), ""))
})

# On forked workers the progress of each chunk's blocks comes back to the
# caller's progressor: one step per block of every chunk.
test_that("progress of the workers' blocks reaches the caller", {
    skip_on_cran()
    skip_if_not_installed("progressr")
    skip_if_not(future::supportsMulticore())
    loadNamespace("progressr")
    old <- options(progressr.enable = TRUE, ostiv.chunk.size = 4500)
    oplan <- future::plan(future::multicore, workers = 2)
    on.exit({
        future::plan(oplan)
        options(old)
    }, add = TRUE)
    set.seed(20261220)
    g <- rep(seq_len(9000), 2)     # two chunks of two blocks each
    x <- rnorm(length(g))
    got <- counted_progress(x, g)
    expect_identical(got$progress, c(4, 4))
    future::plan(future::sequential)
    expect_identical(got$value, robLocScale(x, by = g))
})

# What a future carries: its own chunk, as the values and the sizes of its
# groups, and little else; a call made through do.call(), which holds the
# data, is cut to the function's name.  Lazy futures of a multicore plan
# start no process.
test_that("each future carries its own chunk and nothing else of size", {
    skip_on_cran()
    skip_if_not(future::supportsMulticore())
    oplan <- future::plan(future::multicore, workers = 2)
    on.exit(future::plan(oplan), add = TRUE)
    set.seed(20270302)
    lens <- rep_len(c(6L, 0L, 3L, 11L), 2000)
    y <- rnorm(sum(lens))
    how <- list(maxit = 80L, tol = 1e-8, finite.corr = FALSE, certify = FALSE)
    big_call <- as.call(list(robLocScale, y, by = rep(seq_along(lens), lens)))
    small_call <- quote(robLocScale(x, by = g))
    starts <- c(1L, 701L, 1501L)
    ends <- cumsum(lens)
    for (call in list(big_call, small_call)) {
        fs <- ostiv:::parallel_futures(y, lens, how, call, starts, NULL, lazy = TRUE)
        if (identical(call, big_call))
            expect_identical(fs[[1L]]$globals$call, quote(robLocScale()))
        expect_length(fs, 3L)
        for (k in seq_along(fs)) {
            gl <- fs[[k]]$globals
            groups <- starts[k]:c(starts[-1L] - 1L, length(lens))[k]
            expect_identical(gl$p$lens, lens[groups])
            expect_identical(gl$p$y, y[seq.int(c(0L, ends)[groups[1]] + 1L, ends[max(groups)])])
            rest <- gl[setdiff(names(gl), "p")]
            expect_lt(length(serialize(rest, NULL)), 4096)
            expect_identical(fs[[k]]$packages, character())
        }
    }
    expect_identical(fs[[1L]]$globals$call, small_call)
})

# A worker that dies is lost to its plan: this call and every later one
# fail, with future's FutureError kept as the parent of an ostiv error that
# names robLocScale and says to make the plan again; made again, the plan
# gives the sequential result.
test_that("a lost worker fails the call with an ostiv error that says to make the plan again", {
    skip_on_cran()
    skip_if_not_installed("future")
    skip_on_os("windows")
    d <- parallel_fixture()
    old <- future::plan(future::sequential)
    on.exit({
        future::plan(old)
        options(ostiv.chunk.size = NULL)
    }, add = TRUE)
    serial <- robLocScale(d$x, by = d$g, na.rm = TRUE)
    future::plan(future::multisession, workers = 2)
    options(ostiv.chunk.size = 300)
    pids <- future::value(lapply(1:2, function(i) future::future(Sys.getpid())))
    expect_true(tools::pskill(pids[[2]], tools::SIGKILL))
    Sys.sleep(0.5)
    for (k in 1:2) {
        e <- tryCatch(robLocScale(d$x, by = d$g, na.rm = TRUE), error = identity)
        expect_s3_class(e, "ostiv_error_worker")
        expect_match(conditionMessage(e), "^robLocScale: .*worker.* was lost")
        expect_match(conditionMessage(e), "make the plan again with future::plan()", fixed = TRUE)
        expect_match(conditionMessage(e), paste("PID", pids[[2]]), fixed = TRUE)
        expect_s3_class(e$parent, "FutureError")
        expect_identical(conditionCall(e), quote(robLocScale(d$x, by = d$g, na.rm = TRUE)))
    }
    future::plan(future::multisession, workers = 2)
    expect_identical(robLocScale(d$x, by = d$g, na.rm = TRUE), serial)
})

# Workers that have the package but not progressr return their estimates;
# their progress is dropped, with one message for the call that names
# their host.  The caller has progressr loaded and enabled, no handler.
test_that("workers without progressr return their estimates and drop the progress", {
    skip_on_cran()
    skip_if_not_installed("progressr")
    skip_if_not_installed("future")
    skip_on_os("windows")
    loadNamespace("progressr")
    site <- library_without_progressr()
    cl <- future::makeClusterPSOCK(2, rscript = c(
        "env", paste0("R_LIBS_SITE=", site), "R_LIBS=", "R_LIBS_USER=",
        file.path(R.home("bin"), "Rscript")))
    old <- options(progressr.enable = TRUE, ostiv.chunk.size = 4500)
    oplan <- future::plan(future::cluster, workers = cl)
    on.exit({
        future::plan(oplan)
        parallel::stopCluster(cl)
        options(old)
        unlink(site, recursive = TRUE)
    }, add = TRUE)
    expect_false(any(unlist(parallel::clusterEvalQ(cl, requireNamespace("progressr", quietly = TRUE)))))
    set.seed(20261220)
    g <- rep(seq_len(9000), 2)     # two chunks of two blocks each
    x <- rnorm(length(g))
    messages <- character()
    got <- withCallingHandlers(counted_progress(x, g), message = function(m) {
        messages <<- c(messages, conditionMessage(m))
        invokeRestart("muffleMessage")
    })
    expect_length(messages, 1L)
    expect_match(messages, paste0("no progress from the workers on ", Sys.info()[["nodename"]],
                                  ", where the progressr package is not installed"), fixed = TRUE)
    expect_identical(got$progress, c(4, 0))
    # Progress switched off: nothing to drop, nothing said.
    options(progressr.enable = FALSE)
    expect_message(quiet <- robLocScale(x, by = g), NA)
    future::plan(future::sequential)
    expect_identical(got$value, robLocScale(x, by = g))
    expect_identical(quiet, got$value)
})

# What a worker runs, in a fresh R session that plays a machine of its own:
# the library the caller loaded the package from does not exist there.  It
# loads the package from its own library paths where they hold it; else
# it fails with an ostiv error naming the host, the paths tried and the
# remedy; and it refuses a version other than the caller's.
test_that("a worker loads the package from its own paths, or says where it looked", {
    skip_on_cran()
    rscript <- clean_rscript()
    own <- tempfile("worker-lib-")
    dir.create(own)
    files <- c(run = tempfile(fileext = ".rds"), chunk = tempfile(fileext = ".rds"),
               script = tempfile(fileext = ".R"))
    on.exit(unlink(c(own, files), recursive = TRUE), add = TRUE)
    expect_true(file.copy(find.package("ostiv"), own, recursive = TRUE))
    set.seed(20270401)
    lens <- rep_len(c(6L, 3L, 0L, 9L), 40)
    y <- rnorm(sum(lens))
    settings <- list(maxit = 80L, tol = 1e-8, finite.corr = FALSE, certify = FALSE)
    call <- quote(robLocScale(x, by = g))
    expected <- ostiv:::block_estimates(y, lens, settings, call)
    saveRDS(list(p = list(y = y, lens = lens), settings = settings, call = call), files[["chunk"]])
    writeLines(c(
        "a <- commandArgs(TRUE)",
        "run <- readRDS(a[1]); ch <- readRDS(a[2])",
        "r <- tryCatch(run(ch$p, ch$settings, progress = NULL, call = ch$call), error = identity)",
        "if (inherits(r, 'error')) {",
        "    cat(class(r), '\n'); cat(deparse(conditionCall(r)), '\n'); cat(conditionMessage(r), '\n')",
        "} else saveRDS(list(r = r, lib = dirname(getNamespaceInfo('ostiv', 'path'))), a[3])"),
        files[["script"]])
    worker <- function(run) {
        saveRDS(run, files[["run"]])
        out <- tempfile(fileext = ".rds")
        on.exit(unlink(out))
        printed <- rscript(c(shQuote(files[["script"]]),
                             shQuote(files[["run"]]), shQuote(files[["chunk"]]), shQuote(out)))
        if (file.exists(out)) readRDS(out) else printed
    }
    elsewhere <- ostiv:::worker_runner()
    formals(elsewhere)$lib <- file.path(tempdir(), "no-such-library")
    # The session has R's own libraries only (clean_rscript); the first
    # line of the script adds the worker's own library to its paths.
    lines <- readLines(files[["script"]])
    writeLines(c(paste0(".libPaths(c(", deparse(own), ", .libPaths()))"), lines), files[["script"]])
    got <- worker(elsewhere)
    expect_identical(got$r[c("loc", "scale", "certified", "se")], expected[c("loc", "scale", "certified", "se")])
    expect_null(got$r$no_progress)
    expect_identical(normalizePath(got$lib), normalizePath(own))

    old_version <- elsewhere
    formals(old_version)$version <- "0.0.1"
    got <- worker(old_version)
    expect_match(got[1], "ostiv_error_worker ostiv_error error condition", fixed = TRUE)
    expect_match(got[3], paste0("the worker on host '", Sys.info()[["nodename"]], "' has ostiv "),
                 fixed = TRUE)
    expect_match(got[3], "this session 0.0.1, and their estimates could differ", fixed = TRUE)

    writeLines(lines, files[["script"]])
    got <- worker(elsewhere)
    expect_match(got[1], "ostiv_error_worker ostiv_error error condition", fixed = TRUE)
    expect_identical(got[2], "robLocScale(x, by = g) ")
    expect_match(got[3], paste0("the worker on host '", Sys.info()[["nodename"]],
                                "' has no package 'ostiv'"), fixed = TRUE)
    expect_match(got[3], file.path(tempdir(), "no-such-library"), fixed = TRUE)
    expect_match(got[3], .Library, fixed = TRUE)
    expect_match(got[3], "Install ostiv ", fixed = TRUE)
})

# What the installed package ships for its users besides the functions: the
# citation, and the scripts that the help pages and the vignette cite, which
# must run from the installed copy (each run here with a few samples only).

test_that("citation('ostiv') gives the package with a year and the method's paper, silently", {
    expect_silent(cit <- citation("ostiv"))
    expect_length(cit, 2L)
    expect_match(cit[[1]]$year, "^[0-9]{4}$")
    expect_identical(cit[[1]]$note, paste("R package version", packageVersion("ostiv")))
    paper <- cit[[2]]
    expect_identical(c(paper$journal, paper$year, paper$volume, paper$number, paper$pages),
                     c("Computational Statistics & Data Analysis", "2002", "40", "4",
                       "741--758"))
    expect_identical(unlist(paper$author$family), c("Rousseeuw", "Verboven"))
})

test_that("news() reads the installed NEWS.md, the section of this version included", {
    # news() parses NEWS.md with these two; R 4.2 reads a section only under
    # a heading that holds a version number.
    skip_if_not_installed("commonmark")
    skip_if_not_installed("xml2")
    db <- news(package = "ostiv")
    expect_true(all(c(format(packageVersion("ostiv")), "0.1.0") %in% db$Version),
                label = paste("versions read:", paste(unique(db$Version), collapse = ", ")))
    expect_gt(sum(db$Version == format(packageVersion("ostiv")) & nzchar(db$Text)), 0L)
})

# Runs a shipped script with Rscript against the library this package was
# loaded from; returns its output, failing on a non-zero exit.
run_script <- function(script, args = character()) {
    path <- system.file("scripts", script, package = "ostiv")
    expect_true(nzchar(path), label = sprintf("%s is shipped", script))
    lib <- dirname(find.package("ostiv"))
    env <- paste0("R_LIBS=", paste(c(lib, .libPaths()), collapse = .Platform$path.sep))
    out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                    c(shQuote(path), args), stdout = TRUE, stderr = TRUE,
                                    env = env))
    status <- attr(out, "status")
    expect_true(is.null(status) || status == 0L,
                label = paste(c(script, "ran without error:", out), collapse = "\n"))
    out
}

# Runs a script that writes its table (an R file of objects) from `count`
# samples into a file of its own, and gives the script's output, the
# objects (in an environment), and whether the folder of its parts was left
# behind.
table_script <- function(script, count) {
    file <- tempfile(fileext = ".R")
    on.exit(unlink(c(file, paste0(file, ".parts")), recursive = TRUE))
    out <- run_script(script, c(count, shQuote(file)))
    e <- new.env()
    sys.source(file, envir = e)
    list(out = out, objects = e, parts_left = dir.exists(paste0(file, ".parts")))
}

test_that("the scripts cited by the help pages run from the installed package", {
    out <- run_script("small-n.R", "300")
    for (n in 2:4) expect_true(any(grepl(sprintf("^== n = %d ", n), out)))
    expect_true(any(grepl("^M \\(about median\\)", out)))

    e <- table_script("finite-corr.R", "300")$objects
    for (f in c("madn", "robScale")) {
        factors <- e$finite_corr_table[[f]]
        expect_length(factors, 29L)  # n = 2 to 30
        expect_true(all(is.finite(factors) & factors > 1))
        expect_length(e$finite_corr_fit[[f]], 2L)
    }
})

test_that("the vignette's simulation runs from the installed package and writes its grid", {
    skip_if_not_installed("robustbase")
    dir <- tempfile()
    dir.create(dir)
    on.exit(unlink(dir, recursive = TRUE))
    csv <- file.path(dir, c("a.csv", "b.csv"))
    parts <- file.path(dir, "parts")
    run_script("simulate.R", c(shQuote(csv[1]), "100", "1", shQuote(parts)))
    d <- read.csv(csv[1], comment.char = "#")
    expect_setequal(unique(d$n), 3:10)
    expect_setequal(unique(d$rate), c(0, 0.01, 0.02, 0.05, 0.1, 0.2))
    expect_setequal(unique(d$shift[d$rate > 0 & d$sides == 1]), c(3, 5, 10, 20, 50, 100))
    expect_setequal(unique(d$shift[d$rate > 0 & d$sides == 2]), c(3, 5, 10))
    expect_true(all(is.na(d$shift[d$rate == 0]) & is.na(d$sides[d$rate == 0])))
    expect_true(all(c("med", "robLoc", "huberM", "madn", "robScale", "Qn", "scaleTau2")
                    %in% d$estimator))
    # one row per cell and estimator
    expect_false(anyDuplicated(d[c("rate", "shift", "sides", "n", "kind", "estimator")]) > 0)
    expect_true(all(is.finite(d$rmse) & d$rmse > 0))
    # Every block of every stratum has a stream of its own: a run that finds
    # blocks made before makes only the missing ones, with the same figures.
    lost <- list.files(parts, pattern = "^b0002-n07-k02", full.names = TRUE)
    expect_length(lost, 1L)
    unlink(lost)
    run_script("simulate.R", c(shQuote(csv[2]), "100", "1", shQuote(parts)))
    expect_identical(read.csv(csv[2], comment.char = "#"), d)
    expect_match(readLines(csv[2])[5], "blocks made in this run \\(1 of 2")
})

test_that("the scripts of robLocTest's table and of its coverage run from the installed package", {
    run <- table_script("interval-table.R", "500")
    expect_true(any(grepl("^Choice of SE", run$out)))
    tab <- run$objects$interval_table
    expect_identical(tab$n, 3:50)
    expect_identical(dim(tab$q), c(length(tab$z), 48L))
    # quantiles of |T|: 0 at z = 0, increasing in z; at 95%, far beyond the
    # normal's at n = 3 and near it at 50
    expect_true(all(tab$q[1, ] == 0))
    expect_true(all(diff(tab$q) > 0))
    q95 <- tab$q[which.min(abs(tab$z - 1.95)), ]
    expect_gt(q95[1], 4)
    expect_lt(abs(q95[48] - 2), 0.3)
    expect_false(run$parts_left)

    csv <- tempfile(fileext = ".csv")
    on.exit(unlink(csv))
    run_script("interval-coverage.R", c(shQuote(csv), "100"))
    d <- read.csv(csv, comment.char = "#")
    expect_setequal(unique(d$n), 3:10)
    expect_setequal(unique(d$interval), c("robLoc", "t", "HL", "sign"))
    expect_setequal(unique(d$rate), c(0, 0.01, 0.02, 0.05, 0.1, 0.2))
    expect_setequal(unique(d$model), c("normal", "rounded", "t3"))
    expect_true(all(d$rate[d$model != "normal"] == 0))
    expect_false(anyDuplicated(d[c("model", "rate", "shift", "n", "interval")]) > 0)
    # on rounded data an interval can have length 0 (wilcox.test's, at n = 3)
    expect_true(all(d$coverage >= 0 & d$coverage <= 1 & d$width >= 0))
    expect_true(all(d$width[d$model != "rounded"] > 0))
    # the attained levels of the sign interval: the range at n = 3 to 5
    expect_equal(d$level[d$model == "normal" & d$interval == "sign" & d$rate == 0 & d$n <= 5],
                 1 - 2 / 2^(3:5))
})

test_that("the scripts of the two-sample table, its coverage and the rules on tied data run from the installed package", {
    skip_on_cran()
    run <- table_script("two-sample-table.R", "300")
    expect_true(any(grepl("^The limit past", run$out)))
    tab <- run$objects$two_sample_table
    expect_identical(dim(tab$nu), dim(ostiv:::interval_table$q))
    k <- length(tab$sizes)
    expect_identical(dim(tab$a), c(k, k, length(tab$z)))
    # a widens, and is the same for (n_x, n_y) as for (n_y, n_x)
    expect_true(all(tab$a >= 0))
    expect_identical(tab$a, aperm(tab$a, c(2L, 1L, 3L)))
    # the effective degrees of freedom grow with n at 95% (from 10 values
    # on the table's noise blurs the steps of single values)
    nu95 <- tab$nu[which.min(abs(ostiv:::interval_table$z - 1.96)), ]
    expect_true(all(diff(nu95[1:8]) > 0))
    expect_gt(nu95[48], 3 * nu95[8])

    out <- run_script("two-sample-coverage.R", "200")
    expect_true(any(grepl("^worst cell, a side of 3 or 4", out)))
    out <- run_script("tied-data.R", "200")
    expect_true(any(grepl("^Lowest coverage", out)))
})

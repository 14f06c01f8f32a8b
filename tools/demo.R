# make demo: the five estimates beside the mean and standard deviation, for
# two samples shipped with MASS and a five-value piece of one of them, from
# the copy of ostiv in the library given (tools/demo installed it there).
#
#   Rscript tools/demo.R LIB_DIR SOURCE_DIR
args <- commandArgs(trailingOnly = TRUE)
lib <- args[1]
top <- args[2]
library(ostiv, lib.loc = lib)
installed <- normalizePath(file.path(lib, "ostiv"))
if (normalizePath(path.package("ostiv")) != installed)
    stop("ostiv was loaded from ", path.package("ostiv"), ", not from ", lib, call. = FALSE)

chem <- MASS::chem     # 24 copper determinations in wholemeal flour, in ppm
abbey <- MASS::abbey   # 31 nickel determinations in a rock, in ppm
samples <- list(
    "chem" = chem,
    "abbey" = abbey,
    "chem[15:19]" = chem[15:19])

estimate <- function(x) {
    c(n = length(x), mean = mean(x), sd = sd(x),
      med = med(x), madn = madn(x), adm = adm(x),
      robLoc = robLoc(x), robScale = robScale(x))
}
table <- t(vapply(samples, estimate, numeric(8)))

cat("Location and scale of three samples (MASS::chem, MASS::abbey)\n\n")
print(round(table, 2))
cat("\n")
clean <- chem[-17]
piece <- chem[15:19]
cat(strwrap(sprintf(paste(
    "chem holds one gross error, 28.95 among values near 3.  It drags the",
    "mean from %.2f (without it) to %.2f and the standard deviation from",
    "%.2f to %.2f, while med, madn, robLoc and robScale stay with the bulk",
    "of the data; adm, a mean of deviations, is pulled up as well.  abbey",
    "has a long right tail (up to 125): the robust estimates describe its",
    "typical values.  In the five values chem[15:19] the outlier is one",
    "value in five, yet robLoc (%.2f) stays within the four good ones",
    "(%.2f to %.2f) while the mean is %.2f."),
    mean(clean), mean(chem), sd(clean), sd(chem),
    robLoc(piece), min(piece[-3]), max(piece[-3]), mean(piece))), sep = "\n")

# What the help pages point to must have been installed with the package:
# every article of the guide, and the scripts they cite.  The articles are
# those of the sources' vignettes/.
articles <- sub("[.]Rmd$", "", list.files(file.path(top, "vignettes"), "[.]Rmd$"))
stopifnot("ostiv" %in% articles)
listed <- vignette(package = "ostiv", lib.loc = lib)$results
missing <- setdiff(articles, listed[, "Item"])
if (length(missing)) stop("articles of the guide not installed: ", paste(missing, collapse = ", "),
                          call. = FALSE)
for (a in articles) {
    guide <- withCallingHandlers(vignette(a, package = "ostiv", lib.loc = lib),
        warning = function(w) stop("the article ", a, " was not installed: ",
                                   conditionMessage(w), call. = FALSE))
    # Without its HTML an article is still listed, with an empty PDF (whose
    # path is then the folder doc/ itself).
    if (!nzchar(guide$PDF) || !file.exists(file.path(guide$Dir, "doc", guide$PDF)))
        stop("the article ", a, " was installed without its HTML", call. = FALSE)
}
scripts <- c("small-n.R", "finite-corr.R", "simulate.R")
missing <- scripts[!nzchar(vapply(scripts, function(s)
    system.file("scripts", s, package = "ostiv", lib.loc = lib), ""))]
if (length(missing)) stop("scripts not installed: ", paste(missing, collapse = ", "))
cat(sprintf("\nThe guide: vignette(\"ostiv\", package = \"ostiv\") and %d more articles, listed by\nvignette(package = \"ostiv\") (%s).\n",
            length(articles) - 1L, file.path(guide$Dir, "doc")))
cat(sprintf("Scripts the help pages cite: %s.\n",
            system.file("scripts", package = "ostiv", lib.loc = lib)))

# Which copy a new R session loads: the one just installed, or another that
# comes first on its library paths, or none.
found <- find.package("ostiv", lib.loc = .libPaths(), quiet = TRUE)
if (length(found) && normalizePath(found) == installed) {
    cat(sprintf("R finds ostiv in %s.\n", lib))
} else {
    cat(sprintf(paste0("R %s; for the copy in %s, put that library first on",
                       " R's paths, as in ~/.Renviron:\n  R_LIBS=%s:${R_LIBS}\n"),
                if (length(found)) paste("loads ostiv from", dirname(found)) else "does not find ostiv",
                lib, lib))
}

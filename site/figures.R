# figures.R - measures the text of every figure the package draws, for
# site/check-site.mjs: how large its smallest text is and whether any two
# pieces of text overlap.
#
#   Rscript site/figures.R OUT.json
#
# Run from the top of the source tree, with the package installed where R
# finds it (tools/check-site gives it the site's own install).  Each
# vignette is knitted again with its figures drawn by cairo_pdf rather
# than png: the same figure code, size and point size, and the same fonts
# laid out by the same library (cairo, fontconfig) as the PNG the site
# shows, but with the text kept as text.  pdftools then gives every word
# with its box and font size (poppler's text layer).  bench/per-call.png is
# drawn again the same way from bench/per-call.csv by bench/per-call-plot.R.
#
# OUT.json holds, for each figure (keyed by the PNG's name: ARTICLE/LABEL-i
# for a vignette's, bench/per-call for the benchmark one), its width in
# inches, the size in points of its smallest text and that text, every
# pair of words whose boxes overlap, and the words cut at its edge.  The text's size on a page is then
# points / 72 * (the figure's displayed width in CSS px) / (width in
# inches), which site/check-site.mjs works out for each image it shows.
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]
stopifnot(length(out) == 1, capabilities("cairo"))

# Every word of a one-page PDF figure, with its box in points.
words_of <- function(pdf) {
    d <- pdftools::pdf_data(pdf, font_info = TRUE)[[1]]
    d <- d[nzchar(trimws(d$text)), ]
    d
}
# Pairs of words that overlap or all but touch: boxes that share some
# height with less room across than a quarter of the larger one's font
# size (pdftools gives boxes to the whole point).  Words of one line are
# that far apart, a space: pdftools marks a word that a space follows.
# Lines of text one above the other (a legend's) may touch, as lines of a
# paragraph do.
overlaps_of <- function(d) {
    found <- character()
    n <- nrow(d)
    if (n < 2) return(found)
    for (i in seq_len(n - 1)) for (j in (i + 1):n) {
        if (j == i + 1 && d$space[i]) next
        gx <- max(d$x[i], d$x[j]) - min(d$x[i] + d$width[i], d$x[j] + d$width[j])
        gy <- max(d$y[i], d$y[j]) - min(d$y[i] + d$height[i], d$y[j] + d$height[j])
        room <- 0.25 * max(d$font_size[i], d$font_size[j])
        if (gx < room && gy < 0) found <- c(found, sprintf("\"%s\" and \"%s\"", d$text[i], d$text[j]))
    }
    unique(found)
}
measure <- function(pdf) {
    d <- words_of(pdf)
    size <- pdftools::pdf_pagesize(pdf)
    smallest <- if (nrow(d)) which.min(d$font_size) else NA
    list(width_in = size$width[1] / 72, height_in = size$height[1] / 72,
         words = nrow(d),
         min_pt = if (nrow(d)) d$font_size[smallest] else NULL,
         smallest = if (nrow(d)) d$text[smallest] else NULL,
         overlaps = I(overlaps_of(d)),
         # Words that run past the figure's edge, cut off in the PNG.
         cut = I(unique(d$text[d$x < 0 | d$y < 0 | d$x + d$width > size$width[1] |
                               d$y + d$height > size$height[1]])))
}

figures <- list()
work <- tempfile("figures-")
dir.create(work)

# The vignettes, knitted with cairo_pdf figures in a folder of their own.
for (rmd in list.files("vignettes", pattern = "\\.Rmd$", full.names = TRUE, recursive = TRUE)) {
    name <- sub("\\.Rmd$", "", basename(rmd))
    figs <- file.path(work, name)
    dir.create(figs)
    knitr::opts_chunk$restore()
    knitr::opts_chunk$set(dev = "cairo_pdf", fig.path = paste0(figs, "/"))
    knitr::knit(rmd, output = file.path(work, paste0(name, ".md")), quiet = TRUE,
                envir = new.env(parent = globalenv()))
    for (pdf in list.files(figs, pattern = "\\.pdf$", full.names = TRUE))
        figures[[paste0(name, "/", sub("\\.pdf$", "", basename(pdf)))]] <- measure(pdf)
}

# The benchmark figure.
source("bench/per-call-plot.R")
pdf <- file.path(work, "per-call.pdf")
cairo_pdf(pdf, width = per_call_width, height = per_call_height, pointsize = per_call_pointsize)
per_call_plot(read.csv("bench/per-call.csv", stringsAsFactors = FALSE))
invisible(dev.off())
figures[["bench/per-call"]] <- measure(pdf)

jsonlite::write_json(figures, out, auto_unbox = TRUE, pretty = TRUE, digits = 4)
unlink(work, recursive = TRUE)
cat(sprintf("figures.R: %d figures measured\n", length(figures)))

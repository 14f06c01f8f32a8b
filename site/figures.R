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
# A legend's keys (its lines and symbols) are not text, but text must keep
# clear of them too: graphics::legend is traced while the figures are
# drawn, and the box of every key it draws is kept, in points from the top
# left of the figure, by the figure it is drawn in (keys$now); a word
# must keep half its font size clear of another entry's key.  The key of
# an entry ends x.intersp characters before its text and is seg.len
# characters long, or one character for a symbol alone (legend's own
# arithmetic, from the text positions it returns).
keys <- new.env()
keys$now <- NULL
invisible(suppressMessages(trace("legend", print = FALSE, exit = quote({
    if (!is.null(keys$now) && plot) {
        right <- xt - x.intersp * xc
        left <- if (do.lines) right - seg.len * xchar else right - 0.5 * xchar
        if (!do.lines) right <- right + 0.5 * xchar
        din <- par("din")
        px <- function(x) grconvertX(x, "user", "ndc") * din[1] * 72
        py <- function(y) (1 - grconvertY(y, "user", "ndc")) * din[2] * 72
        box <- data.frame(text = legend, x0 = px(left), x1 = px(right),
                          y0 = py(yt + 0.35 * yc), y1 = py(yt - 0.35 * yc))
        keys[[keys$now]] <- rbind(keys[[keys$now]], box)
    }
}))))
# Words that come closer to a key than half their font size, in the key's
# height, other than the key's own text just right of it.
on_keys <- function(d, k) {
    found <- character()
    if (is.null(k) || !nrow(d)) return(found)
    for (i in seq_len(nrow(k))) for (j in seq_len(nrow(d))) {
        own <- d$text[j] == strsplit(k$text[i], " ")[[1]][1] &&
            d$x[j] >= k$x1[i] - 1 && d$x[j] <= k$x1[i] + 2 * d$font_size[j]
        if (own) next
        room <- 0.5 * d$font_size[j]
        gx <- max(k$x0[i], d$x[j]) - min(k$x1[i], d$x[j] + d$width[j])
        gy <- max(k$y0[i], d$y[j]) - min(k$y1[i], d$y[j] + d$height[j])
        if (gx < room && gy < 0)
            found <- c(found, sprintf("\"%s\" and the key of \"%s\"", d$text[j], k$text[i]))
    }
    unique(found)
}
measure <- function(pdf, k = NULL) {
    d <- words_of(pdf)
    size <- pdftools::pdf_pagesize(pdf)
    smallest <- if (nrow(d)) which.min(d$font_size) else NA
    list(width_in = size$width[1] / 72, height_in = size$height[1] / 72,
         words = nrow(d),
         min_pt = if (nrow(d)) d$font_size[smallest] else NULL,
         smallest = if (nrow(d)) d$text[smallest] else NULL,
         overlaps = I(c(overlaps_of(d), on_keys(d, k))),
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
    # Each chunk's legends under its label.
    knitr::knit_hooks$set(keys = function(before, options) keys$now <- if (before) options$label)
    knitr::opts_chunk$set(keys = TRUE)
    knitr::knit(rmd, output = file.path(work, paste0(name, ".md")), quiet = TRUE,
                envir = new.env(parent = globalenv()))
    keys$now <- NULL
    pdfs <- list.files(figs, pattern = "\\.pdf$", full.names = TRUE)
    labels <- sub("-[0-9]+\\.pdf$", "", basename(pdfs))
    for (i in seq_along(pdfs)) {
        # The keys belong to the chunk's figure where it has one only.
        k <- if (sum(labels == labels[i]) == 1) keys[[labels[i]]]
        figures[[paste0(name, "/", sub("\\.pdf$", "", basename(pdfs[i])))]] <- measure(pdfs[i], k)
    }
}

# The benchmark figure.
source("bench/per-call-plot.R")
pdf <- file.path(work, "per-call.pdf")
cairo_pdf(pdf, width = per_call_width, height = per_call_height, pointsize = per_call_pointsize)
keys$now <- "per-call"
per_call_plot(read.csv("bench/per-call.csv", stringsAsFactors = FALSE))
keys$now <- NULL
invisible(dev.off())
figures[["bench/per-call"]] <- measure(pdf, keys[["per-call"]])

jsonlite::write_json(figures, out, auto_unbox = TRUE, pretty = TRUE, digits = 4)
unlink(work, recursive = TRUE)
cat(sprintf("figures.R: %d figures measured\n", length(figures)))

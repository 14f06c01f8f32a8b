# Draws the site's icon into DIR: favicon.svg, and the PNGs of browsers that
# take no SVG icon (favicon-32x32.png, apple-touch-icon.png).  The icon: a
# small sample (white dots) with one far outlier (orange), and a robust
# location (the upright bar) with its scale (the bar across it).
#
#   Rscript site/favicon.R DIR
dir <- commandArgs(trailingOnly = TRUE)[1]
stopifnot(!is.na(dir), dir.exists(dir))

draw <- function() {
    op <- par(mar = c(0, 0, 0, 0))
    on.exit(par(op))
    plot.new()
    plot.window(c(0, 64), c(64, 0), xaxs = "i", yaxs = "i")
    rect(0, 64, 64, 0, col = "#0b5c8a", border = NA)
    symbols(c(14, 22, 29, 36, 55), rep(46, 5), circles = rep(4, 5), inches = FALSE,
            add = TRUE, bg = c(rep("#ffffff", 4), "#f0b13c"), fg = NA)
    rect(23.5, 40, 28.5, 12, col = "#ffffff", border = NA)
    rect(12, 28.5, 40, 23.5, col = "#ffffff", border = NA)
}
svg(file.path(dir, "favicon.svg"), width = 1, height = 1, bg = "transparent")
draw()
invisible(dev.off())
for (px in c(32, 180)) {
    name <- if (px == 180) "apple-touch-icon.png" else sprintf("favicon-%dx%d.png", px, px)
    png(file.path(dir, name), width = px, height = px, bg = "transparent", type = "cairo")
    draw()
    invisible(dev.off())
}

# per-call-plot.R - the figure of time per call against n (bench/per-call.png),
# from a table with the columns section, fun, n and seconds.
#
# Drawn for the width a reader has: the figure is 5.6 by 4.8 inches with
# 11-point text that nothing makes smaller, so that shown across a phone
# (366 CSS px) its smallest text is 11 / 72 * 366 / 5.6 = 10 px.  The
# legend names the functions without their packages (the tables give
# those), so that each fits beside the curves in a quarter of the figure.
# bench/report-render.R draws it as PNG; tools/check-site draws it again as
# PDF, with the same fonts, to measure its text.
per_call_width <- 5.6
per_call_height <- 4.8
per_call_pointsize <- 11

per_call_plot <- function(r, sections = unique(r$section)) {
    op <- par(mfrow = c(2, 2), mar = c(3.2, 3.6, 1.8, 0.6), oma = c(0, 1.4, 0, 0),
              mgp = c(2, 0.6, 0), las = 1, cex = 1)
    on.exit(par(op))
    cols <- c("#D55E00", "#0072B2", "#009E73", "#CC79A7")
    pchs <- c(19, 17, 15, 18)
    for (section in sections) {
        s <- r[r$section == section & !is.na(r$seconds), ]
        funs <- unique(s$fun)
        plot(range(s$n), range(s$seconds * 1e6), log = "xy", type = "n", axes = FALSE,
             xlab = "n", ylab = "", main = section, font.main = 1)
        axis(1, at = c(5, 30, 1000, 1e5), labels = c("5", "30", "1000", "1e5"))
        at <- 10^(-2:6)
        axis(2, at = at, labels = c("0.01", "0.1", "1", "10", "100", "1000", "1e4", "1e5", "1e6"))
        box()
        grid(equilogs = FALSE)
        for (i in seq_along(funs)) {
            f <- s[s$fun == funs[i], ]
            lines(f$n, f$seconds * 1e6, type = "b", pch = pchs[i],
                  col = cols[i], lwd = if (i == 1) 2.5 else 1.5)
        }
        legend("topleft", legend = sub(".*::", "", funs), col = cols[seq_along(funs)],
               lwd = 2, pch = pchs[seq_along(funs)], bty = "n", seg.len = 1.5,
               x.intersp = 0.6, inset = c(0, 0.01))
    }
    mtext("\u00b5s per call (median of many calls)", side = 2, outer = TRUE, las = 0,
          line = 0.2)
}

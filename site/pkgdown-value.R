# Sourced by tools/site before pkgdown builds the site: a fix to pkgdown 2.0.7.
#
# pkgdown 2.0.7 treats every whitespace-only piece of a \value section
# as a separator of \item lists, so a space between two macros (\code{a}
# \code{b}), or a line that ends with a macro, cut the text there into
# separate paragraphs.  Whitespace goes with the items only next to one.
local({
    ns <- asNamespace("pkgdown")
    describe_contents <- function(x, ...) {
        is_tag_item <- purrr::map_lgl(x, inherits, "tag_item")
        is_ws <- purrr::map_lgl(x, is_whitespace)
        is_item <- is_tag_item
        runs <- rle(is_ws)
        ends <- cumsum(runs$lengths)
        starts <- ends - runs$lengths + 1L
        for (k in which(runs$values)) {
            near <- c(starts[k] - 1L, ends[k] + 1L)
            near <- near[near >= 1L & near <= length(x)]
            if (any(is_tag_item[near])) is_item[starts[k]:ends[k]] <- TRUE
        }
        changed <- is_item[-1] != is_item[-length(is_item)]
        group <- cumsum(c(TRUE, changed))
        parse_piece <- function(x) {
            if (length(x) == 0) {
                NULL
            } else if (any(purrr::map_lgl(x, inherits, "tag_item"))) {
                paste0("<dl>\n", parse_descriptions(x, ...), "</dl>")
            } else {
                flatten_para(x, ...)
            }
        }
        out <- purrr::map(split(x, group), parse_piece)
        paste(unlist(out), collapse = "\n")
    }
    environment(describe_contents) <- ns
    utils::assignInNamespace("describe_contents", describe_contents, ns = "pkgdown")
})

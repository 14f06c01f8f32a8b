library(testthat)
library(ostiv)

test_check("ostiv")

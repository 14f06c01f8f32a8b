test_that("exactly the five .Call entries are registered, in table order", {
  routines <- getDLLRegisteredRoutines("ostiv")
  calls <- routines$.Call
  expect_identical(names(calls),
                   c("median_c", "adm_c", "mad_c", "robLoc_c", "robScale_c"))
  expect_identical(unname(vapply(calls, `[[`, integer(1), "numParameters")),
                   c(1L, 3L, 3L, 5L, 5L))
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
})

test_that("the library is closed to lookups of unregistered names", {
  dll <- getLoadedDLLs()[["ostiv"]]
  expect_false(unclass(dll)[["dynamicLookup"]])
  for (name in c("robLoc_f_", "robScale_f_", "median_f_", "adm_f_", "mad_f_",
                 "oqs", "R_init_ostiv"))
    expect_error(getNativeSymbolInfo(name, "ostiv"), "no such symbol", info = name)
})

test_that("entries are reached only through their symbol objects", {
  expect_error(.Call("robLoc_c", c(1, 2, 5), 2, 1, 1L, 1e-6), "not in load table")
  expect_error(.Call("median_c", c(3, 1, 2), PACKAGE = "ostiv"), "not available")
  expect_error(.Call("robLoc_f_", c(1, 2, 5), 2, 1, 1L, 1e-6, 0, PACKAGE = "ostiv"),
               "not available")
})

test_that("a call with one argument too many or too few is refused", {
  arity <- list(C_median_c = 1, C_adm_c = 3, C_mad_c = 3,
                C_robLoc_c = 5, C_robScale_c = 5)
  for (entry in names(arity)) {
    sym <- getFromNamespace(entry, "ostiv")
    good <- c(list(c(1, 2, 5)), list(2, 1, 1L, 1e-6)[seq_len(arity[[entry]] - 1)])
    for (args in list(good[-length(good)], c(good, list(1))))
      expect_error(do.call(.Call, c(list(sym), args)),
                   "Incorrect number of arguments", info = entry)
  }
})

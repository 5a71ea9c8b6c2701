test_that("kvr_draw in a session started in the case folder reads none of its R profiles", {
  folder <- case_folder("examples")
  mark <- normalizePath(tempfile("mark-"), winslash = "/", mustWork = FALSE)
  writeLines(sprintf("cat('', file = '%s')", mark),
             file.path(folder, ".Rprofile"))
  writeLines(sprintf("R_PROFILE_USER='%s'", file.path(folder, ".Rprofile")),
             file.path(folder, ".Renviron"))
  old <- setwd(folder)
  on.exit(setwd(old))

  cases <- with_stand_in(kvr_draw(folder, recursive = TRUE))

  expect_gt(sum(cases$drawn), 0L)
  expect_false(file.exists(mark))
})

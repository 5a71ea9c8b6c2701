# A folder of "count" copies of one ordinary case, named "Case 01.kvr" on.
copies_folder <- function(count) {
  case <- list.files(case_folder("ordinary"), pattern = "[.]kvr$",
                     full.names = TRUE)[1]
  folder <- tempfile("copies-")
  dir.create(folder)
  file.copy(case, file.path(folder, sprintf("Case %02d.kvr", seq_len(count))))
  folder
}

printed <- function(x, ...) capture.output(returned <- print(x, ...))

test_that("a cases table prints its summary, its first rows and how many more", {
  runs <- list(
    list(files = 13, n = 10, rows = 10, more = "... 3 more files"),
    list(files = 11, n = 10, rows = 10, more = "... 1 more file"),
    list(files = 10, n = 10, rows = 10, more = NULL),
    list(files = 13, n = Inf, rows = 13, more = NULL),
    list(files = 4, n = 0, rows = 0, more = "... 4 more files")
  )
  for (run in runs) {
    info <- sprintf("%d files, n = %s", run$files, run$n)
    cases <- kvr_cases(copies_folder(run$files))
    out <- printed(cases, n = run$n)
    expect_identical(out[1], format(summary(cases)), info = info)
    expect_identical(sum(grepl("Case [0-9]{2}[.]kvr", out)), as.integer(run$rows),
                     info = info)
    expect_identical(grep("^[.][.][.] ", out, value = TRUE),
                     if (is.null(run$more)) character() else run$more,
                     info = info)
    # Printing shows less; the table keeps every row.
    expect_identical(nrow(cases), as.integer(run$files), info = info)
  }
  # Ten rows unless told otherwise.
  out <- printed(kvr_cases(copies_folder(12)))
  expect_identical(sum(grepl("Case [0-9]{2}[.]kvr", out)), 10L)
  expect_identical(out[length(out)], "... 2 more files")
})

test_that("a script prints its count of lines, its first lines and how many more", {
  folder <- copies_folder(3)
  script <- kvr_script(folder)
  lines <- strsplit(as.vector(script), "\r\n", fixed = TRUE)[[1]]
  expect_gt(length(lines), 10)

  out <- printed(script)
  expect_identical(out[1], sprintf("R command script, %d lines: %s",
                                   length(lines),
                                   format(summary(attr(script, "cases")))))
  expect_identical(out[2:9], lines[1:8])
  expect_identical(out[10], sprintf("... %d more lines", length(lines) - 8))
  expect_length(out, 10)

  out <- printed(script, n = Inf)
  expect_identical(out[-1], lines)

  # The string itself is still the whole script, as written to a file.
  capture.output(returned <- print(script, n = 1))
  expect_identical(returned, script)
  expect_output(cat(script), lines[length(lines)], fixed = TRUE)
})

test_that("a count of rows or lines that is none is an error", {
  folder <- copies_folder(2)
  cases <- kvr_cases(folder)
  script <- kvr_script(folder)
  for (n in list(-1, NA, "3", c(1, 2), NULL)) {
    expect_error(print(cases, n = n), class = "quillfern_argument_error")
    expect_error(print(script, n = n), class = "quillfern_argument_error")
  }
})

test_that("the package is cited by its authors' name, with its version and year", {
  cite <- format(citation("quillfern"), style = "text")
  expect_match(cite, "The Quillfern developers (20", fixed = TRUE)
  expect_match(cite, paste("R package version", packageVersion("quillfern")),
               fixed = TRUE)
  expect_false(grepl("developers Q", cite, fixed = TRUE))
})

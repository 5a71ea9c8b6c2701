# The script must be the command line's, byte for byte, for every option.
test_that("the script is quillfern-cli's, byte for byte", {
  cli <- command_line()
  runs <- list(
    list(folder = "examples", recursive = TRUE, keep_going = FALSE),
    list(folder = "examples", recursive = TRUE, keep_going = TRUE),
    list(folder = "examples", recursive = FALSE, keep_going = FALSE),
    list(folder = "names", recursive = TRUE, keep_going = FALSE),
    list(folder = "dvi", recursive = FALSE, keep_going = TRUE),
    list(folder = "ordinary", recursive = FALSE, keep_going = FALSE)
  )
  for (run in runs) {
    info <- paste(run, collapse = " ")
    folder <- case_folder(run$folder)
    expected <- tempfile(fileext = ".R")
    status <- system2(cli, c(if (run$recursive) "--recursive",
                             if (run$keep_going) "--keep-going",
                             "--output", shQuote(expected), shQuote(folder)),
                      stdout = FALSE, stderr = FALSE)
    expect_equal(status, 0L, info = info)

    written <- tempfile(fileext = ".R")
    cases <- kvr_script(folder, written, recursive = run$recursive,
                        keep_going = run$keep_going)
    expect_identical(raw_file(written), raw_file(expected), info = info)
    expect_s3_class(cases, c("quillfern_cases", "data.frame"), exact = TRUE)

    returned <- kvr_script(folder, recursive = run$recursive,
                           keep_going = run$keep_going)
    expect_identical(charToRaw(returned), raw_file(expected), info = info)
    expect_equal(attr(returned, "cases"), cases)
  }
})

test_that("a script that cannot be written is an error, and nothing is lost", {
  folder <- case_folder("ordinary")
  target <- file.path(tempfile("missing-"), "Rcommands.R")
  condition <- tryCatch(kvr_script(folder, target), error = identity)
  expect_quillfern_condition(condition, "quillfern_script_error")
  expect_false(file.exists(target))
})

test_that("kvr_draw() says where its pictures came from", {
  folder <- case_folder("examples")
  cases <- with_stand_in(kvr_draw(folder, recursive = TRUE, progress = FALSE))

  provenance <- attr(cases, "provenance")
  expect_equal(provenance$quillfern_version,
               as.character(utils::packageVersion("quillfern")))
  expect_equal(provenance$r_state, "started")
  expect_equal(provenance$r_version,
               paste(R.version$major, R.version$minor, sep = "."))
  expect_equal(provenance$package[1], "Kestrova")
  expect_match(provenance$started, "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$")
  expect_match(provenance$command, "kvr_draw(", fixed = TRUE)
  files <- provenance$case_files
  expect_equal(files$file, cases$file)
  first <- file.path(folder, files$file[1])
  expect_equal(files$size[1], file.size(first))
  expect_match(files$sha256, "^[0-9a-f]{64}$")

  # The same document as the command line's --json.
  json <- attr(cases, "outcome_json")
  expect_match(json, "\"schema_version\": 1", fixed = TRUE)
  expect_match(json, files$sha256[1], fixed = TRUE)

  html <- paste(readLines(attr(cases, "report"), encoding = "UTF-8"),
                collapse = "\n")
  expect_match(html, files$sha256[1], fixed = TRUE)
})

test_that("a folder without case files warns, naming those in its subfolders", {
  root <- tempfile("nested-")
  dir.create(root)
  dir.create(file.path(root, "2024", "old"), recursive = TRUE)
  file.copy(file.path(case_folder("examples"), "Paternity 2019-004.kvr"),
            file.path(root, "2024"))
  file.copy(file.path(case_folder("examples"), "Paternity 2024-017.kvr"),
            file.path(root, "2024", "old"))

  condition <- expect_warning(kvr_cases(root), class = "quillfern_empty_warning")
  expect_match(conditionMessage(condition),
               "its subfolders hold 2 case files: use recursive = TRUE",
               fixed = TRUE)
  expect_equal(condition$case_files_below, 2L)
  expect_no_warning(kvr_cases(root, recursive = TRUE))

  empty <- file.path(root, "2024", "old", "empty")
  dir.create(empty)
  condition <- expect_warning(kvr_script(empty, tempfile(fileext = ".R")),
                              class = "quillfern_empty_warning")
  expect_match(conditionMessage(condition), "No case files in", fixed = TRUE)
})

test_that("the examples' table has one row per listed file", {
  folder <- case_folder("examples")
  cases <- kvr_cases(folder, recursive = TRUE)

  expect_s3_class(cases, c("quillfern_cases", "data.frame"), exact = TRUE)
  expect_named(cases, c("file", "kind", "status", "reason", "line",
                        "pedigrees", "pictures"))
  expected <- data.frame(
    file = c("Flood site B.kvr", "lab notes.txt", "Paternity 2019-004.kvr",
             "Paternity 2024-017.kvr", "Archive/Paternity 2015-102.kvr"),
    kind = c("DVI", NA, "ordinary", "ordinary", "ordinary"),
    status = c("converted", "rejected", "converted", "converted", "converted"),
    reason = c(NA, "header line is not a case-file header", NA, NA, NA),
    line = c(NA, 1L, NA, NA, NA),
    pedigrees = c(2L, 0L, 2L, 2L, 2L)
  )
  expect_equal(as.data.frame(unclass(cases)[names(expected)]), expected)
  expect_setequal(relative_pictures(cases, folder),
                  expected_pictures("examples"))
  expect_equal(lengths(cases$pictures), c(2L, 0L, 2L, 2L, 2L))
  expect_equal(format(summary(cases)),
               "4 of 5 files converted; 8 pictures to draw")
  # Rows and columns picked as from any data frame print as such.
  expect_output(print(cases[cases$status == "rejected", c("file", "line")]),
                "lab notes.txt +1", perl = TRUE)
  expect_equal(format(summary(cases[cases$kind %in% "DVI", ])),
               "1 of 1 files converted; 2 pictures to draw")
  # Nothing is written: no script, no listing file, no pictures.
  expect_setequal(list.files(folder, recursive = TRUE, all.files = TRUE),
                  c("Flood site B.kvr", "lab notes.txt",
                    "Paternity 2019-004.kvr", "Paternity 2024-017.kvr",
                    "Archive/Paternity 2015-102.kvr"))
})

test_that("files are listed with or without subfolders, in script order", {
  cases <- list(
    list(recursive = FALSE,
         files = "Top case.kvr"),
    list(recursive = TRUE,
         files = c("Top case.kvr", "Archive/Old case.txt",
                   "Archive/Site C.kvr", "Archive/2019/Deep case.kvr"))
  )
  folder <- case_folder("nested")
  for (case in cases) {
    table <- kvr_cases(folder, recursive = case$recursive)
    expect_equal(table$file, case$files, info = case$recursive)
  }
  expect_setequal(relative_pictures(kvr_cases(folder, recursive = TRUE),
                                    folder),
                  expected_pictures("nested"))
})

test_that("names outside ASCII arrive in UTF-8", {
  folder <- case_folder("names")
  cases <- kvr_cases(folder, recursive = TRUE)
  expect_equal(cases$file, c("Saker \u00d8/Ulykke \u00d8rland.kvr",
                             "Saker \u00d8/\u00d8stby.kvr",
                             "Saker \u00d8/\u0141ukasz.kvr"))
  expect_true(all(Encoding(cases$file) == "UTF-8"))
  expect_setequal(relative_pictures(cases, folder), expected_pictures("names"))
})

test_that("a folder's name with a separator at its end reads the same", {
  folder <- case_folder("ordinary")
  expect_equal(kvr_cases(paste0(folder, "/")), kvr_cases(folder),
               ignore_attr = "folder")
})

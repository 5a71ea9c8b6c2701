test_that("bad arguments are errors with classes, and say what is wrong", {
  folder <- case_folder("ordinary")
  a_file <- file.path(folder, "Duo.kvr")
  file.create(a_file)
  calls <- list(
    list(quote(kvr_cases(file.path(folder, "missing"))),
         "quillfern_folder_error", "does not exist"),
    list(quote(kvr_cases(a_file)), "quillfern_folder_error",
         "is a file, not a folder"),
    list(quote(kvr_cases(c(folder, folder))), "quillfern_folder_error",
         "one folder path"),
    list(quote(kvr_cases(NA_character_)), "quillfern_folder_error",
         "one folder path"),
    list(quote(kvr_cases(42)), "quillfern_folder_error", "one folder path"),
    list(quote(kvr_cases(folder, encoding = "no-such-code-page")),
         "quillfern_encoding_error", "Unknown encoding \"no-such-code-page\""),
    list(quote(kvr_script(folder, encoding = 1252)),
         "quillfern_encoding_error", "name of an encoding"),
    list(quote(kvr_cases(folder, recursive = NA)),
         "quillfern_argument_error", "`recursive` must be TRUE or FALSE"),
    list(quote(kvr_script(folder, keep_going = "yes")),
         "quillfern_argument_error", "`keep_going` must be TRUE or FALSE"),
    list(quote(kvr_script(folder, file = character())),
         "quillfern_argument_error", "`file` must be NULL"),
    list(quote(kvr_draw(folder, jobs = 0)), "quillfern_argument_error",
         "`jobs` must be NULL or a whole number from 1 to 1024"),
    list(quote(kvr_draw(folder, jobs = 2.5)), "quillfern_argument_error",
         "`jobs`"),
    list(quote(kvr_draw(folder, jobs = "4")), "quillfern_argument_error",
         "`jobs`"),
    list(quote(kvr_draw(folder, jobs = NA)), "quillfern_argument_error",
         "`jobs`"),
    list(quote(kvr_draw(folder, jobs = 1025)), "quillfern_argument_error",
         "`jobs`"),
    list(quote(kvr_draw(folder, redraw = NA)), "quillfern_argument_error",
         "`redraw` must be TRUE or FALSE"),
    list(quote(kvr_draw(folder, redraw = c(TRUE, FALSE))),
         "quillfern_argument_error", "`redraw`"),
    list(quote(kvr_draw(folder, report = NA)), "quillfern_argument_error",
         "`report` must be TRUE, FALSE or the path"),
    list(quote(kvr_draw(folder, encoding = "nope")),
         "quillfern_encoding_error", "Unknown encoding"),
    list(quote(kvr_draw(folder, picture = "pdf")), "quillfern_argument_error",
         "`picture` must be one of \"screen\", \"print\", \"svg\""),
    list(quote(kvr_draw(folder, picture = c("screen", "print"))),
         "quillfern_argument_error", "`picture`"),
    list(quote(kvr_draw(folder, size = NA_character_)),
         "quillfern_argument_error", "`size` must be one of \"fit\", \"script\"")
  )
  for (case in calls) {
    info <- deparse(case[[1]])
    condition <- tryCatch(eval(case[[1]]), error = identity)
    expect_quillfern_condition(condition, case[[2]], info = info)
    expect_match(conditionMessage(condition), case[[3]], fixed = TRUE,
                 info = info)
  }
})

test_that("an output that is a case file of the run is refused before anything is written", {
  folder <- case_folder("ordinary")
  case_file <- file.path(folder, "Half siblings.kvr")
  before <- readBin(case_file, "raw", file.size(case_file))
  for (call in list(quote(kvr_draw(folder, report = case_file)),
                    quote(kvr_check(folder, report = case_file)),
                    quote(kvr_script(folder, file = case_file)))) {
    info <- deparse(call)
    condition <- tryCatch(eval(call), error = identity)
    expect_quillfern_condition(condition, "quillfern_argument_error",
                               info = info)
    expect_match(conditionMessage(condition),
                 "is the case file \"Half siblings.kvr\" of this run; nothing was written",
                 fixed = TRUE, info = info)
    expect_identical(readBin(case_file, "raw", file.size(case_file)), before,
                     info = info)
  }
})

test_that("an unreadable subfolder is a classed warning; its files are left out", {
  skip_on_os("windows")
  folder <- case_folder("nested")
  locked <- file.path(folder, "Archive")
  Sys.chmod(locked, "000")
  on.exit(Sys.chmod(locked, "755"))
  if (length(list.files(locked)) > 0) skip("run as root: every folder reads")
  warned <- NULL
  cases <- withCallingHandlers(
    kvr_cases(folder, recursive = TRUE),
    warning = function(w) {
      warned <<- w
      invokeRestart("muffleWarning")
    })
  expect_quillfern_condition(warned, "quillfern_folder_warning",
                             kind = "warning")
  expect_equal(cases$file, "Top case.kvr")
})

test_that("a known encoding reads Windows-1252 text as named", {
  folder <- case_folder("names")
  automatic <- kvr_cases(folder, recursive = TRUE)
  named <- kvr_cases(folder, recursive = TRUE, encoding = "windows-1252")
  expect_equal(named, automatic)
})

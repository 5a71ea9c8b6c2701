test_that("kvr_draw draws every picture and returns the table", {
  # A console wide enough for every name, whatever the time left says.
  old <- options(width = 200L)
  on.exit(options(old))
  folder <- case_folder("examples")
  output <- capture.output(
    cases <- with_stand_in(kvr_draw(folder, recursive = TRUE,
                                    progress = TRUE)))

  expect_named(cases, c("file", "kind", "status", "reason", "line",
                        "pedigrees", "pictures", "drawn", "refused",
                        "refusal_reason", "unchanged"))
  expect_equal(cases$drawn, c(2L, 0L, 2L, 2L, 2L))
  expect_equal(cases$refused, integer(5))
  expect_equal(cases$refusal_reason, rep(NA_character_, 5))
  expect_equal(cases$unchanged, integer(5))
  expect_true(all(file.exists(unlist(cases$pictures))))
  expect_setequal(relative_pictures(cases, folder),
                  expected_pictures("examples"))
  expect_equal(format(summary(cases)),
               "4 of 5 files converted; 8 of 8 pictures drawn")
  expect_output(print(cases), "4 of 5 files converted; 8 of 8 pictures drawn",
                fixed = TRUE)

  # The progress bar counts up to the last picture, then ends its line. It
  # names pictures of the run, whole; which ones it shows, and whether a
  # time left comes first, depends on how fast the machine is.
  text <- paste(output, collapse = "\n")
  expect_match(text, "8/8 [", fixed = TRUE)
  # The first line, before R starts, has a count and no name yet.
  shown <- sub("^[0-9]+/8 \\[[= ]+\\]( ([a-z0-9 ]+ left: )?)?", "",
               trimws(strsplit(text, "[\r\n]")[[1]]))
  shown <- shown[nzchar(shown)]
  names <- sub("[.]png$", "", basename(expected_pictures("examples")))
  expect_gt(length(shown), 0L)
  expect_true(all(shown %in% names), info = paste(shown, collapse = " | "))

  report <- attr(cases, "report")
  expect_true(file.exists(report))
  html <- paste(readLines(report, encoding = "UTF-8"), collapse = "\n")
  expect_match(html, "Holt.png", fixed = TRUE)
  expect_true(file.exists(attr(cases, "script")))
})

test_that("the progress bar says the time left once known, within the console", {
  old <- options(width = 81L)
  on.exit(options(old))
  bar <- progress_bar()
  long <- paste0("Holt 2024 - H1- ", strrep("Ingrid Marie ", 8), "is the mother.png")
  text <- paste(capture.output({
    bar$show(3L, 10L, "Holt 2024 - H1- Far.png", "")
    bar$show(4L, 10L, "Holt 2024 - H2- Far.png", "about 2 min left")
    bar$show(5L, 10L, long, "a few seconds left")
    bar$finish()
  }), collapse = "\n")
  lines <- strsplit(text, "\r", fixed = TRUE)[[1]][-1]

  expect_match(lines[1], "^3/10 \\[=+ +\\] Holt 2024 - H1- Far +$")
  expect_match(lines[2], "] about 2 min left: Holt 2024 - H2- Far", fixed = TRUE)
  expect_match(lines[3], "] a few seconds left: Holt 2024 - H1- Ingrid.*[.][.][.]")
  expect_equal(nchar(sub("\n$", "", lines)), rep(80L, 3))
})

# Runs "code" with "lines" as the user's R profile, which every R process
# that draws reads at its start.
with_r_profile <- function(lines, code) {
  profile <- tempfile("Rprofile-")
  writeLines(lines, profile)
  old <- Sys.getenv("R_PROFILE_USER", unset = NA)
  Sys.setenv(R_PROFILE_USER = profile)
  on.exit(if (is.na(old)) Sys.unsetenv("R_PROFILE_USER")
          else Sys.setenv(R_PROFILE_USER = old))
  force(code)
}

test_that("jobs bounds the R processes that draw", {
  # Each R process that loads the package leaves its process id.
  pids <- tempfile("pids-")
  dir.create(pids)
  profile <- sprintf(paste0(
    "local({ where <- %s; setHook(packageEvent('Kestrova', 'onLoad'), ",
    "function(...) file.create(file.path(where, Sys.getpid()))) })"),
    deparse(pids))
  folder <- case_folder("examples")
  # Four cases of two pictures: one process starts, and another only when
  # the cases left are worth its start, which so few seldom are.
  for (jobs in c(1L, 3L)) {
    unlink(file.path(pids, list.files(pids)))
    cases <- with_r_profile(profile, with_stand_in(
      kvr_draw(folder, recursive = TRUE, jobs = jobs, redraw = TRUE,
               report = FALSE)))
    expect_equal(sum(cases$drawn), 8L)
    processes <- length(list.files(pids))
    expect_gte(processes, 1L)
    expect_lte(processes, jobs)
  }
})

test_that("the progress bar shows the time left the drawing estimates", {
  # Every picture takes a while, so that the pace is known well before the
  # end however fast the machine: the first pictures of an R pay for what
  # it loads and are not counted. Once the last is done nothing is left.
  old <- options(width = 200L)
  on.exit(options(old))
  folder <- tempfile("copies-")
  dir.create(folder)
  for (copy in c("a", "b", "c")) {
    examples <- kvr_example(file.path(folder, copy))
    expect_true(dir.exists(examples))
  }
  output <- capture.output(cases <- with_r_profile(
    "setHook('before.plot.new', function() Sys.sleep(0.2))",
    with_stand_in(kvr_draw(folder, recursive = TRUE, jobs = 1L,
                           report = FALSE, progress = TRUE))))
  expect_equal(sum(cases$drawn), 24L)
  lines <- strsplit(paste(output, collapse = "\n"), "\r", fixed = TRUE)[[1]]
  expect_true(any(grepl("^[0-9]+/24 \\[=*[ =]*\\] .*left", lines)))
  expect_match(lines[length(lines)], "^24/24 \\[=+\\] [^ ]")
  expect_no_match(lines[length(lines)], "left")
})

test_that("refused pedigrees are drawn the keep-going way and counted", {
  folder <- case_folder("refusals")
  cases <- with_stand_in(kvr_draw(folder, report = FALSE))

  expect_null(attr(cases, "report"))
  expect_equal(sum(cases$drawn), length(expected_pictures("refusals")))
  refused <- expected_pictures("refusals", refused = TRUE)
  expect_equal(sum(cases$refused), length(refused))
  duo <- cases[cases$file == "Duo.kvr", ]
  expect_equal(duo$refused, 1L)
  expect_match(duo$refusal_reason, "without any relations", fixed = TRUE)
  expect_equal(cases$refusal_reason[cases$refused == 0],
               rep(NA_character_, sum(cases$refused == 0)))
  expect_match(format(summary(cases)),
               sprintf("; 7 of 7 pictures drawn (%d refused by the Kestrova",
                       length(refused)), fixed = TRUE)
  pictures <- attr(cases, "pictures")
  expect_equal(nrow(pictures), 7L)
  expect_equal(sum(!is.na(pictures$refusal)), length(refused))
  duo <- pictures[pictures$file == "Duo.kvr", ]
  expect_equal(duo$pedigree, c("H1- AF is the father", "H2- Unrelated"))
  expect_equal(duo$refusal[1], NA_character_)
  expect_match(duo$refusal[2], "without any relations", fixed = TRUE)
})

test_that("the pictures table gives each picture's persons drawn apart and added", {
  folder <- case_folder("dvi-apart")
  cases <- with_stand_in(kvr_draw(folder, report = FALSE))
  pictures <- attr(cases, "pictures")

  expect_named(pictures, c("file", "pedigree", "picture", "status",
                           "refusal", "drawn_apart", "left_out",
                           "placeholders", "missing_person_note", "width",
                           "height", "cut_labels",
                           "overlapping_labels", "illegible", "vector"))
  families <- c("Hansen", "Moe", "Lund", "Crowd")
  expect_equal(pictures$file, rep("Site C.kvr", 4))
  expect_equal(pictures$pedigree, families)
  expect_equal(pictures$picture, unlist(cases$pictures))
  expect_equal(pictures$status, rep("drawn", 4))
  expect_equal(pictures$refusal, rep(NA_character_, 4))
  expect_equal(pictures$drawn_apart,
               list(character(), "Other", character(), character()))
  expect_equal(pictures$left_out,
               list(character(), character(), character(),
                    paste("Person", LETTERS[3:14])))
  expect_equal(pictures$missing_person_note,
               c(NA, NA, rep(paste("the family's second pedigree names no",
                                   "missing person"), 2)))
  expect_equal(pictures$placeholders,
               list("added 1 (placeholder mother of Per)", character(),
                    "added 1 (placeholder mother of Per)",
                    "added 1 (placeholder mother of B)"))
  # The per-file counts stay.
  expect_equal(cases$drawn, 4L)

  # Drawn again with nothing changed, each picture keeps its account.
  again <- attr(with_stand_in(kvr_draw(folder, report = FALSE)), "pictures")
  expect_equal(again$status, rep("unchanged", 4))
  expect_equal(again[, -4], pictures[, -4])
})

test_that("a folder named outside ASCII is drawn under its own names", {
  folder <- case_folder("names")
  report <- file.path(tempfile("report-"), "Rapport \u00d8.html")
  dir.create(dirname(report))
  cases <- with_stand_in(kvr_draw(folder, recursive = TRUE, report = report))

  expect_equal(attr(cases, "report"), report)
  expect_true(file.exists(report))
  expect_equal(sum(cases$drawn), 5L)
  pictures <- file.path(folder, expected_pictures("names"))
  expect_true(all(file.exists(pictures)), info = paste(pictures, collapse = ", "))
})

test_that("jobs draws on several R processes and changes nothing else", {
  folder <- case_folder("ordinary")
  one <- with_stand_in(kvr_draw(folder, jobs = 1, report = FALSE))
  four <- with_stand_in(kvr_draw(folder, jobs = 4L, redraw = TRUE,
                                 report = FALSE))
  # The provenance differs by its times and call, and by nothing else.
  expect_equal(four, one,
               ignore_attr = c("script", "provenance", "outcome_json"))
  same <- c("quillfern_version", "r_version", "package", "package_version",
            "case_files")
  expect_equal(attr(four, "provenance")[same], attr(one, "provenance")[same])
  expect_equal(sum(one$drawn), length(expected_pictures("ordinary")))
})

test_that("current pictures are left alone until redraw or a change", {
  folder <- case_folder("ordinary")
  first <- with_stand_in(kvr_draw(folder, report = FALSE))
  pictures <- unlist(first$pictures)
  expect_equal(first$unchanged, integer(nrow(first)))
  drawn_at <- file.mtime(pictures)

  again <- with_stand_in(kvr_draw(folder, report = FALSE))
  expect_equal(again$drawn, first$drawn)
  expect_equal(again$unchanged, first$drawn)
  # Compared exactly: expect_equal's tolerance would hide seconds.
  expect_true(all(file.mtime(pictures) == drawn_at))
  expect_match(format(summary(again)),
               sprintf("%d of %d pictures drawn (%d unchanged)",
                       length(pictures), length(pictures), length(pictures)),
               fixed = TRUE)

  # A missing picture has its case drawn again, and only that case.
  lost <- first$pictures[[which(lengths(first$pictures) > 0)[1]]][1]
  unlink(lost)
  mended <- with_stand_in(kvr_draw(folder, report = FALSE))
  row <- vapply(first$pictures, function(p) lost %in% p, logical(1))
  expect_true(file.exists(lost))
  expect_equal(mended$unchanged[row], 0L)
  expect_equal(mended$unchanged[!row], first$drawn[!row])

  redrawn <- with_stand_in(kvr_draw(folder, redraw = TRUE, report = FALSE))
  expect_equal(redrawn$drawn, first$drawn)
  expect_equal(redrawn$unchanged, integer(nrow(first)))
})

test_that("a missing Kestrova package is a classed error", {
  folder <- case_folder("ordinary")
  old <- .libPaths()
  on.exit(.libPaths(old))
  # Every library of the session but those that hold a Kestrova package.
  .libPaths(old[!dir.exists(file.path(old, "Kestrova"))])
  if (nzchar(system.file(package = "Kestrova"))) {
    skip("a Kestrova package is in R's own library")
  }
  condition <- tryCatch(kvr_draw(folder, report = FALSE), error = identity)
  expect_quillfern_condition(condition, "quillfern_package_missing_error")
})

test_that("kvr_draw fits pictures to their labels and draws the chosen quality", {
  folder <- case_folder("cramped")
  picture <- function(cases) attr(cases, "pictures")[1, ]

  cramped <- picture(with_stand_in(kvr_draw(folder, size = "script",
                                            report = FALSE,
                                            progress = FALSE)))
  expect_equal(c(cramped$width, cramped$height), c(500L, 450L))
  # Too narrow for the names side by side, but none is cut by the edge.
  expect_equal(cramped$cut_labels, 0L)
  expect_gt(cramped$overlapping_labels, 0L)
  expect_true("LAB-2026-0005 [half-sister of the missing]" %in%
                cramped$illegible[[1]])
  expect_true(is.na(cramped$vector))

  fitted <- picture(with_stand_in(kvr_draw(folder, picture = "svg",
                                           report = FALSE,
                                           progress = FALSE)))
  expect_equal(fitted$status, "drawn")
  expect_gt(fitted$width, 500L)
  expect_equal(c(fitted$cut_labels, fitted$overlapping_labels), c(0L, 0L))
  expect_equal(fitted$illegible[[1]], character())
  expect_true(file.exists(fitted$vector))
  expect_equal(sub("[.]svg$", ".png", fitted$vector), fitted$picture)
})

# An interrupt while R draws must end every R process that the run started,
# and what they started, before it reaches the session.

slow_package <- function() {
  source <- file.path(tempfile("slow-"), "Kestrova")
  dir.create(file.path(source, "R"), recursive = TRUE)
  writeLines(c("Package: Kestrova", "Version: 0.0.1",
               "Title: Draws Slowly", "Description: Never finishes a picture.",
               "License: Unlimited", "Authors@R: person(\"A\", \"B\", role = c(\"aut\", \"cre\"), email = \"a@example.invalid\")"),
             file.path(source, "DESCRIPTION"))
  writeLines(c("export(KestrovaPedigree)",
               "S3method(plot, KestrovaPedigree)"),
             file.path(source, "NAMESPACE"))
  writeLines(c(
    "KestrovaPedigree <- function(...) structure(list(), class = 'KestrovaPedigree')",
    "plot.KestrovaPedigree <- function(x, ...) {",
    "  where <- Sys.getenv('SLOW_PIDS')",
    "  system(sprintf('sleep 300 & echo $! > \"%s\"', file.path(where, 'child.pid')))",
    "  writeLines(as.character(Sys.getpid()), file.path(where, 'r.tmp'))",
    "  file.rename(file.path(where, 'r.tmp'), file.path(where, 'r.pid'))",
    "  Sys.sleep(300)",
    "}"), file.path(source, "R", "slow.R"))
  library <- tempfile("slow-library-")
  dir.create(library)
  status <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "INSTALL", "--no-docs", "--no-test-load",
                      paste0("--library=", shQuote(library)), shQuote(source)),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("the slow package did not install")
  library
}

wait_for <- function(condition, seconds = 60) {
  deadline <- Sys.time() + seconds
  while (!condition()) {
    if (Sys.time() > deadline) return(FALSE)
    Sys.sleep(0.05)
  }
  TRUE
}

gone <- function(pid) {
  handle <- tryCatch(ps::ps_handle(pid), error = function(e) NULL)
  is.null(handle) || !ps::ps_is_running(handle) ||
    identical(ps::ps_status(handle), "zombie")
}

test_that("an interrupt ends R and everything it started", {
  skip_on_os("windows")
  skip_if_not_installed("processx")
  skip_if_not_installed("ps")
  pids <- tempfile("pids-")
  dir.create(pids)
  folder <- case_folder("ordinary")
  code <- sprintf(paste0(
    ".libPaths(c(%s, .libPaths())); library(quillfern); ",
    "r <- tryCatch(kvr_draw(%s, progress = TRUE), ",
    "interrupt = function(e) 'interrupted'); cat('\\nresult:', r, '\\n')"),
    deparse(slow_package()), deparse(folder))
  session <- processx::process$new(
    file.path(R.home("bin"), "Rscript"), c("-e", code),
    env = c("current", SLOW_PIDS = pids, R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)),
    stdout = "|", stderr = "2>&1")
  on.exit(session$kill_tree())

  expect_true(wait_for(function() file.exists(file.path(pids, "r.pid"))))
  r_pid <- as.integer(readLines(file.path(pids, "r.pid")))
  expect_true(wait_for(function() length(readLines(file.path(pids, "child.pid"),
                                                   warn = FALSE)) == 1))
  child_pid <- as.integer(readLines(file.path(pids, "child.pid")))
  expect_false(gone(r_pid))

  session$interrupt()
  session$wait(60000)
  expect_false(session$is_alive())
  expect_match(session$read_all_output(), "result: interrupted", fixed = TRUE)
  expect_true(wait_for(function() gone(r_pid)), info = "R")
  expect_true(wait_for(function() gone(child_pid)), info = "what R started")
})

test_that("an interrupt while R hangs as it starts ends the run at once and starts no R", {
  skip_on_os("windows")
  skip_if_not_installed("processx")
  skip_if_not_installed("ps")
  pids <- tempfile("pids-")
  dir.create(pids)
  starts <- file.path(pids, "starts")
  # The user's profile: every R the run starts notes itself, and the one
  # asked where its packages are hangs.
  profile <- file.path(pids, "profile.R")
  writeLines(c(
    "if (!('session' %in% commandArgs(TRUE))) {",
    sprintf("  cat(Sys.getpid(), '\\n', file = %s, append = TRUE)",
            deparse(starts)),
    "  if (any(grepl('quillfern-library', commandArgs()))) Sys.sleep(300)",
    "}"), profile)
  folder <- case_folder("ordinary")
  code <- sprintf(paste0(
    "library(quillfern); ",
    "r <- tryCatch(kvr_draw(%s), ",
    "interrupt = function(e) 'interrupted'); cat('\\nresult:', r, '\\n')"),
    deparse(folder))
  session <- processx::process$new(
    file.path(R.home("bin"), "Rscript"), c("-e", code, "--args", "session"),
    env = c("current", R_PROFILE_USER = profile,
            XDG_CACHE_HOME = file.path(pids, "cache"),
            R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)),
    stdout = "|", stderr = "2>&1")
  on.exit(session$kill_tree())

  expect_true(wait_for(function() file.exists(starts)))
  session$interrupt()
  session$wait(30000)
  expect_false(session$is_alive())
  expect_match(session$read_all_output(), "result: interrupted", fixed = TRUE)
  started <- as.integer(readLines(starts))
  expect_length(started, 1L)
  expect_true(wait_for(function() gone(started[1])), info = "R")
})

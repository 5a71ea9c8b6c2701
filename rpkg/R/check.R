kvr_check <- function(folder, recursive = FALSE, report = TRUE,
                      encoding = NULL, jobs = NULL,
                      picture = c("screen", "print", "svg"),
                      size = c("fit", "script")) {
  call <- sys.call()
  picture <- check_choice(picture, "picture", call)
  size <- check_choice(size, "size", call)
  path <- check_folder(folder, call)
  recursive <- check_flag(recursive, "recursive", call)
  jobs <- check_jobs(jobs, call)
  encoding <- check_encoding(encoding, call)
  if (!(isTRUE(report) || isFALSE(report) ||
        (is.character(report) && length(report) == 1L && !is.na(report) &&
         nzchar(report)))) {
    quillfern_abort("quillfern_argument_error",
                    "`report` must be TRUE, FALSE or the path of an HTML file.",
                    call = call)
  }
  run_folder <- tempfile("quillfern-")
  dir.create(run_folder)
  script <- file.path(run_folder, "Rcommands.R")
  report_path <- if (isTRUE(report)) file.path(run_folder, "Rcommands.html")
    else if (isFALSE(report)) "" else path.expand(report)

  # The package that would draw is the one this session's R finds, as
  # kvr_draw() would draw with it.
  rscript <- file.path(R.home("bin"),
                       if (.Platform$OS.type == "windows") "Rscript.exe"
                       else "Rscript")
  libraries <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  on.exit(if (is.na(libraries)) Sys.unsetenv("R_LIBS")
          else Sys.setenv(R_LIBS = libraries), add = TRUE)

  command <- paste(deparse(call, width.cutoff = 500L), collapse = " ")
  result <- qf_check(path, recursive, encoding, jobs, enc2utf8(script),
                     enc2utf8(report_path), enc2utf8(rscript),
                     enc2utf8(command), picture, size)
  check_batch(result, folder, call, path, recursive)
  if (!result$package_found) {
    quillfern_warn("quillfern_package_missing_warning", result$check_message,
                   call = call)
  }
  columns <- result$check
  table <- data.frame(
    file = columns$file, picture = columns$picture, path = columns$path,
    state = factor(columns$state, levels = check_states),
    reason = columns$reason, stringsAsFactors = FALSE
  )
  class(table) <- c("quillfern_check", "data.frame")
  attr(table, "summary") <- result$summary
  attr(table, "all_current") <- result$all_current
  attr(table, "folder") <- folder
  attr(table, "outcome_json") <- result$json
  if (nzchar(report_path)) {
    if (is.null(result$report_error)) {
      attr(table, "report") <- report_path
    } else {
      quillfern_warn("quillfern_report_warning", result$report_error,
                     call = call)
    }
  }
  message(result$summary)
  table
}

# A picture's states, in the order the summary counts them.
check_states <- c("current", "stale", "missing", "incomplete", "unstamped",
                  "left over")

print.quillfern_check <- function(x, ..., n = 10) {
  n <- check_count(n, sys.call())
  cat(attr(x, "summary"), "\n", sep = "")
  shown <- x
  class(shown) <- "data.frame"
  for (name in c("summary", "all_current", "folder", "outcome_json",
                 "report")) {
    attr(shown, name) <- NULL
  }
  rows <- nrow(shown)
  if (rows > 0) print(utils::head(shown, min(n, rows)), ...)
  more_line(min(n, rows), rows, "picture", "pictures")
  invisible(x)
}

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
  outputs <- run_outputs(report, path, recursive, call)
  script <- outputs$script
  report_path <- outputs$report
  # The package that would draw is the one this session's R finds, as
  # kvr_draw() would draw with it.
  rscript <- session_rscript()
  restore_libraries <- use_session_libraries()
  on.exit(restore_libraries(), add = TRUE)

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

kvr_draw <- function(folder, recursive = FALSE, jobs = NULL, redraw = FALSE,
                     report = TRUE, encoding = NULL,
                     progress = interactive(),
                     picture = c("screen", "print", "svg"),
                     size = c("fit", "script")) {
  call <- sys.call()
  picture <- check_choice(picture, "picture", call)
  size <- check_choice(size, "size", call)
  path <- check_folder(folder, call)
  recursive <- check_flag(recursive, "recursive", call)
  jobs <- check_jobs(jobs, call)
  redraw <- check_flag(redraw, "redraw", call)
  encoding <- check_encoding(encoding, call)
  progress <- check_flag(progress, "progress", call)
  outputs <- run_outputs(report, path, recursive, call)
  script <- outputs$script
  report_path <- outputs$report
  # R draws in processes of its own, with this session's R and the
  # packages this session can load.
  rscript <- session_rscript()
  restore_libraries <- use_session_libraries()
  on.exit(restore_libraries(), add = TRUE)

  bar <- if (progress) progress_bar() else NULL
  if (!is.null(bar)) on.exit(bar$finish(), add = TRUE)
  command <- paste(deparse(call, width.cutoff = 500L), collapse = " ")
  result <- qf_draw(path, recursive, encoding, jobs, redraw,
                    enc2utf8(script), enc2utf8(report_path),
                    enc2utf8(rscript), if (is.null(bar)) NULL else bar$show,
                    enc2utf8(command), picture, size)
  check_batch(result, folder, call, path, recursive)
  if (!is.null(bar)) bar$finish()

  switch(result$draw_status,
    r_missing = quillfern_abort("quillfern_r_missing_error",
                                result$draw_message, call = call),
    package_missing = quillfern_abort("quillfern_package_missing_error",
                                      result$draw_message, call = call),
    r_failed = quillfern_warn("quillfern_drawing_warning",
                              result$draw_message, call = call)
  )
  cases <- cases_table(result$cases, folder)
  attr(cases, "pictures") <- pictures_table(result$pictures)
  attr(cases, "script") <- script
  # Where the pictures came from, and the whole outcome as the command
  # line's --json writes it.
  provenance <- result$provenance
  provenance$case_files <- data.frame(
    file = provenance$case_file, size = provenance$case_size,
    sha256 = provenance$case_sha256, stringsAsFactors = FALSE)
  provenance$case_file <- provenance$case_size <- provenance$case_sha256 <- NULL
  attr(cases, "provenance") <- provenance
  attr(cases, "outcome_json") <- result$json
  if (nzchar(report_path)) {
    if (is.null(result$report_error)) {
      attr(cases, "report") <- report_path
    } else {
      quillfern_warn("quillfern_report_warning", result$report_error,
                     call = call)
    }
  }
  cases
}

# One row per picture: the case file, the pedigree (or family), the
# picture's path, its status, the package's refusal (NA when none), and as
# list columns the persons drawn apart beside the family and those left out
# of the picture (neither a parent nor a child in the pedigree), and the
# placeholder parents the package added, and for a DVI family whose second
# pedigree names no missing person, the note that says so; then the picture's size in pixels
# at 72 dpi, the labels the legibility check found cut by the edge or
# overlapping (NA when it was not checked) and those labels, and the path
# of its vector version (NA when none was drawn).
pictures_table <- function(columns) {
  table <- data.frame(
    file = columns$file, pedigree = columns$pedigree,
    picture = columns$picture, status = columns$status,
    refusal = columns$refusal, stringsAsFactors = FALSE
  )
  table$drawn_apart <- columns$drawn_apart
  table$left_out <- columns$left_out
  table$placeholders <- columns$placeholders
  table$missing_person_note <- columns$missing_person_note
  table$width <- columns$width
  table$height <- columns$height
  table$cut_labels <- columns$cut_labels
  table$overlapping_labels <- columns$overlapping_labels
  table$illegible <- columns$illegible
  table$vector <- columns$vector
  table
}

# A progress bar on the console, rewritten in place: the count, a bar, the
# time left once known ("about 2 min left", or "") and the name of the
# picture being drawn.
progress_bar <- function() {
  shown <- FALSE
  list(
    show = function(done, expected, current, left = "") {
      width <- max(getOption("width", 80L) - 1L, 30L)
      count <- sprintf("%d/%d ", done, expected)
      cells <- max(10L, min(30L, width %/% 3L))
      full <- if (expected > 0) round(cells * done / expected) else cells
      bar <- paste0("[", strrep("=", full), strrep(" ", cells - full), "] ")
      name <- sub("[.]png$", "", current)
      if (nzchar(left)) bar <- paste0(bar, left, ": ")
      room <- width - nchar(count) - nchar(bar)
      if (nchar(name, type = "width") > room) {
        name <- paste0(substr(name, 1L, max(room - 3L, 0L)), "...")
      }
      line <- paste0(count, bar, name)
      pad <- strrep(" ", max(width - nchar(line, type = "width"), 0L))
      cat("\r", line, pad, sep = "")
      utils::flush.console()
      shown <<- TRUE
    },
    finish = function() {
      if (shown) cat("\n")
      shown <<- FALSE
    }
  )
}

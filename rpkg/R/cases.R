# The cases table: one row per listed file, with the package's class.
cases_table <- function(columns, folder) {
  table <- data.frame(
    file = columns$file, kind = columns$kind, status = columns$status,
    reason = columns$reason, line = columns$line,
    pedigrees = columns$pedigrees, stringsAsFactors = FALSE
  )
  table$pictures <- columns$pictures
  for (extra in c("drawn", "refused", "refusal_reason", "unchanged")) {
    if (!is.null(columns[[extra]])) table[[extra]] <- columns[[extra]]
  }
  attr(table, "folder") <- folder
  class(table) <- c("quillfern_cases", "data.frame")
  table
}

kvr_cases <- function(folder, recursive = FALSE, encoding = NULL) {
  call <- sys.call()
  path <- check_folder(folder, call)
  recursive <- check_flag(recursive, "recursive", call)
  encoding <- check_encoding(encoding, call)
  result <- qf_cases(path, recursive, encoding, 0L)
  check_batch(result, folder, call, path, recursive)
  cases_table(result$cases, folder)
}

kvr_script <- function(folder, file = NULL, recursive = FALSE,
                       keep_going = FALSE, encoding = NULL) {
  call <- sys.call()
  path <- check_folder(folder, call)
  recursive <- check_flag(recursive, "recursive", call)
  keep_going <- check_flag(keep_going, "keep_going", call)
  encoding <- check_encoding(encoding, call)
  if (!is.null(file) && (!is.character(file) || length(file) != 1L ||
                         is.na(file) || !nzchar(file))) {
    quillfern_abort("quillfern_argument_error",
                    "`file` must be NULL or one file path, as a string.",
                    call = call)
  }
  target <- if (is.null(file)) "" else enc2utf8(path.expand(file))
  if (nzchar(target)) check_outputs(path, recursive, c("`file`" = target), call)
  result <- qf_script(path, target, recursive, keep_going, encoding, 0L)
  check_batch(result, folder, call, path, recursive)
  cases <- cases_table(result$cases, folder)
  if (is.null(file)) {
    script <- result$script
    attr(script, "cases") <- cases
    # Printed as a few lines and their count (print.R).
    class(script) <- "quillfern_script"
    return(script)
  }
  invisible(cases)
}

kvr_example <- function(destination = tempfile("quillfern-cases-")) {
  if (!is.character(destination) || length(destination) != 1L ||
      is.na(destination) || !nzchar(destination)) {
    quillfern_abort("quillfern_argument_error",
                    "`destination` must be one folder path, as a string.",
                    call = sys.call())
  }
  dir.create(destination, showWarnings = FALSE, recursive = TRUE)
  archive <- system.file("extdata", "cases.tar.gz", package = "quillfern",
                         mustWork = TRUE)
  utils::untar(archive, exdir = destination)
  file.path(destination, "cases")
}

# Whether "x" still has the columns that the one-line summary counts; a
# selection of other columns is summarised as any data frame is.
summarisable <- function(x) all(c("status", "pictures") %in% names(x))

summary.quillfern_cases <- function(object, ...) {
  if (!summarisable(object)) return(NextMethod())
  converted <- object$status == "converted"
  pictures <- lengths(object$pictures)
  counts <- list(files = nrow(object), converted = sum(converted),
                 rejected = sum(!converted), pictures = sum(pictures))
  for (column in c("drawn", "refused", "unchanged")) {
    if (!is.null(object[[column]])) counts[[column]] <- sum(object[[column]])
  }
  structure(counts, class = "summary.quillfern_cases")
}

format.summary.quillfern_cases <- function(x, ...) {
  text <- sprintf("%d of %d files converted", x$converted, x$files)
  if (is.null(x$drawn)) {
    return(sprintf("%s; %d %s to draw", text, x$pictures,
                   if (x$pictures == 1) "picture" else "pictures"))
  }
  text <- sprintf("%s; %d of %d %s drawn", text, x$drawn, x$pictures,
                  if (x$pictures == 1) "picture" else "pictures")
  if (x$unchanged > 0) {
    text <- sprintf("%s (%d unchanged)", text, x$unchanged)
  }
  if (x$refused > 0) {
    text <- sprintf("%s (%d refused by the Kestrova package, drawn as far as it could be)",
                    text, x$refused)
  }
  text
}

print.summary.quillfern_cases <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

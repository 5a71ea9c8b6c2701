# Printing in the console: a few rows or lines and how many more there
# are, as long tables print in well-kept packages, instead of a folder's
# every file or a script's every line.

# A count of rows or lines to show: one non-negative number (Inf for all).
check_count <- function(n, call) {
  if (!is.numeric(n) || length(n) != 1L || is.na(n) || n < 0) {
    quillfern_abort("quillfern_argument_error",
                    "`n` must be one number of rows or lines, 0 or more (Inf for all).",
                    call = call)
  }
  n
}

# "... 25 more files", or nothing when all were shown.
more_line <- function(shown, total, one, many) {
  left <- total - shown
  if (left <= 0) return(invisible())
  cat(sprintf("... %d more %s\n", left, if (left == 1) one else many))
}

print.quillfern_cases <- function(x, ..., n = 10) {
  n <- check_count(n, sys.call())
  if (summarisable(x)) print(summary(x))
  shown <- x
  class(shown) <- "data.frame"
  attr(shown, "folder") <- NULL
  # A list of paths per file would crowd the console; the count tells.
  if (is.list(x$pictures)) shown$pictures <- lengths(x$pictures)
  rows <- nrow(shown)
  print(utils::head(shown, min(n, rows)), ...)
  more_line(min(n, rows), rows, "file", "files")
  invisible(x)
}

# The lines of a script as kvr_script() returns it (line ends "\r\n").
script_lines <- function(x) {
  text <- as.vector(x)
  if (!nzchar(text)) return(character())
  strsplit(text, "\r?\n")[[1]]
}

print.quillfern_script <- function(x, ..., n = 8) {
  n <- check_count(n, sys.call())
  lines <- script_lines(x)
  header <- sprintf("R command script, %d %s", length(lines),
                    if (length(lines) == 1) "line" else "lines")
  cases <- attr(x, "cases")
  if (inherits(cases, "quillfern_cases") && summarisable(cases)) {
    header <- sprintf("%s: %s", header, format(summary(cases)))
  }
  cat(header, "\n", sep = "")
  shown <- min(n, length(lines))
  if (shown > 0) cat(lines[seq_len(shown)], sep = "\n")
  more_line(shown, length(lines), "line", "lines")
  invisible(x)
}

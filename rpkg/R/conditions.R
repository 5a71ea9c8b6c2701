# Every failure of the package is a condition with classes, most specific
# first: c("quillfern_folder_error", "quillfern_error", "error",
# "condition"), so that callers can catch one kind or all of them.

quillfern_abort <- function(class, message, ..., call = sys.call(-1)) {
  stop(structure(
    class = c(class, "quillfern_error", "error", "condition"),
    list(message = message, call = call, ...)
  ))
}

quillfern_warn <- function(class, message, ..., call = sys.call(-1)) {
  warning(structure(
    class = c(class, "quillfern_warning", "warning", "condition"),
    list(message = message, call = call, ...)
  ))
}

# Argument checks, shared by the three functions.

check_folder <- function(folder, call) {
  if (!is.character(folder) || length(folder) != 1L || is.na(folder) ||
      !nzchar(folder)) {
    quillfern_abort("quillfern_folder_error",
                    "`folder` must be one folder path, as a string.",
                    folder = folder, call = call)
  }
  path <- path.expand(folder)
  if (!dir.exists(path)) {
    what <- if (file.exists(path)) "is a file, not a folder" else
      "does not exist"
    quillfern_abort("quillfern_folder_error",
                    sprintf("The folder \"%s\" %s.", folder, what),
                    folder = folder, call = call)
  }
  enc2utf8(path)
}

check_flag <- function(value, name, call) {
  if (!is.logical(value) || length(value) != 1L || is.na(value)) {
    quillfern_abort("quillfern_argument_error",
                    sprintf("`%s` must be TRUE or FALSE.", name),
                    call = call)
  }
  value
}

# One of the choices in the formal argument "name" of the caller; the
# first when left as it is.
check_choice <- function(value, name, call) {
  choices <- eval(formals(sys.function(sys.parent()))[[name]])
  if (identical(value, choices)) return(choices[1L])
  if (!is.character(value) || length(value) != 1L || is.na(value) ||
      !(value %in% choices)) {
    quillfern_abort("quillfern_argument_error",
                    sprintf("`%s` must be one of %s.", name,
                            paste0("\"", choices, "\"", collapse = ", ")),
                    call = call)
  }
  value
}

check_encoding <- function(encoding, call) {
  if (is.null(encoding)) return("")
  if (!is.character(encoding) || length(encoding) != 1L ||
      is.na(encoding) || !nzchar(encoding)) {
    quillfern_abort("quillfern_encoding_error",
                    "`encoding` must be NULL or the name of an encoding.",
                    encoding = encoding, call = call)
  }
  if (!qf_encoding_known(enc2utf8(encoding))) {
    quillfern_abort("quillfern_encoding_error",
                    sprintf(paste0("Unknown encoding \"%s\": name one that ",
                                   "the system knows, such as \"CP1250\" ",
                                   "or \"ISO-8859-2\"."), encoding),
                    encoding = encoding, call = call)
  }
  enc2utf8(encoding)
}

# NULL, or a whole number of threads from 1 to 1024; 0 stands for NULL
# (one per processor core) on the C++ side.
check_jobs <- function(jobs, call) {
  if (is.null(jobs)) return(0L)
  if (!is.numeric(jobs) || length(jobs) != 1L || is.na(jobs) ||
      jobs != round(jobs) || jobs < 1 || jobs > 1024) {
    quillfern_abort("quillfern_argument_error",
                    "`jobs` must be NULL or a whole number from 1 to 1024.",
                    call = call)
  }
  as.integer(jobs)
}

# The outcome of a batch run on the C++ side as a condition, when it failed.
check_batch <- function(result, folder, call, path = NULL,
                        recursive = TRUE) {
  if (identical(result$status, "folder")) {
    quillfern_abort("quillfern_folder_error", result$error, folder = folder,
                    call = call)
  }
  if (identical(result$status, "script")) {
    quillfern_abort("quillfern_script_error", result$error, call = call)
  }
  for (skipped in result$skipped) {
    quillfern_warn("quillfern_folder_warning",
                   sprintf(paste0("The folder \"%s\" could not be read; ",
                                  "its case files are left out."), skipped),
                   folder = skipped, call = call)
  }
  # A folder with no case files converts to a script that does nothing;
  # say so, and where the case files are when they are all in subfolders.
  if (length(result$cases$file) == 0L && !is.null(path)) {
    below <- if (recursive) 0L else qf_case_files_below(path)
    message <- sprintf("No case files in \"%s\"%s.", folder,
      if (recursive) " or its subfolders"
      else if (below > 0L) sprintf(paste0(
        "; its subfolders hold %d case file%s: use recursive = TRUE to ",
        "convert them"), below, if (below == 1L) "" else "s")
      else "")
    quillfern_warn("quillfern_empty_warning", message, folder = folder,
                   case_files_below = below, call = call)
  }
  invisible(result)
}

# Refuses, before anything is written, an output that is a case file of the
# run or the same file as another output; "outputs" is a named character
# vector of paths, named as the arguments that gave them.
check_outputs <- function(path, recursive, outputs, call) {
  clash <- qf_output_clash(path, recursive, names(outputs),
                           enc2utf8(unname(outputs)))
  if (nzchar(clash)) {
    quillfern_abort("quillfern_argument_error",
                    paste0(clash, "; nothing was written."), call = call)
  }
}

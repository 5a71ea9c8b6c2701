# What kvr_draw() and kvr_check() share around a run of the core.

# Where a run's script and report go: the script into a folder of its own
# in the session's temporary folder, the report there too unless `report`
# names its file (never a case file of the run) or is FALSE.
run_outputs <- function(report, path, recursive, call) {
  if (!(isTRUE(report) || isFALSE(report) ||
        (is.character(report) && length(report) == 1L && !is.na(report) &&
         nzchar(report)))) {
    quillfern_abort("quillfern_argument_error",
                    "`report` must be TRUE, FALSE or the path of an HTML file.",
                    call = call)
  }
  if (is.character(report)) {
    check_outputs(path, recursive, c("`report`" = path.expand(report)), call)
  }
  run_folder <- tempfile("quillfern-")
  dir.create(run_folder)
  list(script = file.path(run_folder, "Rcommands.R"),
       report = if (isTRUE(report)) file.path(run_folder, "Rcommands.html")
         else if (isFALSE(report)) "" else path.expand(report))
}

# This session's Rscript.
session_rscript <- function() {
  file.path(R.home("bin"),
            if (.Platform$OS.type == "windows") "Rscript.exe" else "Rscript")
}

# Sets R_LIBS to this session's library folders, so that the R processes of
# a run load what this session loads, and returns the function that puts
# the variable back as it was (for on.exit()).
use_session_libraries <- function() {
  libraries <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  function() {
    if (is.na(libraries)) Sys.unsetenv("R_LIBS")
    else Sys.setenv(R_LIBS = libraries)
  }
}

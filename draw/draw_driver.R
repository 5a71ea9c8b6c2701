# Runs a command script for a drawing run:
#
#   Rscript draw_driver.R KEEP-GOING-FILE SCRIPT
#
# The script's statements are evaluated one by one in the global
# environment, as source() would, after the keep-going definitions, so that
# a pedigree the package refuses is drawn as far as possible and a failing
# statement is reported without ending the run. Nothing is installed: a
# missing Kestrova package ends the run before the script starts.
#
# The standard output carries only lines for the calling program, each
# "@quillfern EVENT [FIELD...]", where a text field is "x" followed by the
# hexadecimal bytes of the text:
#   versions x<R> x<packages>
#                            first of all: R's version ("4.2.2") and, one
#                            "name version" line each, the Kestrova
#                            package's and those of the packages it needs
#                            (none when it does not load)
#   package-missing          the Kestrova package does not load (status 3)
#   start x<file> x<path>    png() opens a picture, named as the script names
#                            it; <path> is where it is written, made absolute
#   refused persons|reason x<reason>
#                            the package refused the current pedigree; it is
#                            drawn as its persons or as the reason in words
#   error x<message>         a statement failed
#   done 1|0                 dev.off() closed the picture; 1 if it is a
#                            regular file (the calling program checks that
#                            this run wrote it)
#   end                      the script's last statement has run
# Everything else R writes goes to the standard error.
local({
  arguments <- commandArgs(trailingOnly = TRUE)
  keepGoingFile <- arguments[1]
  script <- arguments[2]

  Hex <- function(text) {
    text <- if (length(text) == 0) "" else as.character(text)[1]
    if (is.na(text)) text <- "NA"
    paste0("x", paste(as.character(charToRaw(text)), collapse = ""))
  }
  Tell <- function(...) {
    sink()
    cat("@quillfern", ..., "\n")
    flush(stdout())
    sink(stderr())
  }
  sink(stderr())

  # What drew the pictures, for the run's report.
  PackageVersions <- function() {
    tryCatch({
      description <- utils::packageDescription("Kestrova")
      needs <- paste(c(description$Depends, description$Imports),
                     collapse = ",")
      needs <- trimws(gsub("\\([^)]*\\)", "", strsplit(needs, ",")[[1]]))
      packages <- c("Kestrova", setdiff(needs[nzchar(needs)], c("R", "NA")))
      versions <- vapply(packages, function(package) {
        tryCatch(as.character(utils::packageVersion(package)),
                 error = function(e) "")
      }, "")
      paste(packages[nzchar(versions)], versions[nzchar(versions)],
            collapse = "\n")
    }, error = function(e) "")
  }
  loads <- requireNamespace("Kestrova", quietly = TRUE)
  Tell("versions", Hex(paste(R.version$major, R.version$minor, sep = ".")),
       Hex(if (loads) PackageVersions() else ""))

  if (!loads) {
    Tell("package-missing")
    sink()
    quit(save = "no", status = 3)
  }
  # Attached before the keep-going definitions, so that they are not
  # reported as masking the package's function.
  suppressPackageStartupMessages(library("Kestrova", character.only = TRUE))
  statements <- tryCatch(parse(file = script, keep.source = FALSE),
                         error = function(e) e)
  if (inherits(statements, "error")) {
    message("Error: ", conditionMessage(statements))
    Tell("error", Hex(conditionMessage(statements)))
    sink()
    quit(save = "no", status = 4)
  }

  # The script's header would install the package were it missing; it is
  # not, but nothing is ever installed from here.
  assign("install.packages", envir = globalenv(), function(...) {
    stop("a drawing run installs no packages")
  })
  sys.source(keepGoingFile, envir = globalenv(), keep.source = FALSE)

  # The keep-going lines (the ones loaded above, or the script's own copy)
  # report a refusal through .keepGoing$refused; it is wrapped to tell the
  # calling program as well.
  Watch <- function() {
    keepGoing <- get0(".keepGoing", envir = globalenv(), inherits = FALSE)
    if (!is.environment(keepGoing) || !is.function(keepGoing$refused) ||
        isTRUE(attr(keepGoing$refused, "quillfern"))) {
      return(invisible())
    }
    refused <- keepGoing$refused
    keepGoing$refused <- structure(function(persons, reason, built, ...) {
      asPersons <- built && !persons$linked && length(persons$id) > 0
      # Told only once drawn: when the device itself fails (a picture that
      # cannot be written), drawing the stand-in fails too, and that error
      # is the picture's, not a refusal.
      drawn <- refused(persons, reason, built, ...)
      Tell("refused", if (asPersons) "persons" else "reason", Hex(reason))
      drawn
    }, quillfern = TRUE)
    invisible()
  }
  Watch()

  IsCallTo <- function(statement, name) {
    is.call(statement) && identical(statement[[1]], as.name(name))
  }
  picture <- NULL
  for (statement in statements) {
    if (IsCallTo(statement, "png")) {
      picture <- tryCatch(
          as.character(eval(match.call(grDevices::png, statement)$filename,
                            globalenv())),
          error = function(e) "")
      if (length(picture) != 1) picture <- ""
      # The script doubles every "%" for png(), which reads the name as a
      # format; the file on disk has it once.
      picture <- gsub("%%", "%", picture, fixed = TRUE)
      absolute <- grepl("^([/\\\\]|[A-Za-z]:)", picture)
      path <- if (absolute || !nzchar(picture)) picture
              else file.path(getwd(), picture)
      Tell("start", Hex(picture), Hex(path))
    }
    tryCatch(
        withCallingHandlers(eval(statement, globalenv()),
                            warning = function(w) {
                              message("Warning: ", conditionMessage(w))
                              invokeRestart("muffleWarning")
                            }),
        error = function(e) {
          message("Error in ", paste(deparse(statement, nlines = 1L),
                                     collapse = ""),
                  ": ", conditionMessage(e))
          Tell("error", Hex(conditionMessage(e)))
        })
    Watch()
    if (IsCallTo(statement, "dev.off") && !is.null(picture)) {
      Tell("done", if (nzchar(picture) && file_test("-f", picture)) 1 else 0)
      picture <- NULL
    }
  }
  graphics.off()
  Tell("end")
  sink()
})

# Runs a command script for a drawing run:
#
#   Rscript draw_driver.R KEEP-GOING-FILE SCRIPT [ask]
#
# With "ask", SCRIPT is only the script's header: once it has run, the
# driver asks for the rest a section at a time ("next"), and each line of
# its standard input names the file, in SCRIPT's folder, to run next, until
# a line "end" (or the input's end). A process that draws faster so takes
# more of the cases.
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
#   case                     a case's section begins (its "mainDir" line)
#   start x<file> x<path>    png() opens a picture, named as the script names
#                            it; <path> is where it is written, made absolute
#   refused persons|reason x<reason>
#                            the package refused the current pedigree; it is
#                            drawn as its persons or as the reason in words
#   error x<message>         a statement failed
#   apart drawn|named x<id>  a person of the current pedigree with neither a
#                            parent nor a child, whom the package leaves
#                            out: drawn apart beside the family, or only
#                            named (no room, or the pedigree was refused)
#   added x<label> father|mother x<id>
#                            the package completes person <id>, who has one
#                            parent, with a placeholder <label>
#   done 1|0                 dev.off() closed the picture; 1 if it is a
#                            regular file (a hint: the calling program
#                            checks the file at the path the script names)
#   next                     ready for the next section (with "ask")
#   end                      the script's last statement has run
# Everything else R writes goes to the standard error.
local({
  arguments <- commandArgs(trailingOnly = TRUE)
  keepGoingFile <- arguments[1]
  script <- arguments[2]
  asks <- identical(arguments[3], "ask")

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

  # What the current picture's plot call met: a refusal, and whether it
  # was drawn as the pedigree's persons.
  drawing <- new.env()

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
      drawing$refused <- TRUE
      drawing$asPersons <- asPersons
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

  # The account of each picture, from the pedigree the script defines (not
  # from the package's messages, whose words may change): the persons with
  # neither a parent nor a child, whom the package does not draw, are drawn
  # in a strip beside the family with the package's symbols, and the
  # placeholder parents the package adds are named.
  Symbol <- function(x, y, sex, affected, col, angle, density) {
    size <- 0.13
    sex <- tolower(as.character(sex))
    if (identical(sex, "male") || identical(sex, "m") || identical(sex, "1")) {
      px <- x + xinch(size) * c(-1, 1, 1, -1)
      py <- y + yinch(size) * c(-1, -1, 1, 1)
    } else if (identical(sex, "female") || identical(sex, "f") ||
               identical(sex, "2")) {
      turn <- seq(0, 2 * pi, length.out = 49)[-49]
      px <- x + xinch(size) * cos(turn)
      py <- y + yinch(size) * sin(turn)
    } else {
      px <- x + xinch(size) * c(0, 1, 0, -1)
      py <- y + yinch(size) * c(-1, 0, 1, 0)
    }
    polygon(px, py, border = col, col = "white")
    if (affected) polygon(px, py, border = col, col = col, angle = angle,
                          density = density)
    y - yinch(size)
  }
  # Draws persons "apart" of "pedigree" in the strip "from" to 1 of the
  # picture's width, "rows" to a column, with the entries of the plot call.
  DrawApart <- function(pedigree, apart, from, rows, arguments) {
    Entry <- function(name, default) {
      values <- arguments[[name]]
      value <- if (is.null(values)) rep(default, length(apart))
               else values[apart]
      value[is.na(value)] <- default
      value
    }
    affected <- Entry("affected", 0)
    col <- Entry("col", 1)
    cex <- if (is.numeric(arguments$cex)) arguments$cex[1] else 1
    angle <- if (is.numeric(arguments$angle)) arguments$angle[1] else 45
    density <- if (is.numeric(arguments$density)) arguments$density[1]
               else 25
    mar <- par("mar")
    par(fig = c(from, 1, 0, 1), mar = c(mar[1], 0.2, mar[3], 0.2),
        new = TRUE)
    plot.new()
    columns <- ceiling(length(apart) / rows)
    plot.window(c(0, columns), c(-rows, 0))
    segments(0, -rows, 0, 0, col = "grey60", lty = 3)
    for (k in seq_along(apart)) {
      x <- (k - 1) %/% rows + 0.5
      y <- -((k - 1) %% rows) - 0.35
      below <- Symbol(x, y, pedigree$sex[apart[k]], affected[k] != 0,
                      col[k], angle, density)
      text(x, below, pedigree$id[apart[k]], pos = 1, cex = cex)
    }
  }
  DrawAccounted <- function(plotter, x, pedigree, ...) {
    id <- pedigree$id
    dadid <- pedigree$dadid
    momid <- pedigree$momid
    n <- length(id)
    if (length(dadid) != n || length(momid) != n ||
        length(pedigree$sex) != n) {
      return(plotter(x, ...))
    }
    hasParent <- !is.na(dadid) | !is.na(momid)
    apart <- which(!hasParent & !(id %in% c(dadid, momid)))
    onlyOne <- which(is.na(dadid) != is.na(momid))

    # Room for the strip: a column of persons 60 pixels a row in three
    # quarters of the height, 90 pixels a column, in at most 40% of the
    # width; else the persons are only named.
    size <- tryCatch(grDevices::dev.size("px"), error = function(e) c(0, 0))
    rows <- floor(size[2] * 0.75 / 60)
    width <- if (rows >= 1) ceiling(length(apart) / rows) * 90 / size[1]
             else Inf
    strip <- length(apart) > 0 && width <= 0.4 &&
      !inherits(x, "keepGoingRefused")
    drawing$refused <- FALSE
    drawing$asPersons <- FALSE
    if (strip) par(fig = c(0, 1 - width, 0, 1))
    result <- plotter(x, ...)
    if (drawing$refused) {
      # A refusal drawn as the persons shows all of them; one drawn as its
      # reason shows nobody, and the reason is reported.
      if (!drawing$asPersons)
        for (i in apart) Tell("apart", "named", Hex(id[i]))
      return(invisible(result))
    }
    drawn <- FALSE
    if (strip) {
      family <- par(c("fig", "mar"))
      drawn <- tryCatch({
        DrawApart(pedigree, apart, 1 - width, rows, list(...))
        TRUE
      }, error = function(e) FALSE)
      # The title that follows goes over the family.
      par(fig = family$fig, mar = family$mar, new = TRUE)
    }
    for (i in apart) Tell("apart", if (drawn) "drawn" else "named",
                          Hex(id[i]))
    for (k in seq_along(onlyOne)) {
      i <- onlyOne[k]
      Tell("added", Hex(paste("added", k)),
           if (is.na(dadid[i])) "father" else "mother", Hex(id[i]))
    }
    invisible(result)
  }
  Account <- function() {
    constructor <- get0("KestrovaPedigree", envir = globalenv(),
                        inherits = FALSE)
    if (is.function(constructor) && !isTRUE(attr(constructor, "quillfern"))) {
      assign("KestrovaPedigree", envir = globalenv(), structure(
          function(id, dadid, momid, sex, ...) {
            pedigree <- constructor(id = id, dadid = dadid, momid = momid,
                                    sex = sex, ...)
            if (!is.null(pedigree)) {
              attr(pedigree, "quillfern.pedigree") <- list(
                  id = as.character(id), dadid = as.character(dadid),
                  momid = as.character(momid), sex = sex)
            }
            pedigree
          }, quillfern = TRUE))
    }
    plotter <- get0("plot", envir = globalenv(), inherits = FALSE)
    if (is.function(plotter) && !isTRUE(attr(plotter, "quillfern"))) {
      assign("plot", envir = globalenv(), structure(function(x, ...) {
        pedigree <- attr(x, "quillfern.pedigree")
        if (is.null(pedigree)) plotter(x, ...)
        else DrawAccounted(plotter, x, pedigree, ...)
      }, quillfern = TRUE))
    }
    invisible()
  }
  Account()

  IsCallTo <- function(statement, name) {
    is.call(statement) && identical(statement[[1]], as.name(name))
  }
  # Each case names its folder in "mainDir", then enters its picture
  # folder with setwd(). A picture is drawn only in the folder its case
  # entered: where that failed, or something has since moved R elsewhere,
  # its statements are left out up to its dev.off(), so that nothing is
  # drawn into some other folder.
  caseFolder <- NULL    # the folder the case's setwd() entered
  folderEntered <- TRUE
  FolderProblem <- function(picture) {
    if (is.null(caseFolder) || !nzchar(picture) ||
        grepl("^([/\\\\]|[A-Za-z]:)", picture)) {
      return(NULL)
    }
    if (!folderEntered) {
      return(paste0("the picture folder \"", caseFolder,
                    "\" could not be made or entered"))
    }
    if (!identical(getwd(), caseFolder)) {
      return(paste0("R's working folder was moved from the picture folder \"",
                    caseFolder, "\" to \"", getwd(), "\""))
    }
    NULL
  }
  # The statements to run: the script's, then, with "ask", each section's
  # as it comes. A section that does not parse ends R, as a script that
  # does not parse does.
  input <- if (asks) file("stdin", open = "r") else NULL
  queue <- statements
  at <- 0L
  statement <- NULL
  Pull <- function() {
    while (at >= length(queue)) {
      if (!asks) return(FALSE)
      Tell("next")
      name <- readLines(input, n = 1L, warn = FALSE)
      if (length(name) != 1 || !grepl("^[A-Za-z0-9_-]+[.]R$", name)) {
        return(FALSE)
      }
      queue <<- tryCatch(parse(file = file.path(dirname(script), name),
                               keep.source = FALSE),
                         error = function(e) e)
      if (inherits(queue, "error")) {
        message("Error: ", conditionMessage(queue))
        Tell("error", Hex(conditionMessage(queue)))
        sink()
        quit(save = "no", status = 4)
      }
      at <<- 0L
    }
    at <<- at + 1L
    statement <<- queue[[at]]
    TRUE
  }
  picture <- NULL
  skipping <- FALSE
  while (Pull()) {
    if (skipping) {
      if (IsCallTo(statement, "dev.off")) {
        Tell("done", 0)
        picture <- NULL
        skipping <- FALSE
      }
      next
    }
    if (IsCallTo(statement, "<-") && identical(statement[[2]],
                                               as.name("mainDir"))) {
      Tell("case")
      caseFolder <- NULL
      folderEntered <- TRUE
    }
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
      problem <- FolderProblem(picture)
      if (!is.null(problem)) {
        message("Error: ", problem)
        Tell("error", Hex(problem))
        skipping <- TRUE
        next
      }
    }
    failed <- FALSE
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
          failed <<- TRUE
        })
    if (IsCallTo(statement, "setwd")) {
      folderEntered <- !failed
      caseFolder <- if (failed) {
        tryCatch(as.character(eval(statement[[2]], globalenv()))[1],
                 error = function(e) "")
      } else {
        getwd()
      }
    }
    Watch()
    Account()
    if (IsCallTo(statement, "dev.off") && !is.null(picture)) {
      # Where png() was told to write, whatever R's folder is now.
      Tell("done", if (nzchar(path) && file_test("-f", path)) 1 else 0)
      picture <- NULL
    }
  }
  graphics.off()
  Tell("end")
  sink()
})

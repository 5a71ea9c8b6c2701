# Runs a command script for a drawing run:
#
#   Rscript draw_driver.R KEEP-GOING-FILE SCRIPT [QUALITY SIZE [ask [TOKEN]]]
#
# With "ask", SCRIPT is only the script's header, and the driver asks for
# the rest a section at a time, so that a process that draws faster takes
# more of the cases; with a TOKEN the process may be kept for another run,
# and then forgets what the last run changed in R (see Forget below)
# before the next. The protocol with the calling program (the arguments, the event
# lines on the standard output, the answers on the standard input and the
# marks of a kept process) is stated once, in driver/driver_protocol.h.
#
# Beside the driver, "font.txt" names the one font the pictures are drawn
# with and, where R draws text through fontconfig, "fonts.conf" offers R
# that font alone, so that neither the machine's other fonts nor the
# user's settings change a picture.
#
# The script's statements are evaluated one by one in the global
# environment, as source() would, after the keep-going definitions, so that
# a pedigree the package refuses is drawn as far as possible and a failing
# statement is reported without ending the run. Nothing is installed: a
# missing Kestrova package ends the run before the script starts.
#
# Rscript reads its file a line at a time and parses all it has read of
# the current expression again at each new line, which for the one long
# expression below costs about as much as drawing a hundred pictures. So
# the driver parses its own file in one go, runs that expression, and ends;
# where its file cannot be read back, R goes on to read it as usual.
local({
  self <- grep("^--file=", commandArgs(), value = TRUE)
  driver <- if (length(self) == 1) tryCatch({
    expressions <- parse(sub("^--file=", "", self), keep.source = FALSE)
    expressions[[length(expressions)]]
  }, error = function(e) NULL)
  if (is.call(driver) && identical(driver[[1]], as.name("local"))) {
    eval(driver, globalenv())
    quit(save = "no")
  }
})
local({
  # The pictures' font, which the calling program names in "font.txt"
  # beside the driver: where R finds fonts through fontconfig, through the
  # fontconfig file beside it, which offers that font alone (set before
  # any device opens, when fontconfig reads it); on Windows as R's "sans"
  # family.
  local({
    self <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
    if (length(self) != 1) return()
    folder <- dirname(self)
    config <- file.path(folder, "fonts.conf")
    if (file.exists(config))
      Sys.setenv(FONTCONFIG_FILE = normalizePath(config))
    name <- tryCatch(readLines(file.path(folder, "font.txt"), n = 1L,
                               warn = FALSE), error = function(e) character())
    if (length(name) == 1 && nzchar(name) &&
        identical(.Platform$OS.type, "windows"))
      grDevices::windowsFonts(sans = grDevices::windowsFont(name))
  })
  arguments <- commandArgs(trailingOnly = TRUE)
  keepGoingFile <- arguments[1]
  script <- arguments[2]
  asks <- identical(arguments[5], "ask")
  token <- if (asks && length(arguments) >= 6 &&
               grepl("^[A-Za-z0-9]+$", arguments[6])) arguments[6] else NULL
  Mark <- function(word) {
    if (is.null(token)) return(invisible())
    cat(paste0("@quillfern-warm ", token, " ", word, "\n"), file = stderr())
    flush(stderr())
  }

  Hex <- function(text) {
    text <- if (length(text) == 0) "" else as.character(text)[1]
    if (is.na(text)) text <- "NA"
    paste0("x", paste(as.character(charToRaw(text)), collapse = ""))
  }
  # Lines that only complete the account of the picture being drawn wait
  # for the next line the calling program acts on ("done" at the latest),
  # which takes them along: one switch of the output a picture, not one a
  # line. Their order is kept.
  pending <- character()
  Note <- function(...) {
    pending[length(pending) + 1L] <<- paste("@quillfern", ..., "\n")
  }
  Tell <- function(...) {
    Note(...)
    sink()
    cat(pending, sep = "")
    flush(stdout())
    sink(stderr())
    pending <<- character()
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
  loadFailure <- tryCatch({
    suppressPackageStartupMessages(loadNamespace("Kestrova"))
    NULL
  }, error = function(e) e)
  loads <- is.null(loadFailure)
  # Told again, as they were, by every later run of a kept process: the
  # package installed since may be another, but the loaded one drew.
  versions <- c(Hex(paste(R.version$major, R.version$minor, sep = ".")),
                Hex(if (loads) PackageVersions() else ""))
  Tell("versions", versions[1], versions[2])

  if (!loads) {
    if (nzchar(system.file(package = "Kestrova"))) {
      Tell("package-missing", Hex(conditionMessage(loadFailure)))
    } else {
      Tell("package-missing")
    }
    sink()
    quit(save = "no", status = 3)
  }
  # Attached before the keep-going definitions, so that they are not
  # reported as masking the package's function.
  suppressPackageStartupMessages(library("Kestrova", character.only = TRUE))
  # What a later run of a kept process starts from, as a fresh one would.
  startFolder <- getwd()
  startOptions <- options()
  startSearch <- search()
  # State of the process that a run may change and that a fresh R would
  # not have: environment variables (TZ among them), the umask, the random
  # number generator's kind, the locale, task callbacks.
  startEnvironment <- Sys.getenv()
  startUmask <- Sys.umask(NA)
  startRng <- RNGkind()
  startLocale <- vapply(
      c("LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"),
      function(category) Sys.getlocale(category), "")
  startCallbacks <- getTaskCallbackNames()
  ParseScript <- function() {
    statements <- tryCatch(parse(file = script, keep.source = FALSE),
                           error = function(e) e)
    if (inherits(statements, "error")) {
      message("Error: ", conditionMessage(statements))
      Tell("error", Hex(conditionMessage(statements)))
      sink()
      quit(save = "no", status = 4)
    }
    statements
  }
  statements <- ParseScript()

  # The script's header would install the package were it missing; it is
  # not, but nothing is ever installed from here.
  Guard <- function() {
    assign("install.packages", envir = globalenv(), function(...) {
      stop("a drawing run installs no packages")
    })
    sys.source(keepGoingFile, envir = globalenv(), keep.source = FALSE)
  }
  Guard()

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
      # Over the whole picture, whatever was set aside for persons drawn
      # apart before the package refused.
      par(fig = c(0, 1, 0, 1))
      # Told only once drawn: when the device itself fails (a picture that
      # cannot be written), drawing the stand-in fails too, and that error
      # is the picture's, not a refusal.
      drawn <- if (asPersons) {
        message("Kestrova refused the pedigree of \"",
                get0("picture", envir = keepGoing, ifnotfound = ""), "\": ",
                reason)
        DrawRefused(persons, drawing$stray, list(...))
      } else {
        refused(persons, reason, built, ...)
      }
      Note("refused", if (asPersons) "persons" else "reason", Hex(reason))
      drawn
    }, quillfern = TRUE)
    invisible()
  }
  Watch()

  # The account of each picture, from the pedigree the script defines (not
  # from the package's messages, whose words may change): the persons with
  # neither a parent nor a child, whom the package does not draw, are drawn
  # in a strip beside the family with the package's symbols, and the
  # placeholder parents the package adds are named, and drawn so that they
  # cannot pass for persons of the case.
  #
  # Half the side of the package's symbols, in inches at a cex of 1.
  symbolSize <- 0.15
  # The colour a placeholder parent is handed to the package in, so that
  # its symbol can be told from the persons' where the package draws it:
  # drawn grey and dashed (see WatchedPolygon); were it drawn as given, it
  # would still be grey.
  placeholderColour <- "#808080FE"
  placeholderGrey <- "grey45"
  placeholderLegend <- paste("Dashed grey: a parent the drawing package",
                             "adds, not a person of the case")
  PlotCex <- function(arguments) {
    cex <- arguments$cex
    if (is.numeric(cex) && length(cex) >= 1 && is.finite(cex[1]) &&
        cex[1] > 0) cex[1] else 1
  }
  PlotMar <- function(arguments) {
    mar <- arguments$mar
    if (is.numeric(mar) && length(mar) == 4 && all(is.finite(mar))) mar
    else par("mar")
  }
  # The height of a margin line, in inches.
  MarginLine <- function() par("mai")[1] / max(par("mar")[1], 1e-6)
  # The package puts the outermost persons' symbols at the plot region's
  # left and right edges and centres their labels under them, so half a
  # label reaches into the side margin: the sides get room for half the
  # widest label the package draws (and a few pixels), never less than the
  # script asks for.
  WidenedMar <- function(labels, cex, mar) {
    if (length(labels) == 0) return(mar)
    half <- max(strwidth(labels, units = "inches", cex = cex)) / 2
    lines <- (half + 4 / 72) / MarginLine()
    mar[c(2, 4)] <- pmax(mar[c(2, 4)], lines)
    mar
  }
  # The outlines of the package's symbols (a square, a circle, a diamond for
  # an unknown sex) of half side "size" inches around the points x, y, one
  # polygon each, separated by NA so that one polygon() call draws them all.
  SymbolOutlines <- function(x, y, sex, size) {
    sex <- tolower(as.character(sex))
    turn <- seq(0, 2 * pi, length.out = 49)[-49]
    square <- list(c(-1, 1, 1, -1), c(-1, -1, 1, 1))
    circle <- list(cos(turn), sin(turn))
    diamond <- list(c(0, 1, 0, -1), c(-1, 0, 1, 0))
    shapes <- lapply(seq_along(x), function(k) {
      shape <- if (sex[k] %in% c("male", "m", "1")) square
               else if (sex[k] %in% c("female", "f", "2")) circle
               else diamond
      list(c(x[k] + xinch(size) * shape[[1]], NA),
           c(y[k] + yinch(size) * shape[[2]], NA))
    })
    list(x = unlist(lapply(shapes, `[[`, 1L)),
         y = unlist(lapply(shapes, `[[`, 2L)),
         bottom = y - yinch(size))
  }
  # The persons "which" of "persons" (id and sex) at x, y, with the plot's
  # entries for them ("entries": affected and col as given to the package,
  # one per person): their symbols, hatched where affected, and their
  # labels below. A few calls for all of them, not a few per person: they
  # can be many.
  DrawSymbols <- function(persons, which, x, y, entries, arguments) {
    Entry <- function(name, default) {
      values <- entries[[name]]
      value <- if (is.null(values)) rep(default, length(which))
               else values[which]
      value[is.na(value)] <- default
      value
    }
    affected <- Entry("affected", 0) != 0
    col <- Entry("col", 1)
    cex <- PlotCex(arguments)
    angle <- if (is.numeric(arguments$angle)) arguments$angle[1] else 45
    density <- if (is.numeric(arguments$density)) arguments$density[1]
               else 25
    size <- symbolSize * cex
    outlines <- SymbolOutlines(x, y, persons$sex[which], size)
    polygon(outlines$x, outlines$y, border = col, col = "white")
    if (any(affected)) {
      hatched <- SymbolOutlines(x[affected], y[affected],
                                persons$sex[which[affected]], size)
      polygon(hatched$x, hatched$y, border = col[affected],
              col = col[affected], angle = angle, density = density)
    }
    text(x, outlines$bottom, persons$id[which], pos = 1, cex = cex, xpd = NA)
  }
  # The room a person drawn apart takes, in inches at 72 pixels an inch: a
  # column as wide as the widest name with a few pixels to spare, or 90
  # pixels; 60 pixels a row.
  ApartColumn <- function(labels, cex) {
    max(90 / 72, max(strwidth(labels, units = "inches", cex = cex), 0) +
          10 / 72)
  }
  # Draws persons "apart" of "pedigree" in the strip "from" to 1 of the
  # picture's width, "rows" to a column, with the entries of the plot call.
  DrawApart <- function(pedigree, apart, from, rows, arguments) {
    mar <- par("mar")
    par(fig = c(from, 1, 0, 1), mar = c(mar[1], 0.2, mar[3], 0.2),
        new = TRUE)
    plot.new()
    columns <- ceiling(length(apart) / rows)
    plot.window(c(0, columns), c(-rows, 0), xaxs = "i")
    segments(0, -rows, 0, 0, col = "grey60", lty = 3)
    k <- seq_along(apart)
    x <- (k - 1) %/% rows + 0.5
    y <- -((k - 1) %% rows) - 0.35
    DrawSymbols(pedigree, apart, x, y, arguments[c("affected", "col")],
                arguments)
  }
  # A pedigree the package refused, drawn as its persons: centred in the
  # picture, with the package's symbols and label sizes, in as few rows as
  # leave every label whole and apart from its neighbours. The stray
  # missing person of a family (see below) is left out.
  DrawRefused <- function(persons, stray, arguments) {
    n <- length(persons$id)
    shown <- setdiff(seq_len(n), stray)
    if (length(shown) == 0) shown <- seq_len(n)
    cex <- PlotCex(arguments)
    mar <- PlotMar(arguments)
    par(mar = mar)
    plot.new()
    pitch <- max(strwidth(persons$id[shown], units = "inches", cex = cex),
                 2 * symbolSize * cex) + strwidth("mm", units = "inches",
                                                  cex = cex)
    across <- max(1, min(length(shown), floor(par("pin")[1] / pitch)))
    down <- ceiling(length(shown) / across)
    plot.window(c(0, par("pin")[1]), c(-par("pin")[2], 0), xaxs = "i",
                yaxs = "i", asp = 1)
    k <- seq_along(shown) - 1
    inRow <- pmin(across, length(shown) - (k %/% across) * across)
    x <- par("pin")[1] / 2 + (k %% across - (inRow - 1) / 2) * pitch
    rowHeight <- 2 * symbolSize * cex + 3 * strheight("M", "inches", cex = cex)
    y <- -par("pin")[2] / 2 + ((down - 1) / 2 - k %/% across) * rowHeight +
      strheight("M", "inches", cex = cex)
    affected <- rep_len(if (is.null(arguments$affected)) 0
                        else arguments$affected, n)
    col <- rep_len(if (is.null(arguments$col)) 1 else arguments$col, n)
    DrawSymbols(persons, shown, x, y, list(affected = affected, col = col),
                arguments)
    invisible(NULL)
  }
  # A DVI family's missing person is the script's last person, the only one
  # in colour 2. Where the family's second pedigree names it in no relation
  # it is no part of the family: it is not drawn, and the account says so.
  StrayMissingPerson <- function(pedigree, apart, arguments) {
    n <- length(pedigree$id)
    col <- arguments$col
    if (n == 0 || !identical(pedigree$id[n], "Missing person") ||
        !(n %in% apart) || length(col) < n || !identical(col[n], 2) ||
        any(col[-n][seq_len(n - 1)] == 2)) {
      return(integer())
    }
    n
  }
  DrawAccounted <- function(plotter, x, pedigree, ...) {
    arguments <- list(...)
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
    stray <- StrayMissingPerson(pedigree, apart, arguments)
    apart <- setdiff(apart, stray)
    refusedAlready <- inherits(x, "keepGoingRefused")
    # The package refuses a pedigree without any relations: it is drawn
    # as its persons, and nobody is drawn apart.
    related <- any(hasParent)
    if (!related) apart <- integer()
    placeholders <- paste("added", seq_along(onlyOne))

    cex <- PlotCex(arguments)
    shown <- setdiff(if (related) which(hasParent | id %in% c(dadid, momid))
                     else seq_len(n), c(apart, stray))
    layout <- Measure(pedigree, arguments, shown, apart,
                      if (refusedAlready) character() else placeholders,
                      related)
    FitPicture(layout$size)
    arguments$mar <- layout$mar
    # The placeholders in a colour of their own, where the colours given
    # are one a person, placeholders included, as the package wants them.
    dashed <- FALSE
    if (length(onlyOne) > 0 && !refusedAlready) {
      col <- arguments$col
      if (is.null(col)) col <- rep(1, n + length(onlyOne))
      if (length(col) == n + length(onlyOne)) {
        col[n + seq_along(onlyOne)] <- placeholderColour
        arguments$col <- col
        dashed <- TRUE
      }
    }
    # In pixels at 72 dpi, so that a print picture has the same layout.
    size <- tryCatch(grDevices::dev.size("in") * 72,
                     error = function(e) c(0, 0))
    rows <- floor(size[2] * 0.75 / 60)
    column <- layout$column * 72
    width <- if (rows >= 1) ceiling(length(apart) / rows) * column / size[1]
             else Inf
    strip <- length(apart) > 0 && width <= 0.4 && !refusedAlready
    drawing$refused <- FALSE
    drawing$asPersons <- FALSE
    drawing$stray <- stray
    if (strip) par(fig = c(0, 1 - width, 0, 1))
    labels$placeholders <- if (refusedAlready) character() else placeholders
    result <- do.call(plotter, c(list(x), arguments))
    labels$placeholders <- character()
    for (i in stray) Note("apart", "stray", Hex(id[i]))
    if (drawing$refused) {
      # A refusal drawn as the persons shows all of them; one drawn as its
      # reason shows nobody, and the reason is reported.
      if (!drawing$asPersons)
        for (i in apart) Note("apart", "named", Hex(id[i]))
      return(invisible(result))
    }
    drawn <- FALSE
    if (strip) {
      family <- par(c("fig", "mar"))
      drawn <- tryCatch({
        DrawApart(pedigree, apart, 1 - width, rows, arguments)
        TRUE
      }, error = function(e) FALSE)
      # The title that follows goes over the family.
      par(fig = family$fig, mar = family$mar, new = TRUE)
    }
    if (dashed) DrawLegend(cex)
    for (i in apart) Note("apart", if (drawn) "drawn" else "named",
                          Hex(id[i]))
    for (k in seq_along(onlyOne)) {
      i <- onlyOne[k]
      Note("added", Hex(paste("added", k)),
           if (is.na(dadid[i])) "father" else "mother", Hex(id[i]))
    }
    invisible(result)
  }
  # The line that says what a dashed grey symbol is, centred at the foot
  # of the picture, made smaller where the picture is too narrow for it.
  LegendCex <- function() 0.75
  DrawLegend <- function(cex) {
    device <- par("din")
    legendCex <- LegendCex()
    wide <- strwidth(placeholderLegend, units = "inches", cex = legendCex,
                     font = 3)
    if (wide > device[1] - 8 / 72) legendCex <- legendCex *
      (device[1] - 8 / 72) / wide
    high <- strheight(placeholderLegend, units = "inches", cex = legendCex)
    text(grconvertX(device[1] / 2, "inches", "user"),
         grconvertY(high * 0.6 + 4 / 72, "inches", "user"), placeholderLegend,
         cex = legendCex, font = 3, col = placeholderGrey, xpd = NA)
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

  # How each picture is drawn, as the calling program chose:
  #   quality  screen  a PNG as the script asks for it;
  #            print   the same picture, same layout, at 300 dpi;
  #            svg     the PNG, and beside it the same picture as SVG;
  #   size     fit     each pedigree gets room enough for its labels
  #                    (never smaller than the script's size);
  #            script  the script's size.
  # After each picture: "size <width> <height> <dpi>", the size in pixels
  # at 72 dpi and the resolution it was drawn at,
  # "labels <cut> <overlapping> x<names>" from the legibility check, and for
  # svg "vector 1|0 x<path>".
  quality <- if (length(arguments) >= 3 && arguments[3] %in%
                 c("screen", "print", "svg")) arguments[3] else "screen"
  fitting <- !(length(arguments) >= 4 && identical(arguments[4], "script"))
  printDpi <- 300
  # Beyond this many pixels a side a picture is not made larger; print
  # pictures lower their resolution rather than pass what a PNG device
  # can write, or take more memory and time than a printer could use.
  largestFit <- 9600
  largestDevice <- 30000
  largestPrint <- 36e6
  sizing <- new.env()
  sizing$call <- NULL

  # The script's png() call with the chosen resolution: the width and height
  # stay those of a 72 dpi picture of "width" x "height" pixels.
  PictureCall <- function(call, width, height) {
    call <- match.call(grDevices::png, call)
    sizing$res <- 72
    if (identical(quality, "print")) {
      sizing$res <- min(printDpi,
                        floor(largestDevice * 72 / max(width, height)),
                        floor(72 * sqrt(largestPrint / (width * height))))
      call$res <- sizing$res
      call$units <- "px"
    }
    call$width <- round(width * sizing$res / 72)
    call$height <- round(height * sizing$res / 72)
    call
  }
  # png() of the script is about to be run: it is run at the chosen
  # quality, at the size the script asks for.
  StartPicture <- function(statement) {
    call <- match.call(grDevices::png, statement)
    Size <- function(value, default) {
      value <- tryCatch(eval(value, globalenv()), error = function(e) NULL)
      if (is.numeric(value) && length(value) == 1 && is.finite(value) &&
          value >= 1) value else default
    }
    # Sizes other than pixels are the script's own affair.
    units <- tryCatch(eval(call$units, globalenv()), error = function(e) "px")
    if (!is.null(units) && !identical(units, "px")) {
      sizing$call <- NULL
      return(statement)
    }
    # Until it is open, no device is the picture's.
    sizing$device <- 0L
    sizing$fitted <- FALSE
    sizing$width <- Size(call$width, 480)
    sizing$height <- Size(call$height, 480)
    sizing$script <- c(sizing$width, sizing$height)
    sizing$call <- call
    PictureCall(call, sizing$width, sizing$height)
  }
  # The picture's device is open: labels are watched from here on, and the
  # drawing is kept where a vector copy is wanted.
  PictureOpened <- function() {
    sizing$device <- dev.cur()
    labels$boxes <- list()
    labels$watching <- TRUE
    if (identical(quality, "svg")) dev.control(displaylist = "enable")
  }

  # The rows a pedigree is drawn in, founders on top and everyone else below
  # the lower of the parents, both parents of a child on one row; with the
  # placeholder parents the package adds, and without the persons it leaves
  # out. Bounded, so that a pedigree with a loop still ends.
  PedigreeRows <- function(pedigree) {
    id <- pedigree$id
    father <- match(pedigree$dadid, id)
    mother <- match(pedigree$momid, id)
    n <- length(id)
    row <- integer(n)
    for (round in seq_len(n + 1L)) {
      above <- pmax(ifelse(is.na(father), -1L, row[father]),
                    ifelse(is.na(mother), -1L, row[mother]))
      next_ <- pmin(above + 1L, n)
      couple <- which(!is.na(father) & !is.na(mother))
      level <- pmax(next_[father[couple]], next_[mother[couple]])
      # Parents of several children take the lowest row any asks for.
      for (k in seq_along(couple)) {
        next_[father[couple[k]]] <- max(next_[father[couple[k]]], level[k])
        next_[mother[couple[k]]] <- max(next_[mother[couple[k]]], level[k])
      }
      if (identical(next_, row)) break
      row <- next_
    }
    onlyOne <- which(is.na(father) != is.na(mother))
    linked <- !is.na(father) | !is.na(mother) | seq_len(n) %in% c(father, mother)
    list(label = c(id[linked], paste("added", seq_along(onlyOne))),
         row = c(row[linked], pmax(row[onlyOne] - 1L, 0L)),
         apart = sum(!linked))
  }
  # The size, in pixels at 72 dpi, at which no label of "pedigree" drawn at
  # "cex" should reach past the picture or into its neighbour: each row's
  # persons side by side, a label's width and a letter's apart, with a
  # tenth more and a pitch to spare for the room a plot keeps around its
  # range; rows one and a half pitches apart (a layout that keeps its
  # aspect needs the height as well); the margins "mar", the strip of
  # "apart" persons drawn apart in columns "column" inches wide, and the
  # placeholders' legend. A pedigree without relations, which the package
  # refuses, is drawn as the persons "shown" in one row.
  FittedSize <- function(pedigree, cex, mar, shown, apart, column, legend,
                         related) {
    rows <- PedigreeRows(pedigree)
    if (!related) rows <- list(label = pedigree$id[shown],
                               row = integer(length(shown)), apart = 0)
    if (length(rows$label) == 0) return(sizing$script)
    line <- MarginLine()
    widths <- strwidth(rows$label, units = "inches", cex = cex)
    pitch <- (max(widths, 0) + strwidth("m", units = "inches", cex = cex)) * 72
    across <- max(tabulate(rows$row + 1L))
    down <- length(unique(rows$row))
    width <- (across * 1.1 + 1) * pitch + (mar[2] + mar[4]) * line * 72
    height <- down * pitch * 1.5 + (mar[1] + mar[3]) * line * 72
    if (length(apart) > 0 && related) {
      perColumn <- max(floor(height * 0.75 / 60), 1)
      width <- width + ceiling(length(apart) / perColumn) * column * 72
    }
    if (legend) {
      width <- max(width, (strwidth(placeholderLegend, units = "inches",
                                    cex = LegendCex(), font = 3) + 12 / 72) * 72)
    }
    pmin(pmax(ceiling(c(width, height)), sizing$script), largestFit)
  }
  # What the layout of a picture's pedigree needs, measured once with the
  # screen picture's text metrics (one device at most is opened for it):
  # the side margins for the labels "shown" and "placeholders", the width
  # of a column of persons drawn apart, and, where the picture is fitted,
  # its size.
  Measure <- function(pedigree, arguments, shown, apart, placeholders,
                      related) {
    cex <- PlotCex(arguments)
    ours <- !is.null(sizing$call) && dev.cur() == sizing$device
    fit <- fitting && ours && !sizing$fitted
    if (ours) sizing$fitted <- TRUE
    Measuring <- function() {
      mar <- WidenedMar(c(pedigree$id[shown], placeholders), cex,
                        PlotMar(arguments))
      column <- ApartColumn(pedigree$id[apart], cex)
      list(mar = mar, column = column,
           size = if (fit) FittedSize(pedigree, cex, mar, shown, apart,
                                      column, length(placeholders) > 0,
                                      related))
    }
    tryCatch(if (ours) AtScreenResolution(Measuring) else Measuring(),
             error = function(e) list(mar = PlotMar(arguments),
                                      column = 90 / 72, size = NULL))
  }
  # "measure" run with the screen picture's text metrics. Text is hinted to
  # whole pixels, so at 300 dpi a name measures a few percent narrower in
  # inches than at 72, and a print picture fitted with its own metrics came
  # out smaller than the screen picture (1331 x 618 against 1350 x 626):
  # not the same layout. A 72 dpi device like the screen picture's is opened
  # only to measure on; nothing is drawn on it, so it writes no file.
  AtScreenResolution <- function(measure) {
    if (identical(sizing$res, 72)) return(measure())
    call <- sizing$call
    # R's own png(), not the script's, which notes each picture it opens.
    call[[1]] <- quote(grDevices::png)
    call$filename <- tempfile(fileext = ".png")
    call$width <- sizing$width
    call$height <- sizing$height
    opened <- tryCatch({
      eval(call, globalenv())
      TRUE
    }, error = function(e) FALSE)
    # Where no such device opens, the picture's own metrics are the best
    # there are.
    if (!opened) return(measure())
    on.exit({
      dev.off()
      dev.set(sizing$device)
      unlink(call$filename)
    })
    measure()
  }
  # Before the pedigree is drawn: the picture is opened again at the fitted
  # size where the script's is too small. Nothing has been drawn yet, so
  # nothing is lost: only the picture's first pedigree is fitted, and any
  # other device is left alone.
  FitPicture <- function(size) {
    if (is.null(size) || all(size <= c(sizing$width, sizing$height)))
      return(invisible())
    dev.off()
    sizing$width <- size[1]
    sizing$height <- size[2]
    eval(PictureCall(sizing$call, size[1], size[2]), globalenv())
    PictureOpened()
  }

  # Every text the package writes while a picture is open is a label; its
  # box is kept in inches from the device's lower left corner, with the
  # region it is clipped to.
  labels <- new.env()
  labels$watching <- FALSE
  labels$boxes <- list()
  labels$placeholders <- character()
  LabelBoxes <- function(x, y, text, adj, pos, offset, cex, font, xpd) {
    xy <- grDevices::xy.coords(x, y, recycle = TRUE, setLab = FALSE)
    text <- as.character(text)
    n <- max(length(xy$x), length(text))
    if (n == 0 || length(xy$x) == 0 || length(text) == 0) return(NULL)
    text <- rep_len(text, n)
    cx <- grconvertX(rep_len(xy$x, n), "user", "inches")
    cy <- grconvertY(rep_len(xy$y, n), "user", "inches")
    cex <- if (is.null(cex) || all(is.na(cex))) 1 else cex
    w <- strwidth(text, units = "inches", cex = cex, font = font)
    h <- strheight(text, units = "inches", cex = cex, font = font)
    away <- offset * strwidth("M", units = "inches", cex = cex[1])
    adj <- c(if (length(adj) >= 1 && !is.na(adj[1])) adj[1] else 0.5,
             if (length(adj) >= 2 && !is.na(adj[2])) adj[2] else 0.5)
    left <- cx - adj[1] * w
    bottom <- cy - adj[2] * h
    if (!is.null(pos)) {
      pos <- rep_len(pos, n)
      left <- ifelse(pos %in% c(1, 3), cx - w / 2,
                     ifelse(pos == 2, cx - away - w, cx + away))
      bottom <- ifelse(pos == 1, cy - away - h,
                       ifelse(pos == 3, cy + away, cy - h / 2))
    }
    clip <- if (isFALSE(xpd)) {
      c(grconvertX(par("usr")[1:2], "user", "inches"),
        grconvertY(par("usr")[3:4], "user", "inches"))
    } else if (isTRUE(xpd)) {
      c(grconvertX(0:1, "nfc", "inches"), grconvertY(0:1, "nfc", "inches"))
    } else {
      c(0, par("din")[1], 0, par("din")[2])
    }
    # Plain vectors, not a data frame: this runs for every text drawn, and
    # a data frame a call costs more than the drawing.
    keep <- nzchar(text)
    m <- sum(keep)
    list(text = text[keep], left = left[keep], right = (left + w)[keep],
         bottom = bottom[keep], top = (bottom + h)[keep],
         clipLeft = rep_len(clip[1], m), clipRight = rep_len(clip[2], m),
         clipBottom = rep_len(clip[3], m), clipTop = rep_len(clip[4], m))
  }
  # The boxes of a picture's texts, one vector a field.
  JoinBoxes <- function(parts) {
    if (length(parts) == 0) return(NULL)
    fields <- names(parts[[1]])
    joined <- lapply(fields, function(field)
      unlist(lapply(parts, `[[`, field), use.names = FALSE))
    names(joined) <- fields
    joined
  }
  original <- graphics:::text.default
  WatchedText <- function(x, y = NULL, labels = seq_along(x$x), adj = NULL,
                          pos = NULL, offset = 0.5, vfont = NULL, cex = 1,
                          col = NULL, font = NULL, ...) {
    named <- !missing(labels) ||
      (!missing(y) && (is.character(y) || is.expression(y)))
    # The labels of the placeholders the package adds: grey italics.
    if (named && length(watcher$placeholders) > 0) {
      words <- if (missing(labels)) y else labels
      placeholder <- is.character(words) & words %in% watcher$placeholders
      if (any(placeholder)) {
        n <- length(words)
        col <- rep_len(if (is.null(col)) par("col") else col, n)
        col[placeholder] <- placeholderGrey
        font <- rep_len(if (is.null(font)) par("font") else font, n)
        font[placeholder] <- 3L
      }
    }
    if (watcher$watching && named) {
      xpd <- list(...)$xpd
      if (is.null(xpd)) xpd <- par("xpd")
      boxes <- tryCatch({
        if (missing(labels)) LabelBoxes(x, NULL, y, adj, pos, offset, cex,
                                        font, xpd)
        else LabelBoxes(x, y, labels, adj, pos, offset, cex, font, xpd)
      }, error = function(e) NULL)
      if (!is.null(boxes))
        watcher$boxes[[length(watcher$boxes) + 1L]] <- boxes
    }
    if (missing(labels)) {
      original(x, y, adj = adj, pos = pos, offset = offset, vfont = vfont,
               cex = cex, col = col, font = font, ...)
    } else {
      original(x, y, labels, adj, pos, offset, vfont, cex, col, font, ...)
    }
  }
  environment(WatchedText) <- list2env(list(original = original,
                                            watcher = labels,
                                            LabelBoxes = LabelBoxes),
                                       parent = environment())
  registerS3method("text", "default", WatchedText,
                   envir = asNamespace("graphics"))

  # The symbols of the placeholders, which the package draws in the colour
  # they were handed to it in: grey and dashed. The package's own copy of
  # graphics' functions is replaced too, where it imported them.
  Dashed <- function(border, lty) {
    mine <- is.character(border) & border %in% placeholderColour
    if (!any(mine)) return(NULL)
    n <- length(border)
    lty <- rep_len(if (is.null(lty)) par("lty") else lty, n)
    lty[mine] <- "22"
    border[mine] <- placeholderGrey
    list(border = border, lty = lty)
  }
  shapes <- new.env()
  shapes$polygon <- graphics::polygon
  shapes$rect <- graphics::rect
  WatchedPolygon <- function(x, y = NULL, density = NULL, angle = 45,
                             border = NULL, col = NA, lty = par("lty"), ...,
                             fillOddEven = FALSE) {
    dashed <- Dashed(border, lty)
    if (!is.null(dashed)) {
      border <- dashed$border
      lty <- dashed$lty
    }
    shapes$polygon(x, y, density = density, angle = angle, border = border,
                   col = col, lty = lty, ..., fillOddEven = fillOddEven)
  }
  WatchedRect <- function(xleft, ybottom, xright, ytop, density = NULL,
                          angle = 45, col = NA, border = NULL,
                          lty = par("lty"), lwd = par("lwd"), ...) {
    dashed <- Dashed(border, lty)
    if (!is.null(dashed)) {
      border <- dashed$border
      lty <- dashed$lty
    }
    shapes$rect(xleft, ybottom, xright, ytop, density = density,
                angle = angle, col = col, border = border, lty = lty,
                lwd = lwd, ...)
  }
  Replace <- function(name, by) {
    places <- list(asNamespace("graphics"), parent.env(asNamespace("Kestrova")))
    if ("package:graphics" %in% search())
      places[[3]] <- as.environment("package:graphics")
    for (place in places) {
      if (!exists(name, envir = place, inherits = FALSE)) next
      tryCatch({
        locked <- bindingIsLocked(name, place)
        if (locked) unlockBinding(name, place)
        assign(name, by, envir = place)
        if (locked) lockBinding(name, place)
      }, error = function(e) NULL)
    }
  }
  Replace("polygon", WatchedPolygon)
  Replace("rect", WatchedRect)

  # The legibility check: labels reaching past the region they are clipped
  # to (and so cut), and labels whose boxes overlap, by more than half a
  # pixel.
  CheckLabels <- function(boxes) {
    slack <- 0.5 / 72
    cut <- boxes$left < boxes$clipLeft - slack |
      boxes$right > boxes$clipRight + slack |
      boxes$bottom < boxes$clipBottom - slack |
      boxes$top > boxes$clipTop + slack
    overlapping <- logical(length(boxes$text))
    order <- order(boxes$left)
    for (a in seq_along(order)) {
      i <- order[a]
      b <- a + 1L
      while (b <= length(order) &&
             boxes$left[order[b]] < boxes$right[i] - slack) {
        j <- order[b]
        if (min(boxes$top[i], boxes$top[j]) -
            max(boxes$bottom[i], boxes$bottom[j]) > slack) {
          overlapping[c(i, j)] <- TRUE
        }
        b <- b + 1L
      }
    }
    list(cut = boxes$text[cut], overlapping = boxes$text[overlapping])
  }
  # The script's dev.off() is about to close the picture at "path".
  ClosingPicture <- function(path) {
    if (is.null(sizing$call) || dev.cur() != sizing$device) {
      labels$watching <- FALSE
      return(invisible())
    }
    labels$watching <- FALSE
    boxes <- JoinBoxes(labels$boxes)
    found <- if (is.null(boxes)) list(cut = character(), overlapping = character())
             else CheckLabels(boxes)
    Note("size", sizing$width, sizing$height, sizing$res)
    Note("labels", length(found$cut), length(found$overlapping),
         Hex(paste(unique(c(found$cut, found$overlapping)), collapse = "\n")))
    if (identical(quality, "svg") && nzchar(path)) {
      vector <- sub("(\\.png)?$", ".svg", path, ignore.case = TRUE)
      written <- tryCatch({
        if (file.exists(vector)) file.remove(vector)
        # svg() reads its file name as a format, as png() does: a "%" of
        # the name is doubled.
        dev.copy(grDevices::svg, filename = gsub("%", "%%", vector,
                                                 fixed = TRUE),
                 width = sizing$width / 72, height = sizing$height / 72)
        dev.off()
        file_test("-f", vector)
      }, error = function(e) {
        message("Warning: the vector picture was not written: ",
                conditionMessage(e))
        FALSE
      })
      dev.set(sizing$device)
      Note("vector", if (written) 1 else 0, Hex(vector))
    }
    sizing$call <- NULL
    invisible()
  }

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
  # A FIFO, a socket or a device at a picture's name: png() would wait on
  # it for ever, or write into it. None of them has a size, so only a file
  # of none is looked at more closely; Windows keeps none in a folder.
  SpecialFileProblem <- function(path) {
    if (.Platform$OS.type != "unix" || !nzchar(path) ||
        !file.exists(path) || dir.exists(path) ||
        !isTRUE(file.size(path) == 0) ||
        system2("test", c("-f", shQuote(path))) == 0) {
      return(NULL)
    }
    paste0("\"", path, "\" is not a regular file")
  }
  # The statements to run: the script's, then, with "ask", each section's
  # as it comes. A section that does not parse ends R, as a script that
  # does not parse does.
  input <- if (asks) file("stdin", open = "r") else NULL
  queue <- statements
  at <- 0L
  statement <- NULL
  idle <- FALSE  # answered "idle": the process is kept
  Pull <- function() {
    while (at >= length(queue)) {
      if (!asks) return(FALSE)
      Tell("next")
      name <- readLines(input, n = 1L, warn = FALSE)
      if (!is.null(token) && identical(name, "idle")) {
        idle <<- TRUE
        return(FALSE)
      }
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
  # A kept process forgets the last run: what the run left in the global
  # environment, R's working folder, the options it set, the packages it
  # attached and the process's state it changed. Loaded code stays loaded,
  # as it does from one case to the next.
  Forget <- function() {
    rm(list = ls(globalenv(), all.names = TRUE), envir = globalenv())
    setwd(startFolder)
    now <- Sys.getenv()
    added <- setdiff(names(now), names(startEnvironment))
    if (length(added) > 0) Sys.unsetenv(added)
    changed <- names(startEnvironment)[
        is.na(now[names(startEnvironment)]) |
        now[names(startEnvironment)] != startEnvironment]
    for (name in changed)
      tryCatch(do.call(Sys.setenv, as.list(startEnvironment[name])),
               error = function(e) NULL)
    Sys.umask(startUmask)
    if (!identical(RNGkind(), startRng)) {
      suppressWarnings(do.call(RNGkind, as.list(startRng)))
      # Setting the kind seeds the generator; a fresh R has no seed yet.
      rm(list = intersect(".Random.seed", ls(globalenv(), all.names = TRUE)),
         envir = globalenv())
    }
    for (category in names(startLocale))
      suppressWarnings(Sys.setlocale(category, startLocale[[category]]))
    for (name in setdiff(getTaskCallbackNames(), startCallbacks))
      removeTaskCallback(name)
    added <- setdiff(names(options()), names(startOptions))
    options(startOptions)
    if (length(added) > 0)
      options(structure(rep(list(NULL), length(added)), names = added))
    for (entry in setdiff(search(), startSearch))
      tryCatch(detach(entry, character.only = TRUE),
               error = function(e) NULL)
  }
  # One run, and another for each "run" line once kept.
  repeat {
    caseFolder <- NULL
    folderEntered <- TRUE
    queue <- statements
    at <- 0L
    statement <- NULL
    sizing$call <- NULL
    labels$watching <- FALSE
    labels$boxes <- list()
    Mark("started")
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
        if (is.null(problem)) problem <- SpecialFileProblem(path)
        if (!is.null(problem)) {
          message("Error: ", problem)
          Tell("error", Hex(problem))
          skipping <- TRUE
          next
        }
        statement <- StartPicture(statement)
      }
      if (IsCallTo(statement, "dev.off") && !is.null(picture)) {
        ClosingPicture(path)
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
      if (IsCallTo(statement, "png") && !failed && !is.null(sizing$call)) {
        PictureOpened()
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
    if (!idle) break
    Mark("idle")
    line <- readLines(input, n = 1L, warn = FALSE)
    if (length(line) != 1 || !grepl("^run x([0-9a-f]{2})+$", line)) break
    hex <- substring(line, seq(6, nchar(line) - 1, 2), seq(7, nchar(line), 2))
    script <- rawToChar(as.raw(strtoi(hex, 16L)))
    idle <- FALSE
    Forget()
    Tell("versions", versions[1], versions[2])
    statements <- ParseScript()
    Guard()
    Watch()
    Account()
  }
  sink()
})

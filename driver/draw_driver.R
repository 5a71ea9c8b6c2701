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
  # R would compile each of the driver's functions on its second call: a
  # third of a second in all, as long as drawing forty pictures, for code
  # that spends its time in R's own compiled functions. The package's
  # functions were compiled when it was installed, as R installs packages
  # unless told not to.
  invisible(compiler::enableJIT(0))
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

  hexDigits <- sprintf("%02x", 0:255)
  Hex <- function(text) {
    text <- if (length(text) == 0) "" else as.character(text)[1]
    if (is.na(text)) text <- "NA"
    paste0("x", paste(hexDigits[as.integer(charToRaw(text)) + 1L],
                      collapse = ""))
  }
  # Hex() of each text, in one go.
  hexCodes <- as.raw(c(48:57, 97:102))
  HexEach <- function(text) {
    text <- as.character(text)
    text[is.na(text)] <- "NA"
    size <- nchar(text, type = "bytes")
    bytes <- as.integer(unlist(lapply(text, charToRaw), use.names = FALSE))
    if (length(bytes) == 0) return(rep("x", length(text)))
    hex <- rawToChar(hexCodes[rbind(bytes %/% 16L, bytes %% 16L) + 1L])
    ends <- cumsum(2L * size)
    paste0("x", substring(hex, ends - 2L * size + 1L, ends))
  }
  # Lines that only complete the account of the picture being drawn wait
  # for the next line the calling program acts on ("done" at the latest),
  # which takes them along: one switch of the output a picture, not one a
  # line. Their order is kept. A Note of vectors is a line for each.
  pending <- character()
  Note <- function(...) {
    pending <<- c(pending, paste("@quillfern", ..., "\n"))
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
  MarginLine <- function() {
    sides <- par(c("mai", "mar"))
    sides$mai[1] / max(sides$mar[1], 1e-6)
  }
  # Text measured once: measuring a string costs about as much as drawing
  # it, and every picture of a case has the same names, measured for the
  # margins, for the fitting and for the check of its labels. Widths are
  # kept for the devices the pictures are drawn and measured on, by their
  # resolution and the text's size and font; on any other device text is
  # measured as it comes.
  metrics <- new.env()
  metrics$device <- 0L
  metrics$res <- 72
  metrics$widths <- new.env(hash = TRUE)
  metrics$heights <- new.env(hash = TRUE)
  # What else text's size depends on: the device's resolution and its
  # text settings, which the package may change while it draws. Read when
  # a picture's device opens, before its legend and when it closes.
  TextState <- function(device = dev.cur(), res = metrics$res) {
    metrics$device <- device
    metrics$res <- res
    state <- par(c("cex", "ps", "family", "font"))
    metrics$look <- paste(res, state$cex, state$ps, state$family, state$font)
  }
  # The widths in inches of "text" at "cex" and "font" (the device's own
  # where NULL or NA) on the current device, as strwidth() gives them.
  TextWidths <- function(text, cex = 1, font = NULL) {
    text <- as.character(text)
    if (length(text) == 0) return(numeric())
    if (is.null(font) || is.na(font[1])) font <- NULL
    if (dev.cur() != metrics$device)
      return(strwidth(text, units = "inches", cex = cex, font = font))
    look <- paste(metrics$look, cex[1], if (is.null(font)) "" else font[1])
    known <- metrics$widths[[look]]
    if (is.null(known)) {
      # A run names only so many persons; a process kept for many runs
      # starts again rather than keep every name it ever drew.
      if (length(metrics$widths) > 1000L) metrics$widths <- new.env(hash = TRUE)
      known <- new.env(hash = TRUE)
      assign(look, known, envir = metrics$widths)
    }
    # Empty text, which no environment can hold as a name, has no width.
    # A name of an environment is made in the locale's encoding, which may
    # have no letter for a name's (with a warning), so that anything but
    # printable ASCII goes by its bytes in hex, after a byte that no text
    # in printable ASCII has.
    widths <- numeric(length(text))
    some <- which(nzchar(text))
    if (length(some) == 0) return(widths)
    keys <- text[some]
    odd <- grepl("[^ -~]", keys, useBytes = TRUE)
    if (any(odd)) keys[odd] <- paste0("\001", HexEach(keys[odd]))
    widths[some] <- unlist(mget(keys, envir = known,
                                ifnotfound = list(NA_real_)),
                           use.names = FALSE)
    unknown <- is.na(widths[some])
    if (any(unknown)) {
      new <- unique(keys[unknown])
      measured <- strwidth(text[some][unknown][match(new, keys[unknown])],
                           units = "inches", cex = cex, font = font)
      if (length(known) < 100000L)
        list2env(structure(as.list(measured), names = new), envir = known)
      widths[some[unknown]] <- measured[match(keys[unknown], new)]
    }
    widths
  }
  # The heights in inches of "text" at "cex" and "font", as strheight()
  # gives them: a line's is the font's ascent, whatever is written on it.
  TextHeights <- function(text, cex = 1, font = NULL) {
    text <- as.character(text)
    if (length(text) == 0) return(numeric())
    if (is.null(font) || is.na(font[1])) font <- NULL
    line <- if (dev.cur() == metrics$device) {
      look <- paste(metrics$look, cex[1], if (is.null(font)) "" else font[1])
      known <- metrics$heights[[look]]
      if (is.null(known)) {
        if (length(metrics$heights) > 1000L)
          metrics$heights <- new.env(hash = TRUE)
        known <- strheight("M", units = "inches", cex = cex, font = font)
        assign(look, known, envir = metrics$heights)
      }
      known
    } else {
      strheight("M", units = "inches", cex = cex, font = font)
    }
    heights <- rep_len(line, length(text))
    broken <- grepl("\n", text, fixed = TRUE)
    if (any(broken))
      heights[broken] <- strheight(text[broken], units = "inches", cex = cex,
                                   font = font)
    heights
  }
  # The package puts the outermost persons' symbols at the plot region's
  # left and right edges and centres their labels under them, so half a
  # label reaches into the side margin: the sides get room for half the
  # widest label the package draws (and a few pixels), never less than the
  # script asks for.
  WidenedMar <- function(labels, cex, mar) {
    if (length(labels) == 0) return(mar)
    half <- max(TextWidths(labels, cex)) / 2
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
    across <- list(c(-1, 1, 1, -1, NA), c(cos(turn), NA), c(0, 1, 0, -1, NA))
    up <- list(c(-1, -1, 1, 1, NA), c(sin(turn), NA), c(-1, 0, 1, 0, NA))
    shape <- ifelse(sex %in% c("male", "m", "1"), 1L,
                    ifelse(sex %in% c("female", "f", "2"), 2L, 3L))
    points <- lengths(across)[shape]
    wide <- xinch(size)
    high <- yinch(size)
    list(x = rep(x, points) + wide * unlist(across[shape]),
         y = rep(y, points) + high * unlist(up[shape]),
         bottom = y - high, points = points)
  }
  # What polygon(x, y, density =, angle =, col = col, border = col) draws
  # for the outlines "x", "y" (polygons separated by NA, one colour each):
  # the same hatch lines, in the same order, but all of them in one
  # segments() call, where polygon() makes one R call a hatch line.
  HatchPolygons <- function(x, y, col, density, angle) {
    if (!is.numeric(density) || length(density) != 1 || is.na(density) ||
        density <= 0 || !is.numeric(angle) || length(angle) != 1 ||
        is.na(angle) || par("xlog") || par("ylog")) {
      return(polygon(x, y, border = col, col = col, angle = angle,
                     density = density))
    }
    usr <- par("usr")
    upi <- c(usr[2L] - usr[1L], usr[4L] - usr[3L]) / par("pin")
    angle <- angle %% 180
    if (upi[1L] < 0) angle <- 180 - angle
    if (upi[2L] < 0) angle <- 180 - angle
    upi <- abs(upi)
    xd <- cos(angle / 180 * pi) * upi[1L]
    yd <- sin(angle / 180 * pi) * upi[2L]
    ends <- c(which(is.na(x) | is.na(y)), length(x) + 1L)
    starts <- c(1L, ends[-length(ends)] + 1L)
    col <- rep_len(col, length(ends))
    lines <- vector("list", length(ends))
    for (i in seq_along(ends)) {
      if (ends[i] <= starts[i]) next
      px <- x[starts[i]:(ends[i] - 1L)]
      py <- y[starts[i]:(ends[i] - 1L)]
      px <- c(px, px[1L])
      py <- c(py, py[1L])
      # Where polygon() starts and ends its hatch lines, and its steps.
      x0 <- 0
      y0 <- 0
      if (angle < 45 || angle > 135) {
        first <- if (angle < 45) max(px) else min(px)
        last <- if (angle < 45) min(px) else max(px)
        shift <- upi[2L] / density / abs(cos(angle / 180 * pi))
        y0 <- floor((min(py) - first * yd / xd) / shift) * shift
        end <- max(py) - last * yd / xd
        while (y0[length(y0)] < end) y0 <- c(y0, y0[length(y0)] + shift)
        y0 <- y0[-length(y0)]
        x0 <- rep(0, length(y0))
      } else {
        first <- if (angle < 90) max(py) else min(py)
        last <- if (angle < 90) min(py) else max(py)
        shift <- upi[1L] / density / abs(sin(angle / 180 * pi))
        x0 <- floor((min(px) - first * xd / yd) / shift) * shift
        end <- max(px) - last * xd / yd
        while (x0[length(x0)] < end) x0 <- c(x0, x0[length(x0)] + shift)
        x0 <- x0[-length(x0)]
        y0 <- rep(0, length(x0))
      }
      if (length(x0) == 0) next
      lines[[i]] <- HatchLines(px, py, x0, y0, xd, yd, col[i])
    }
    lines <- lines[lengths(lines) > 0]
    if (length(lines) > 0) {
      segments(Field(lines, 1), Field(lines, 2), Field(lines, 3),
               Field(lines, 4), col = Field(lines, 5), lty = par("lty"))
    }
    polygon(x, y, border = col, col = NA)
  }
  # The hatch lines "x0", "y0" (one point of each) in the direction "xd",
  # "yd" inside the closed outline "x", "y", in colour "col", as polygon()
  # computes them a line at a time.
  HatchLines <- function(x, y, x0, y0, xd, yd, col) {
    m <- length(x)
    across <- length(x0)
    side <- xd * (matrix(y, across, m, byrow = TRUE) - y0) -
      yd * (matrix(x, across, m, byrow = TRUE) - x0) <= 0
    side <- side * 1L
    cross <- side[, -1L, drop = FALSE] - side[, -m, drop = FALSE]
    at <- which(cross != 0, arr.ind = TRUE)
    if (nrow(at) == 0) return(NULL)
    line <- at[, 1L]
    edge <- at[, 2L]
    x1 <- x[edge]
    y1 <- y[edge]
    x2 <- x[edge + 1L]
    y2 <- y[edge + 1L]
    lx0 <- x0[line]
    ly0 <- y0[line]
    t <- (((x1 - lx0) * (y2 - y1) - (y1 - ly0) * (x2 - x1)) /
            (xd * (y2 - y1) - yd * (x2 - x1)))
    # Along each line in turn; a closed outline's crossings of a line add
    # up to none, so the running count starts afresh on each line.
    o <- order(line, t)
    inside <- which(cumsum(cross[at][o]) != 0)
    lx <- lx0[o] + xd * t[o]
    ly <- ly0[o] + yd * t[o]
    list(lx[inside], ly[inside], lx[inside + 1L], ly[inside + 1L],
         rep(col, length(inside)))
  }
  # The persons "which" of "persons" (id and sex) at x, y, with the plot's
  # entries for them ("entries": affected and col as given to the package,
  # one per person): their symbols, hatched where affected, and their
  # labels below. A few calls for all of them, not a few per person: they
  # can be many.
  #
  # Helpers of functions that run for every picture are defined once, out
  # here: R compiles a function on its second call, so one defined anew at
  # every call and called twice is compiled again every time.
  Entry <- function(values, which, default) {
    value <- if (is.null(values)) rep(default, length(which))
             else values[which]
    value[is.na(value)] <- default
    value
  }
  DrawSymbols <- function(persons, which, x, y, entries, arguments) {
    affected <- Entry(entries$affected, which, 0) != 0
    col <- Entry(entries$col, which, 1)
    cex <- PlotCex(arguments)
    angle <- if (is.numeric(arguments$angle)) arguments$angle[1] else 45
    density <- if (is.numeric(arguments$density)) arguments$density[1]
               else 25
    size <- symbolSize * cex
    outlines <- SymbolOutlines(x, y, persons$sex[which], size)
    polygon(outlines$x, outlines$y, border = col, col = "white")
    if (any(affected)) {
      points <- rep(affected, outlines$points)
      HatchPolygons(outlines$x[points], outlines$y[points], col[affected],
                    density, angle)
    }
    text(x, outlines$bottom, persons$id[which], pos = 1, cex = cex, xpd = NA)
  }
  # The room a person drawn apart takes, in inches at 72 pixels an inch: a
  # column as wide as the widest name with a few pixels to spare, or 90
  # pixels; 60 pixels a row.
  ApartColumn <- function(labels, cex) {
    max(90 / 72, max(TextWidths(labels, cex), 0) + 10 / 72)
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
    if (dev.cur() == metrics$device) TextState()
    pitch <- max(TextWidths(persons$id[shown], cex), 2 * symbolSize * cex) +
      TextWidths("mm", cex)
    across <- max(1, min(length(shown), floor(par("pin")[1] / pitch)))
    down <- ceiling(length(shown) / across)
    plot.window(c(0, par("pin")[1]), c(-par("pin")[2], 0), xaxs = "i",
                yaxs = "i", asp = 1)
    k <- seq_along(shown) - 1
    inRow <- pmin(across, length(shown) - (k %/% across) * across)
    x <- par("pin")[1] / 2 + (k %% across - (inRow - 1) / 2) * pitch
    letter <- TextHeights("M", cex)
    rowHeight <- 2 * symbolSize * cex + 3 * letter
    y <- -par("pin")[2] / 2 + ((down - 1) / 2 - k %/% across) * rowHeight +
      letter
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
    strip <- length(apart) > 0 && !refusedAlready
    if (strip) {
      # In pixels at 72 dpi, so that a print picture has the same layout.
      size <- tryCatch(grDevices::dev.size("in") * 72,
                       error = function(e) c(0, 0))
      rows <- floor(size[2] * 0.75 / 60)
      column <- layout$column * 72
      width <- if (rows >= 1) ceiling(length(apart) / rows) * column / size[1]
               else Inf
      strip <- width <= 0.4
    }
    drawing$refused <- FALSE
    drawing$asPersons <- FALSE
    drawing$stray <- stray
    if (strip) par(fig = c(0, 1 - width, 0, 1))
    labels$placeholders <- if (refusedAlready) character() else placeholders
    on.exit(labels$placeholders <- character())
    result <- do.call(plotter, c(list(x), arguments))
    labels$placeholders <- character()
    if (length(stray) > 0) Note("apart", "stray", HexEach(id[stray]))
    if (drawing$refused) {
      # A refusal drawn as the persons shows all of them; one drawn as its
      # reason shows nobody, and the reason is reported.
      if (!drawing$asPersons)
        if (length(apart) > 0) Note("apart", "named", HexEach(id[apart]))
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
    if (length(apart) > 0)
      Note("apart", if (drawn) "drawn" else "named", HexEach(id[apart]))
    if (length(onlyOne) > 0)
      Note("added", HexEach(placeholders),
           ifelse(is.na(dadid[onlyOne]), "father", "mother"),
           HexEach(id[onlyOne]))
    invisible(result)
  }
  # The line that says what a dashed grey symbol is, centred at the foot
  # of the picture, made smaller where the picture is too narrow for it.
  LegendCex <- function() 0.75
  DrawLegend <- function(cex) {
    if (dev.cur() == metrics$device) TextState()
    device <- par("din")
    legendCex <- LegendCex()
    wide <- TextWidths(placeholderLegend, legendCex, 3)
    if (wide > device[1] - 8 / 72) legendCex <- legendCex *
      (device[1] - 8 / 72) / wide
    high <- TextHeights(placeholderLegend, legendCex)
    # Centred on the font's height: without an adj R centres a text on its
    # own letters, measuring each of them, which for this line costs more
    # than the rest of the picture's text.
    text(grconvertX(device[1] / 2, "inches", "user"),
         grconvertY(high * 0.79 + 4 / 72, "inches", "user"), placeholderLegend,
         adj = c(0.5, 0.5), cex = legendCex, font = 3, col = placeholderGrey,
         xpd = NA)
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
  Size <- function(value, default) {
    value <- tryCatch(eval(value, globalenv()), error = function(e) NULL)
    if (is.numeric(value) && length(value) == 1 && is.finite(value) &&
        value >= 1) value else default
  }
  StartPicture <- function(statement) {
    call <- match.call(grDevices::png, statement)
    metrics$device <- 0L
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
    TextState(sizing$device, sizing$res)
    ForgetLabels()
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
    # An unknown parent is the one past the last, on row -1.
    fatherAt <- ifelse(is.na(father), n + 1L, father)
    motherAt <- ifelse(is.na(mother), n + 1L, mother)
    couple <- which(!is.na(father) & !is.na(mother))
    for (round in seq_len(n + 1L)) {
      rows <- c(row, -1L)
      next_ <- pmin.int(pmax.int(rows[fatherAt], rows[motherAt]) + 1L, n)
      level <- pmax.int(next_[father[couple]], next_[mother[couple]])
      # Parents of several children take the lowest row any asks for: in
      # rising order, so that of a parent's rows the last, the lowest, stays.
      parents <- c(father[couple], mother[couple])
      levels <- c(level, level)
      rising <- order(levels)
      parents <- parents[rising]
      next_[parents] <- pmax.int(next_[parents], levels[rising])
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
    widths <- TextWidths(rows$label, cex)
    pitch <- (max(widths, 0) + TextWidths("m", cex)) * 72
    across <- max(tabulate(rows$row + 1L))
    down <- length(unique(rows$row))
    width <- (across * 1.1 + 1) * pitch + (mar[2] + mar[4]) * line * 72
    height <- down * pitch * 1.5 + (mar[1] + mar[3]) * line * 72
    if (length(apart) > 0 && related) {
      perColumn <- max(floor(height * 0.75 / 60), 1)
      width <- width + ceiling(length(apart) / perColumn) * column * 72
    }
    if (legend) {
      width <- max(width, (TextWidths(placeholderLegend, LegendCex(), 3) +
                           12 / 72) * 72)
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
    TextState(dev.cur(), 72)
    on.exit({
      dev.off()
      dev.set(sizing$device)
      unlink(call$filename)
      TextState(sizing$device, sizing$res)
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

  # Every text the package writes while a picture is open is a label.
  # Where each is drawn is kept as it is drawn, in inches from the device's
  # lower left corner, with the region it is clipped to; the labels are
  # measured once the picture is drawn, all at once. Kept with "<<-" in
  # lists of this frame, which grow in place: a list in an environment is
  # copied whole at every element added.
  labels <- new.env()
  labels$watching <- FALSE
  labels$placeholders <- character()
  labelCount <- 0L
  labelTexts <- list()
  labelNumbers <- list()
  # Where a label is anchored (x, y), pos (NA: none), offset, cex, font
  # (NA: the device's), adj (x, y) and the region it is clipped to (left,
  # right, bottom, top; NA: the device).
  labelFields <- 12L
  ForgetLabels <- function() {
    labelCount <<- 0L
    labelTexts <<- list()
    labelNumbers <<- list()
  }
  # A text() call's labels: the texts, where they are anchored, pos and
  # offset (one each), and the call's cex, font (NA: the device's), adj and
  # clipping region (NA: the device).
  KeepLabels <- function(x, y, text, adj, pos, offset, cex, font, xpd) {
    if (!is.numeric(x) || !is.numeric(y)) {
      xy <- grDevices::xy.coords(x, y, recycle = TRUE, setLab = FALSE)
      x <- xy$x
      y <- xy$y
    } else if (length(x) != length(y) && length(x) > 0 && length(y) > 0) {
      x <- rep_len(x, max(length(x), length(y)))
      y <- rep_len(y, length(x))
    }
    text <- as.character(text)
    n <- max(length(x), length(text))
    if (n == 0 || length(x) == 0 || length(y) == 0 || length(text) == 0)
      return(invisible())
    clip <- if (isFALSE(xpd)) {
      c(grconvertX(0:1, "npc", "inches"), grconvertY(0:1, "npc", "inches"))
    } else if (isTRUE(xpd)) {
      c(grconvertX(0:1, "nfc", "inches"), grconvertY(0:1, "nfc", "inches"))
    } else {
      rep(NA_real_, 4)
    }
    style <- c(if (is.null(cex) || all(is.na(cex))) 1 else cex[1],
               if (is.null(font) || length(font) == 0) NA else font[1],
               if (length(adj) >= 1 && !is.na(adj[1])) adj[1] else 0.5,
               if (length(adj) >= 2 && !is.na(adj[2])) adj[2] else 0.5,
               clip)
    # One row of numbers a label (labelFields), the texts apart.
    cx <- grconvertX(rep_len(x, n), "user", "inches")
    cy <- grconvertY(rep_len(y, n), "user", "inches")
    pos <- if (is.null(pos)) NA_real_ else pos
    numbers <- if (n == 1) c(cx, cy, pos[1], offset[1], style)
               else t(cbind(cx, cy, rep_len(pos, n), rep_len(offset, n),
                            matrix(style, n, 8, byrow = TRUE)))
    labelCount <<- labelCount + 1L
    labelTexts[[labelCount]] <<- rep_len(text, n)
    labelNumbers[[labelCount]] <<- as.vector(numbers)
    invisible()
  }
  Field <- function(calls, i) unlist(lapply(calls, `[[`, i), use.names = FALSE)
  # The boxes of the picture's labels, one vector a field; text that is
  # empty has none.
  LabelBoxes <- function() {
    if (labelCount == 0) return(NULL)
    text <- unlist(labelTexts[seq_len(labelCount)], use.names = FALSE)
    numbers <- matrix(unlist(labelNumbers[seq_len(labelCount)],
                             use.names = FALSE),
                      ncol = labelFields, byrow = TRUE)
    cx <- numbers[, 1]
    cy <- numbers[, 2]
    pos <- numbers[, 3]
    offset <- numbers[, 4]
    style <- numbers[, 5:12, drop = FALSE]
    each <- seq_along(text)
    w <- h <- away <- numeric(length(text))
    look <- paste(style[, 1], style[, 2])[each]
    for (one in unique(look)) {
      mine <- which(look == one)
      cex <- style[each[mine[1]], 1]
      font <- style[each[mine[1]], 2]
      w[mine] <- TextWidths(text[mine], cex, font)
      h[mine] <- TextHeights(text[mine], cex, font)
      away[mine] <- offset[mine] * TextWidths("M", cex)
    }
    left <- cx - style[each, 3] * w
    bottom <- cy - style[each, 4] * h
    placed <- which(!is.na(pos))
    if (length(placed) > 0) {
      p <- pos[placed]
      left[placed] <- ifelse(p %in% c(1, 3), cx[placed] - w[placed] / 2,
                             ifelse(p == 2, cx[placed] - away[placed] - w[placed],
                                    cx[placed] + away[placed]))
      bottom[placed] <- ifelse(p == 1, cy[placed] - away[placed] - h[placed],
                               ifelse(p == 3, cy[placed] + away[placed],
                                      cy[placed] - h[placed] / 2))
    }
    clip <- style[each, 5:8, drop = FALSE]
    device <- is.na(clip[, 1])
    if (any(device)) {
      din <- par("din")
      clip[device, ] <- rep(c(0, din[1], 0, din[2]), each = sum(device))
    }
    keep <- nzchar(text)
    list(text = text[keep], left = left[keep], right = (left + w)[keep],
         bottom = bottom[keep], top = (bottom + h)[keep],
         clipLeft = clip[keep, 1], clipRight = clip[keep, 2],
         clipBottom = clip[keep, 3], clipTop = clip[keep, 4])
  }
  original <- graphics:::text.default
  # Text is drawn as it would be when no picture of the run is open; while
  # one is, through Watched.
  WatchedText <- function(x, ...) {
    if (watcher$watching || length(watcher$placeholders) > 0) Watched(x, ...)
    else original(x, ...)
  }
  Watched <- function(x, y = NULL, labels = seq_along(x$x), adj = NULL,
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
      words <- if (missing(labels)) y else labels
      at <- if (missing(labels)) NULL else y
      # Plain numbers and words, as the package draws its labels, are kept
      # as they are; anything else is looked at more closely, and a text
      # that cannot be placed is left out of the check, not drawn amiss.
      if (is.numeric(x) && is.numeric(at) && is.character(words) &&
          (is.null(adj) || is.numeric(adj)) &&
          (is.null(pos) || is.numeric(pos)) && is.numeric(offset) &&
          (is.null(cex) || is.numeric(cex)) &&
          (is.null(font) || is.numeric(font))) {
        KeepLabels(x, at, words, adj, pos, offset, cex, font, xpd)
      } else {
        tryCatch(KeepLabels(x, at, words, adj, pos, offset, cex, font, xpd),
                 error = function(e) NULL)
      }
    }
    if (missing(labels)) {
      original(x, y, adj = adj, pos = pos, offset = offset, vfont = vfont,
               cex = cex, col = col, font = font, ...)
    } else {
      original(x, y, labels, adj, pos, offset, vfont, cex, col, font, ...)
    }
  }
  watched <- list2env(list(original = original, watcher = labels,
                           KeepLabels = KeepLabels), parent = environment())
  environment(Watched) <- watched
  watched$Watched <- Watched
  environment(WatchedText) <- watched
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
  # Only while the package draws a picture with placeholders; otherwise
  # the call goes through as it came.
  WatchedPolygon <- function(...) {
    if (length(labels$placeholders) == 0) shapes$polygon(...)
    else DashedPolygon(...)
  }
  WatchedRect <- function(...) {
    if (length(labels$placeholders) == 0) shapes$rect(...)
    else DashedRect(...)
  }
  DashedPolygon <- function(x, y = NULL, density = NULL, angle = 45,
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
  DashedRect <- function(xleft, ybottom, xright, ytop, density = NULL,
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
    n <- length(boxes$text)
    overlapping <- logical(n)
    order <- order(boxes$left)
    # A picture's few labels pair by pair at once; many in a sweep from
    # left to right, which looks only at the boxes that reach each other.
    if (n > 1 && n <= 256) {
      rank <- integer(n)
      rank[order] <- seq_len(n)
      pairs <- outer(rank, rank, "<") &
        outer(boxes$right - slack, boxes$left, ">") &
        outer(boxes$top, boxes$top, pmin) -
          outer(boxes$bottom, boxes$bottom, pmax) > slack
      pairs[is.na(pairs)] <- FALSE
      overlapping <- rowSums(pairs) > 0 | colSums(pairs) > 0
      order <- integer()
    }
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
    TextState()
    boxes <- LabelBoxes()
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
    # The device's number may be given to a device of the script's own,
    # whose text is measured as it comes.
    metrics$device <- 0L
    invisible()
  }

  drawingCalls <- c("png", "plot", "title", "dev.off", "setwd", "dir.create")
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
    ForgetLabels()
    metrics$widths <- new.env(hash = TRUE)
    metrics$heights <- new.env(hash = TRUE)
    Mark("started")
    picture <- NULL
    skipping <- FALSE
    while (Pull()) {
      head <- if (is.call(statement) && is.name(statement[[1]]))
        as.character(statement[[1]]) else ""
      if (skipping) {
        if (identical(head, "dev.off")) {
          Tell("done", 0)
          picture <- NULL
          skipping <- FALSE
        }
        next
      }
      if (identical(head, "<-") && identical(statement[[2]],
                                             as.name("mainDir"))) {
        Tell("case")
        caseFolder <- NULL
        folderEntered <- TRUE
      }
      if (identical(head, "png")) {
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
      if (identical(head, "dev.off") && !is.null(picture)) {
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
      if (identical(head, "setwd")) {
        folderEntered <- !failed
        caseFolder <- if (failed) {
          tryCatch(as.character(eval(statement[[2]], globalenv()))[1],
                   error = function(e) "")
        } else {
          getwd()
        }
      }
      if (identical(head, "png") && !failed && !is.null(sizing$call)) {
        PictureOpened()
      }
      # What the script defines may replace the keep-going lines or the
      # package's functions, which are watched again; what draws does not.
      if (!(head %in% drawingCalls)) {
        Watch()
        Account()
      }
      if (identical(head, "dev.off") && !is.null(picture)) {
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

# Converts a folder of case files with quillfern-cli, runs the command script
# in R with the stand-in Kestrova package, and checks the pictures it draws.
#
#   Rscript run_case_folder.R --cli PATH --package DIR --folder DIR --work DIR
#       [--recursive] --pictures FILE [--titles FILE]
#
# --pictures names a file listing every picture the script must draw, one per
# line relative to the folder ("#" lines are comments). A line "! PICTURE" is
# a pedigree that the package refuses: the plain script must stop there, and
# with --keep-going the script must report it and draw every picture.
# --titles names a file listing, in script order, the title drawn on every
# picture. Both files are UTF-8.
#
# Everything happens below --work, which is emptied first: the library the
# package is installed into, and a copy of the folder for each run, since the
# script draws its pictures next to the cases. Exit status 0 when every check
# passes, 1 otherwise.

Usage <- function(problem) {
  cat("run_case_folder.R:", problem, "\n", file = stderr())
  quit(status = 2)
}

ParseArgs <- function(argv) {
  args <- list(recursive = FALSE)
  i <- 1
  while (i <= length(argv)) {
    option <- argv[i]
    if (option == "--recursive") {
      args$recursive <- TRUE
    } else if (option %in% c("--cli", "--package", "--folder", "--work",
                             "--pictures", "--titles")) {
      if (i == length(argv)) Usage(paste(option, "needs a value"))
      i <- i + 1
      args[[sub("^--", "", option)]] <- argv[i]
    } else {
      Usage(paste("unknown option", option))
    }
    i <- i + 1
  }
  for (needed in c("cli", "package", "folder", "work", "pictures")) {
    if (is.null(args[[needed]])) Usage(paste0("--", needed, " is needed"))
  }
  args
}

failures <- character()
Check <- function(ok, ...) {
  if (!isTRUE(ok)) failures <<- c(failures, paste0(...))
  invisible(ok)
}

# Every file below "root", as paths relative to it.
FilesBelow <- function(root) {
  sort(list.files(root, recursive = TRUE, all.files = TRUE))
}

InstallPackage <- function(package, library) {
  dir.create(library)
  output <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "INSTALL", "--no-docs",
                      paste0("--library=", shQuote(library)),
                      shQuote(package)),
                    stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(output, "status"))) {
    cat(output, sep = "\n")
    cat("FAILED: could not install the stand-in Kestrova package\n")
    quit(status = 1)
  }
}

# Copies the case folder into "<work>/<run>/case folder", converts it into
# "<work>/<run>/Rcommands.R" and sources that script with Rscript, as a user
# does, from "<work>/<run>". Returns the script's bytes as text, R's output
# and exit status, and the files that running the script added, relative to
# the copied folder.
ConvertAndRun <- function(args, library, run, keepGoing) {
  root <- file.path(args$work, run)
  cases <- file.path(root, "case folder")  # a blank in the path on purpose
  dir.create(cases, recursive = TRUE)
  file.copy(list.files(args$folder, full.names = TRUE, all.files = TRUE,
                       no.. = TRUE),
            cases, recursive = TRUE)
  before <- FilesBelow(root)
  script <- file.path(root, "Rcommands.R")

  cliOutput <- system2(args$cli,
                       c(if (args$recursive) "--recursive",
                         if (keepGoing) "--keep-going",
                         "--output", shQuote(script), shQuote(cases)),
                       stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(cliOutput, "status")) || !file.exists(script)) {
    cat(cliOutput, sep = "\n")
    cat("FAILED: quillfern-cli did not write the command script\n")
    quit(status = 1)
  }
  before <- c(before, "Rcommands.R")

  # Every title drawn is recorded, in UTF-8, beside the script. After the
  # script, the session must be as R left it: no device open and none of
  # the functions masked that the keep-going lines redefine.
  titles <- file.path(root, "titles.txt")
  sourceScript <- paste(
      "title <- function(main, ...) {",
      "cat(enc2utf8(main), \"\\n\", sep = \"\",",
      "file = commandArgs(TRUE)[2], append = TRUE);",
      "graphics::title(main, ...) };",
      "source(commandArgs(TRUE)[1]);",
      "if (!is.null(grDevices::dev.list()))",
      "stop(\"a graphics device is still open\");",
      "masked <- intersect(c(\"png\", \"plot\", \"KestrovaPedigree\",",
      "\".keepGoing\"), ls(globalenv(), all.names = TRUE));",
      "if (length(masked) > 0) stop(\"left defined: \",",
      "paste(masked, collapse = \", \"));",
      "if (!identical(png, grDevices::png) ||",
      "!identical(plot, base::plot) ||",
      "!identical(KestrovaPedigree, Kestrova::KestrovaPedigree))",
      "stop(\"png, plot or KestrovaPedigree is not R's own\")")
  owd <- setwd(root)
  rOutput <- suppressWarnings(system2(
      file.path(R.home("bin"), "Rscript"),
      c("-e", shQuote(sourceScript), shQuote(script), shQuote(titles)),
      stdout = TRUE, stderr = TRUE,
      env = paste0("R_LIBS=", shQuote(library))))
  setwd(owd)

  # R reads the script in every locale only while its code is plain ASCII.
  text <- readBin(script, "raw", file.size(script))
  lines <- split(text, cumsum(c(0L, head(text == as.raw(0x0a), -1))))
  code <- Filter(function(line) line[1] != charToRaw("#"), lines)
  Check(all(vapply(code, function(line) all(line <= as.raw(0x7f)),
                   logical(1))),
        run, ": a line outside the comments holds a byte above 0x7F")

  added <- setdiff(FilesBelow(root), c(before, "titles.txt"))
  inFolder <- startsWith(added, "case folder/")
  Check(all(inFolder), run, ": the script wrote outside the case folder: ",
        paste(added[!inFolder], collapse = ", "))
  list(script = readChar(script, file.size(script), useBytes = TRUE),
       rOutput = rOutput,
       rStatus = if (is.null(attr(rOutput, "status"))) 0
                 else attr(rOutput, "status"),
       drawn = sub("^case folder/", "", added[inFolder]),
       titles = if (file.exists(titles)) readLines(titles, encoding = "UTF-8")
                else character(),
       cases = cases)
}

# The pictures that the script's png() lines name, in script order, relative
# to the case folder. The R parser undoes the quoting of the names.
PicturesOfScript <- function(script, cases) {
  pictures <- character()
  mainDir <- subDir <- ""
  for (line in strsplit(script, "\r\n", fixed = TRUE)[[1]]) {
    if (startsWith(line, "mainDir <- ")) {
      mainDir <- parse(text = line)[[1]][[3]]
    } else if (startsWith(line, "subDir <- ")) {
      subDir <- parse(text = line)[[1]][[3]]
    } else if (startsWith(line, "png(")) {
      pictures <- c(pictures, file.path(mainDir, subDir,
                                        parse(text = line)[[1]][[2]]))
    }
  }
  prefix <- paste0(cases, "/")
  Check(all(startsWith(pictures, prefix)),
        "the script draws pictures outside the case folder")
  sub(prefix, "", pictures, fixed = TRUE)
}

# A well-formed PNG file of 500 by 450 pixels: the signature, then chunks
# (4-byte big-endian length, type, data, CRC) from IHDR to IEND that end
# exactly at the end of the file, with image data in between.
PngProblem <- function(path) {
  bytes <- readBin(path, "raw", file.size(path))
  BigEndian <- function(at) sum(as.numeric(bytes[at + 0:3]) * 256^(3:0))
  signature <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))
  if (length(bytes) < 8 || !identical(bytes[1:8], signature)) {
    return("not a PNG file")
  }
  types <- character()
  at <- 9
  while (at + 12 <= length(bytes) + 1) {
    size <- BigEndian(at)
    type <- rawToChar(bytes[at + 4:7])
    if (at + 12 + size > length(bytes) + 1) return("a chunk is cut off")
    if (type == "IHDR" && size >= 8) {
      width <- BigEndian(at + 8)
      height <- BigEndian(at + 12)
    }
    types <- c(types, type)
    at <- at + 12 + size
  }
  if (at != length(bytes) + 1) return("bytes after the last chunk")
  if (length(types) < 3 || types[1] != "IHDR" || types[length(types)] != "IEND" ||
      !("IDAT" %in% types)) {
    return(paste("chunks", paste(types, collapse = " ")))
  }
  if (width != 500 || height != 450) {
    return(sprintf("%g by %g pixels", width, height))
  }
  NULL
}

CheckPictures <- function(result, expected, run) {
  drawn <- result$drawn
  missing <- setdiff(expected, drawn)
  extra <- setdiff(drawn, expected)
  Check(length(missing) == 0, run, ": pictures missing: ",
        paste0("\"", missing, "\"", collapse = ", "))
  Check(length(extra) == 0, run, ": files that should not be there: ",
        paste0("\"", extra, "\"", collapse = ", "))
  for (picture in intersect(drawn, expected)) {
    problem <- PngProblem(file.path(result$cases, picture))
    Check(is.null(problem), run, ": \"", picture, "\": ", problem)
  }
}

ShowOutput <- function(result, run) {
  cat("---- R output,", run, "----\n")
  cat(result$rOutput, sep = "\n")
}

args <- ParseArgs(commandArgs(trailingOnly = TRUE))
dir.create(dirname(args$work), recursive = TRUE, showWarnings = FALSE)
args$work <- file.path(normalizePath(dirname(args$work)), basename(args$work))
args$folder <- normalizePath(args$folder, mustWork = TRUE)
unlink(args$work, recursive = TRUE)
dir.create(args$work, recursive = TRUE)
library <- file.path(args$work, "library")
InstallPackage(normalizePath(args$package), library)

plain <- ConvertAndRun(args, library, "plain", keepGoing = FALSE)
lines <- readLines(args$pictures, encoding = "UTF-8")
lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
refused <- sub("^! ", "", lines[startsWith(lines, "! ")])
expected <- sub("^! ", "", lines)

if (length(refused) == 0) {
  Check(plain$rStatus == 0, "R stopped with an error")
  CheckPictures(plain, expected, "plain script")
  if (!is.null(args$titles)) {
    titles <- readLines(args$titles, encoding = "UTF-8")
    Check(identical(plain$titles, titles), "the titles drawn are ",
          paste0("\"", plain$titles, "\"", collapse = ", "), ", not ",
          paste0("\"", titles, "\"", collapse = ", "))
  }
  ShowOutput(plain, "plain script")
} else {
  # The plain script stops at the first refused pedigree in script order:
  # the pictures before it are drawn, none after it. (Whether the refused
  # picture's own file exists depends on how R closes the open device.)
  order <- PicturesOfScript(plain$script, plain$cases)
  Check(setequal(order, expected),
        "the script's pictures differ from the expected ones: ",
        paste0("\"", order, "\"", collapse = ", "))
  first <- match(TRUE, order %in% refused)
  Check(plain$rStatus != 0, "plain script: R did not stop at a refusal")
  CheckPictures(list(drawn = setdiff(plain$drawn, order[first]),
                     cases = plain$cases),
                head(order, first - 1), "plain script")
  ShowOutput(plain, "plain script")

  keepGoing <- ConvertAndRun(args, library, "keep going", keepGoing = TRUE)
  Check(keepGoing$rStatus == 0, "keep going: R stopped with an error")
  CheckPictures(keepGoing, expected, "keep going")
  for (picture in expected) {
    named <- grepl(paste0("\"", basename(picture), "\""), keepGoing$rOutput,
                   fixed = TRUE)
    Check(any(named) == (picture %in% refused), "keep going: \"", picture,
          if (picture %in% refused) "\" refused without a message naming it"
          else "\" was drawn but reported as refused")
  }
  ShowOutput(keepGoing, "keep going")

  # The option adds lines right after the eight header lines and lines that
  # remove their definitions at the end (what they do, ConvertAndRun checks),
  # and changes nothing else (the two runs differ only in the folder they
  # convert).
  header <- regmatches(plain$script,
                       regexpr("^([^\r\n]*\r\n){8}", plain$script))
  rest <- substring(plain$script, nchar(header) + 1)
  script <- gsub(keepGoing$cases, plain$cases, keepGoing$script, fixed = TRUE)
  added <- substring(script, nchar(header) + 1)
  at <- regexpr(rest, added, fixed = TRUE)
  end <- substring(added, at + nchar(rest))
  Check(length(header) == 1 && nchar(rest) > 0 &&
          startsWith(script, header) && at > 1 &&
          grepl("^\r\n([^\r\n]+\r\n)+$", end),
        "keep going: the script differs from the plain one by more than ",
        "lines after the header and at the end")
}

if (length(failures) > 0) {
  cat(paste("FAILED:", failures), sep = "\n")
  cat("The runs are kept in", args$work, "\n")
  quit(status = 1)
}
cat("passed:", length(expected), "pictures checked\n")

# The goals of pictures sized to their pedigrees, checked in real R with the
# tests' stand-in Kestrova package:
#   Rscript bench/label_fit.R --cli QUILLFERN-CLI --package DIR --work DIR
#       [--typical FOLDER]... [--runs N]
# (bench/label_fit.sh fills these in.)
#
# 1. Generated pedigrees with 2 to 30 persons on a row and names of 10 to 60
#    characters, drawn fitted: the driver's legibility check finds no label
#    cut or overlapping, and neither does an independent look at the
#    pixels: no dark pixel in the outermost 2 columns or rows of a picture.
#    The same pedigrees at the script's size, for comparison.
# 2. The tests' typical cases (each --typical folder, subfolders included):
#    how many pictures fitting changes in size.
# 3. Drawing time per picture at 300 dpi against screen pictures, median of
#    --runs runs of each, one R process, every picture drawn again.
# Prints the figures; exit status 1 when a goal is missed.

args <- commandArgs(trailingOnly = TRUE)
Option <- function(name, default = NULL, several = FALSE) {
  at <- which(args == name)
  if (length(at) == 0) return(default)
  values <- args[at + 1]
  if (several) values else values[1]
}
cli <- Option("--cli")
package <- Option("--package")
work <- Option("--work")
typical <- Option("--typical", character(), several = TRUE)
runs <- as.integer(Option("--runs", "3"))
if (is.null(cli) || is.null(package) || is.null(work))
  stop("--cli, --package and --work are needed")
for (needed in c("png", "jsonlite")) {
  if (!requireNamespace(needed, quietly = TRUE))
    stop("the R package ", needed, " is needed (Debian: r-cran-", needed, ")")
}

unlink(work, recursive = TRUE)
dir.create(work, recursive = TRUE)
library <- file.path(work, "library")
dir.create(library)
if (system2(file.path(R.home("bin"), "R"),
            c("CMD", "INSTALL", "--no-docs", paste0("--library=", library),
              shQuote(package)), stdout = FALSE, stderr = FALSE) != 0)
  stop("the stand-in Kestrova package did not install")
Sys.setenv(R_LIBS = library, R_LIBS_USER = "/nonexistent")

# A case file: two parents and "across" children on the row below, every
# name "length" characters long; "deep" adds a grandparent couple above
# each parent.
CaseText <- function(across, length, deep) {
  Name <- function(what) {
    text <- paste0(what, " ", strrep("abcdefghij", 7))
    substr(text, 1, length)
  }
  persons <- c(Name("Father"), Name("Mother"),
               vapply(seq_len(across), function(k) Name(sprintf("Child %02d", k)), ""))
  male <- c(TRUE, FALSE, seq_len(across) %% 2 == 0)
  links <- unlist(lapply(seq_len(across) + 2L, function(k) c(0L, k - 1L, 1L, k - 1L)))
  if (deep) {
    first <- length(persons)
    persons <- c(persons, Name("Grandfather 1"), Name("Grandmother 1"),
                 Name("Grandfather 2"), Name("Grandmother 2"))
    male <- c(male, TRUE, FALSE, TRUE, FALSE)
    links <- c(links, first, 0L, first + 1L, 0L, first + 2L, 1L, first + 3L, 1L)
  }
  lines <- c("#Output from the kinship program", "Case export", "3.1",
             "\"Generated for the label check\"", length(persons))
  for (i in seq_along(persons)) {
    lines <- c(lines, paste0("\"", persons[i], "\""), "Reference",
               "15 (Consider dropouts)", "Identifiler",
               if (male[i]) "#TRUE#" else "#FALSE#", "0 (Peak heights)")
  }
  c(lines, "Relations", "Common to all hypotheses", "--", length(links) / 2,
    links, 1, "Hypothesis", "\"Family\"", 0, 0, 0)
}

generated <- file.path(work, "generated")
dir.create(generated)
shapes <- expand.grid(across = c(2L, 5L, 10L, 20L, 30L),
                      length = c(10L, 25L, 40L, 60L), deep = c(FALSE, TRUE))
for (i in seq_len(nrow(shapes))) {
  s <- shapes[i, ]
  writeLines(CaseText(s$across, s$length, s$deep),
             file.path(generated, sprintf("Row %02d names %02d%s.kvr",
                                          s$across, s$length,
                                          if (s$deep) " deep" else "")),
             sep = "\r\n")
}

# Draws "folder" with the options given; the pictures of the run's JSON.
Draw <- function(folder, ..., recursive = FALSE) {
  json <- tempfile(fileext = ".json", tmpdir = work)
  status <- system2(cli, c("--draw", "--redraw", "--jobs", "1",
                           if (recursive) "--recursive", ...,
                           "--output", shQuote(tempfile(fileext = ".R", tmpdir = work)),
                           "--json", shQuote(json), shQuote(folder)),
                    stdout = FALSE, stderr = FALSE)
  if (!file.exists(json)) stop("quillfern-cli wrote no JSON (status ", status, ")")
  outcome <- jsonlite::fromJSON(json, simplifyVector = FALSE)
  pictures <- unlist(lapply(outcome$files, `[[`, "pictures"), recursive = FALSE)
  Number <- function(value) if (is.null(value)) NA_integer_ else as.integer(value)
  data.frame(
    path = vapply(pictures, function(p) file.path(p$folder, p$file), ""),
    width = vapply(pictures, function(p) Number(p$width), 0L),
    height = vapply(pictures, function(p) Number(p$height), 0L),
    cut = vapply(pictures, function(p) Number(p$labels$cut), 0L),
    overlapping = vapply(pictures, function(p) Number(p$labels$overlapping), 0L),
    stringsAsFactors = FALSE)
}

# Dark pixels in the outermost "band" columns and rows of the PNG.
DarkAtEdge <- function(path, band = 2) {
  image <- png::readPNG(path)
  grey <- if (length(dim(image)) == 3)
    (image[, , 1] + image[, , 2] + image[, , 3]) / 3 else image
  rows <- nrow(grey)
  columns <- ncol(grey)
  edge <- c(grey[seq_len(band), ], grey[rows - seq_len(band) + 1, ],
            grey[, seq_len(band)], grey[, columns - seq_len(band) + 1])
  sum(edge < 0.5)
}

failed <- FALSE
Goal <- function(ok, text) {
  cat(if (ok) "  met:    " else "  MISSED: ", text, "\n", sep = "")
  if (!ok) failed <<- TRUE
}

cat("1. Generated pedigrees:", nrow(shapes), "pictures\n")
script <- Draw(generated, "--size", "script")
fitted <- Draw(generated)
fitted$dark <- vapply(fitted$path, DarkAtEdge, 0L)
script$dark <- vapply(script$path, DarkAtEdge, 0L)
cat(sprintf("   the script's size: %d with labels cut, %d with labels overlapping, %d with dark edge pixels\n",
            sum(script$cut > 0), sum(script$overlapping > 0), sum(script$dark > 0)))
cat(sprintf("   fitted:            %d with labels cut, %d with labels overlapping, %d with dark edge pixels; widths %d to %d, heights %d to %d\n",
            sum(fitted$cut > 0), sum(fitted$overlapping > 0), sum(fitted$dark > 0),
            min(fitted$width), max(fitted$width), min(fitted$height), max(fitted$height)))
Goal(all(fitted$cut == 0) && all(fitted$overlapping == 0),
     "fitted: no label cut or overlapping (the driver's check)")
Goal(all(fitted$dark == 0), "fitted: no dark pixel in the outer 2 columns and rows")

if (length(typical) > 0) {
  cat("2. Typical cases\n")
  changed <- 0L
  total <- 0L
  for (folder in typical) {
    copy <- file.path(work, "typical", basename(folder))
    dir.create(copy, recursive = TRUE)
    file.copy(list.files(folder, full.names = TRUE), copy, recursive = TRUE)
    pictures <- Draw(copy, recursive = TRUE)
    grown <- pictures[pictures$width != 500 | pictures$height != 450, ]
    changed <- changed + nrow(grown)
    total <- total + nrow(pictures)
    for (k in seq_len(nrow(grown)))
      cat(sprintf("   grown: %s, %d x %d\n", basename(grown$path[k]),
                  grown$width[k], grown$height[k]))
  }
  cat(sprintf("   %d of %d pictures changed in size\n", changed, total))
}

cat("3. Drawing time, one R process, median of", runs, "runs each, screen and print in turn\n")
Times <- function(folder, recursive) {
  both <- vapply(seq_len(runs), function(r) {
    c(system.time(Draw(folder, recursive = recursive))[["elapsed"]],
      system.time(Draw(folder, "--picture", "print",
                       recursive = recursive))[["elapsed"]])
  }, c(0, 0))
  c(screen = median(both[1, ]), print = median(both[2, ]))
}
if (length(typical) > 0) {
  t <- Times(file.path(work, "typical"), TRUE)
  cat(sprintf("   typical cases: screen %.2f s, print %.2f s: print takes %.2f times as long\n",
              t[["screen"]], t[["print"]], t[["print"]] / t[["screen"]]))
  Goal(t[["print"]] <= 2 * t[["screen"]],
       "typical cases: 300 dpi within 2x the screen pictures' time")
}
t <- Times(generated, FALSE)
cat(sprintf("   generated pedigrees (up to %d x %d at 72 dpi): screen %.2f s, print %.2f s: %.2f times as long\n",
            max(fitted$width), max(fitted$height), t[["screen"]], t[["print"]],
            t[["print"]] / t[["screen"]]))

unlink(work, recursive = TRUE)
quit(status = if (failed) 1 else 0)

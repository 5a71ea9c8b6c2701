# Draws a folder of DVI cases with quillfern-cli --draw and the stand-in
# Kestrova package, and checks that every person of every family is in its
# picture or named beside it: the persons with neither a parent nor a child
# (whom the package leaves out) drawn apart beside the family, in the
# picture's pixels, and the account in the summary, --verbose and the
# report; and that a family's missing person whom its second pedigree
# names in no relation is not drawn, and the account says so.
#
#   Rscript drawn_apart.R --cli PATH --package DIR --folder DIR --work DIR
#
# The folder is tests/r/cases/dvi-apart. Exit status 0 when every check
# passes, 1 otherwise, 77 where the png package is missing.

argv <- commandArgs(trailingOnly = TRUE)
args <- list()
for (i in seq(1, length(argv) - 1, by = 2))
  args[[sub("^--", "", argv[i])]] <- argv[i + 1]
if (!requireNamespace("png", quietly = TRUE)) {
  cat("the png package is missing (scripts/setup installs it): skipped\n")
  quit(status = 77)
}

failures <- character()
Check <- function(ok, ...) {
  if (!isTRUE(ok)) failures <<- c(failures, paste0(...))
  invisible(ok)
}

unlink(args$work, recursive = TRUE)
library <- file.path(args$work, "library")
dir.create(library, recursive = TRUE)
installed <- system2(file.path(R.home("bin"), "R"),
                     c("CMD", "INSTALL", "--no-docs",
                       paste0("--library=", shQuote(library)),
                       shQuote(args$package)), stdout = TRUE, stderr = TRUE)
if (!is.null(attr(installed, "status"))) {
  cat(installed, sep = "\n")
  cat("FAILED: could not install the stand-in Kestrova package\n")
  quit(status = 1)
}
cases <- file.path(args$work, "case folder")
dir.create(cases)
file.copy(list.files(args$folder, full.names = TRUE), cases)
script <- file.path(args$work, "Rcommands.R")
output <- system2(args$cli, c("--draw", "--verbose", "--jobs", "1", "-o",
                              shQuote(script), shQuote(cases)),
                  stdout = TRUE, stderr = TRUE,
                  env = paste0("R_LIBS=", shQuote(library)))
Check(is.null(attr(output, "status")), "quillfern-cli failed")

# The account, from the pedigrees the script defines.
crowd <- paste(paste("Person", LETTERS[3:14]), collapse = ", ")
stray <- paste("missing person not drawn: the family's second pedigree",
               "names no missing person")
for (line in c(
    "4 of 4 pictures drawn",
    "1 picture with persons drawn apart (no parent or child in the pedigree)",
    paste("1 picture with persons left out (no parent or child in the",
          "pedigree), named in the report"),
    "  Hansen.png: added by the package: added 1 (placeholder mother of Per)",
    "  Moe.png: drawn apart: Other",
    paste0("  Lund.png: ", stray, "; added by the package: ",
           "added 1 (placeholder mother of Per)"),
    paste0("  Crowd.png: left out: ", crowd, "; ", stray,
           "; added by the package: added 1 (placeholder mother of B)"))) {
  Check(line %in% output, "quillfern-cli does not say: ", line)
}
report <- paste(readLines(file.path(args$work, "Rcommands.html"),
                          encoding = "UTF-8"), collapse = "\n")
for (part in c(
    "Drawn apart: Other (no parent or child in this pedigree)",
    paste("Missing person not drawn: the family's second pedigree names",
          "no missing person"),
    paste0("Left out of the picture: ", crowd,
           " (no parent or child in this pedigree)"),
    "Added by the package: added 1 (placeholder mother of Per)")) {
  Check(grepl(part, report, fixed = TRUE), "the report does not say: ", part)
}

# The pixels: how many of a region's pixels are of the missing person's
# colour (red, its thin lines smoothed towards pink), or dark (black lines
# and names).
Picture <- function(name) {
  png::readPNG(file.path(cases, "Site C - Pedigrees", paste0(name, ".png")))
}
Count <- function(picture, colour, columns) {
  region <- picture[, columns, 1:3, drop = FALSE]
  red <- region[, , 1]
  green <- region[, , 2]
  blue <- region[, , 3]
  if (colour == "red") sum(red - green > 0.12 & red - blue > 0.08)
  else sum(red < 0.5 & green < 0.5 & blue < 0.5)
}
Left <- function(picture) seq_len(floor(dim(picture)[2] * 0.6))
Strip <- function(picture) seq(ceiling(dim(picture)[2] * 0.8), dim(picture)[2])

# The missing person whom the family's second pedigree names in no
# relation is no part of the family: not drawn at all.
lund <- Picture("Lund")
Check(Count(lund, "red", seq_len(dim(lund)[2])) == 0,
      "Lund.png: the missing person named in no relation is drawn")
# The missing father is in the family, the person without links beside it.
moe <- Picture("Moe")
Check(Count(moe, "red", Left(moe)) > 20,
      "Moe.png: the missing father is not drawn with the family")
Check(Count(moe, "dark", Strip(moe)) > 20,
      "Moe.png: the person without links is not in the strip")
# No room: nothing is drawn apart, the persons are named instead.
crowdPicture <- Picture("Crowd")
Check(Count(crowdPicture, "red", seq_len(dim(crowdPicture)[2])) == 0,
      "Crowd.png: the missing person is drawn although there was no room")

if (length(failures) > 0) {
  cat(output, sep = "\n")
  cat(paste("FAILED:", failures), sep = "\n")
  quit(status = 1)
}
cat("every person is in the picture or named beside it\n")

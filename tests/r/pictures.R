# Draws folders of cases with quillfern-cli --draw and the stand-in Kestrova
# package, at every picture quality and size choice, and checks the pictures'
# pixels: no label cut by the picture's edge (no ink in its outermost
# columns and rows) nor, when fitted, cut or overlapping as the legibility
# check finds them; a refused pedigree centred, with the package's symbol
# size; a placeholder parent's symbol not drawn like a person's; a DVI
# family's missing person whom its second pedigree names in no relation not
# drawn; and the pictures drawn with the pinned font, whatever fontconfig
# settings the user has, with that font named in each picture and in the
# run's JSON.
#
#   Rscript pictures.R --cli PATH --package DIR --cases DIR --examples DIR
#                      --work DIR
#
# DIR of --cases is tests/r/cases (its folders cramped, refusals, dvi,
# dvi-apart and pictures are drawn), of --examples examples/cases. Exit status 0 when
# every check passes, 1 otherwise, 77 where the png or jsonlite package is
# missing.

argv <- commandArgs(trailingOnly = TRUE)
args <- list()
for (i in seq(1, length(argv) - 1, by = 2))
  args[[sub("^--", "", argv[i])]] <- argv[i + 1]
for (package in c("png", "jsonlite")) {
  if (!requireNamespace(package, quietly = TRUE)) {
    cat("the", package, "package is missing (scripts/setup installs it):",
        "skipped\n")
    quit(status = 77)
  }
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

# A fresh copy of the case folders, drawn with "options"; the run's JSON.
Draw <- function(name, options, folders = c("cramped", "refusals", "dvi",
                                            "dvi-apart", "pictures"),
                 examples = TRUE, env = character()) {
  cases <- file.path(args$work, name)
  dir.create(cases, recursive = TRUE)
  for (folder in folders)
    file.copy(file.path(args$cases, folder), cases, recursive = TRUE)
  if (examples) file.copy(args$examples, cases, recursive = TRUE)
  json <- file.path(args$work, paste0(name, ".json"))
  output <- system2(args$cli, c("--draw", "--recursive", "--jobs", "2",
                                options, "--json", shQuote(json), "-o",
                                shQuote(file.path(args$work,
                                                  paste0(name, ".R"))),
                                shQuote(cases)),
                    stdout = TRUE, stderr = TRUE,
                    env = c(paste0("R_LIBS=", shQuote(library)), env))
  Check(is.null(attr(output, "status")), name, ": quillfern-cli failed: ",
        paste(output, collapse = "\n"))
  run <- jsonlite::fromJSON(json, simplifyVector = FALSE)
  run$cases <- cases
  run
}
# Every picture of a run, with its path.
Pictures <- function(run) {
  pictures <- list()
  for (file in run$files) {
    for (picture in file$pictures) {
      picture$path <- file.path(run$cases, picture$folder, picture$file)
      if (!file.exists(picture$path))
        picture$path <- file.path(picture$folder, picture$file)
      pictures[[length(pictures) + 1L]] <- picture
    }
  }
  pictures
}
Pixels <- function(path) {
  image <- png::readPNG(path)
  if (length(dim(image)) == 2) image <- array(image, c(dim(image), 3))
  image[, , 1:3, drop = FALSE]
}
# Near-black pixels: lines, symbols and names.
Dark <- function(image) {
  image[, , 1] < 0.35 & image[, , 2] < 0.35 & image[, , 3] < 0.35
}
# Any ink at all.
Ink <- function(image) {
  image[, , 1] < 0.8 | image[, , 2] < 0.8 | image[, , 3] < 0.8
}
# A neutral grey, neither near-black nor near-white.
Grey <- function(image) {
  r <- image[, , 1]
  g <- image[, , 2]
  b <- image[, , 3]
  r > 0.3 & r < 0.7 & abs(r - g) < 0.05 & abs(r - b) < 0.05
}
Red <- function(image) {
  image[, , 1] - image[, , 2] > 0.12 & image[, , 1] - image[, , 3] > 0.08
}
Named <- function(pictures, file) {
  for (picture in pictures) if (identical(picture$file, file)) return(picture)
  Check(FALSE, "no picture ", file)
  NULL
}

choices <- list(c("screen", "fit"), c("print", "fit"), c("svg", "fit"),
                c("screen", "script"), c("print", "script"))
for (choice in choices) {
  name <- paste(choice, collapse = "-")
  run <- Draw(name, c("--picture", choice[1], "--size", choice[2]))
  scale <- if (choice[1] == "print") 300 / 72 else 1
  pictures <- Pictures(run)
  Check(length(pictures) >= 29, name, ": only ", length(pictures),
        " pictures")
  for (picture in pictures) {
    where <- paste0(name, ": ", picture$file)
    Check(picture$status %in% c("drawn", "refused"), where, " is ",
          picture$status)
    if (!file.exists(picture$path)) next
    # Whatever the size, no name reaches the picture's edge; fitted, none
    # is cut or overlapping.
    Check(identical(picture$labels$cut, 0L), where, ": labels cut: ",
          paste(unlist(picture$labels$names), collapse = ", "))
    if (choice[2] == "fit")
      Check(identical(picture$labels$overlapping, 0L), where,
            ": labels overlapping: ",
            paste(unlist(picture$labels$names), collapse = ", "))
    image <- Pixels(picture$path)
    ink <- Ink(image)
    edge <- max(1, round(scale))
    h <- nrow(ink)
    w <- ncol(ink)
    Check(!any(ink[, c(seq_len(edge), w - seq_len(edge) + 1)]), where,
          ": ink in the outermost columns (a label cut by the edge)")
    Check(!any(ink[c(seq_len(edge), h - seq_len(edge) + 1), ]), where,
          ": ink in the outermost rows (a label cut by the edge)")
    # A pedigree without relations is drawn as its persons, centred below
    # the title, with symbols of the package's size: no run of rows with
    # ink is higher than a symbol (0.3 inches a cex, at cex 0.8 at most),
    # for the names stand apart below the symbols.
    if (identical(picture$drawn_as, "persons")) {
      below <- seq(ceiling(60 * scale), h)
      rows <- below[rowSums(ink[below, , drop = FALSE]) > 0]
      columns <- which(colSums(ink[below, , drop = FALSE]) > 0)
      Check(length(rows) > 0, where, ": no persons drawn")
      if (length(rows) > 0) {
        Check(abs(mean(range(columns)) - w / 2) < 0.02 * w, where,
              ": the persons are not centred across (", min(columns), "-",
              max(columns), " of ", w, ")")
        Check(abs(mean(range(rows)) - h / 2) < 0.06 * h, where,
              ": the persons are not centred down (", min(rows), "-",
              max(rows), " of ", h, ")")
        runs <- rle(diff(rows) == 1)
        highest <- max(c(0, runs$lengths[runs$values])) + 1
        Check(highest < 0.3 * 0.8 * 72 * scale * 1.15, where, ": a symbol ",
              highest, " pixels high, larger than the package draws")
      }
    }
  }

  # The DVI families whose second pedigree names no missing person: the
  # missing person is not drawn, in the family nor apart, and the account
  # says why.
  for (file in c("Lund.png")) {
    for (picture in pictures) {
      if (!identical(picture$file, file) || !file.exists(picture$path)) next
      Check(sum(Red(Pixels(picture$path))) == 0, name, ": ", picture$folder,
            "/", file, ": the missing person named in no relation is drawn")
      Check(identical(picture$missing_person_note, paste(
                "the family's second pedigree names no missing person")),
            name, ": ", picture$folder, "/", file, ": the account does not ",
            "say the second pedigree names no missing person")
    }
  }

  # A placeholder mother stands where a mother of the case stands in the
  # same family with both parents: her symbol there has no near-black
  # pixel (a person's has), and grey ones; and the picture says what the
  # dashed grey symbols are.
  both <- Named(pictures, "Both parents - Trio.png")
  added <- Named(pictures, "Father only - Duo.png")
  if (!is.null(both) && !is.null(added)) {
    a <- Pixels(both$path)
    b <- Pixels(added$path)
    Check(identical(dim(a), dim(b)), name, ": the trio and the duo differ in ",
          "size")
    if (identical(dim(a), dim(b))) {
      top <- round(4 * 0.2 * 72 * scale)
      size <- ceiling(0.3 * 0.6 * 72 * scale)
      right <- seq(floor(ncol(a) / 2) + ceiling(4 * scale), ncol(a))
      # The line between the parents runs through the symbols' middle.
      line <- ceiling(2 * scale)
      rows <- setdiff(seq(top - 2, top + size + 2),
                      round(top + size / 2) + seq(-line, line))
      mother <- sum(Dark(a)[rows, right])
      placeholder <- sum(Dark(b)[rows, right])
      Check(mother > 5, name, ": the mother's symbol is not found (", mother,
            " dark pixels)")
      Check(placeholder == 0, name, ": the placeholder's symbol is drawn ",
            "like a person's (", placeholder, " near-black pixels)")
      Check(sum(Grey(b)[rows, right]) > 5 * scale, name, ": the ",
            "placeholder's symbol is not grey")
      legend <- seq(nrow(b) - ceiling(20 * scale), nrow(b))
      Check(sum(Grey(b)[legend, ]) > 20 * scale &&
              sum(Grey(a)[legend, ]) == 0, name, ": no legend of the ",
            "placeholder in the picture")
    }
  }
}

# The font: the pictures are drawn with DejaVu Sans whatever the user's
# fontconfig asks for, and each picture and the run's JSON name the font
# and its file's digest.
sha256 <- tryCatch(system2("sha256sum", shQuote(
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), stdout = TRUE),
  error = function(e) "")
font <- paste("DejaVu Sans, DejaVuSans.ttf SHA-256",
              sub(" .*", "", sha256[1]))
plain <- Draw("font-plain", character(), folders = "cramped",
              examples = FALSE)
settings <- file.path(args$work, "user", "fontconfig")
dir.create(settings, recursive = TRUE)
writeLines(c(
    '<?xml version="1.0"?>',
    '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
    '<fontconfig>',
    '  <dir>/usr/share/fonts</dir>',
    '  <match target="pattern">',
    '    <edit name="family" mode="prepend" binding="strong">',
    '      <string>Nimbus Sans</string><string>DejaVu Serif</string>',
    '    </edit>',
    '  </match>',
    '  <match target="font">',
    '    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>',
    '    <edit name="rgba" mode="assign"><const>rgb</const></edit>',
    '  </match>',
    '</fontconfig>'), file.path(settings, "fonts.conf"))
odd <- Draw("font-user", character(), folders = "cramped", examples = FALSE,
            env = c(paste0("XDG_CONFIG_HOME=",
                           shQuote(file.path(args$work, "user"))),
                    paste0("FONTCONFIG_FILE=",
                           shQuote(file.path(settings, "fonts.conf")))))
Check(identical(plain$provenance$font, font), "the JSON names the font ",
      plain$provenance$font, ", not ", font)
for (k in seq_along(Pictures(plain))) {
  p <- Pictures(plain)[[k]]
  q <- Pictures(odd)[[k]]
  Check(identical(Pixels(p$path), Pixels(q$path)), p$file, ": the user's ",
        "fontconfig settings change the picture")
  bytes <- readBin(p$path, "raw", file.info(p$path)$size)
  Check(length(grepRaw(c(charToRaw("Font"), as.raw(0), charToRaw(font)),
                       bytes, fixed = TRUE)) > 0,
        p$file, ": the picture does not name its font")
}

if (length(failures) > 0) {
  cat(paste("FAILED:", failures), sep = "\n")
  quit(status = 1)
}
cat("every picture whole, centred where refused, placeholders apart from",
    "persons, drawn with the pinned font\n")

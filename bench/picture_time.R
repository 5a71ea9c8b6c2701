# What one typical picture costs at screen (72 dpi) and print (300 dpi)
# quality, R's start left out, and where the difference goes:
#   Rscript bench/picture_time.R --package DIR --driver FILE --keep-going FILE
#       --work DIR [--pictures N] [--runs N]
# (bench/picture_time.sh fills these in.)
#
# 1. Through the drawing driver: a script drawing the same pedigree (a
#    mother, a father and their child, all affected, as in the tests'
#    ordinary cases) N times, minus the same script drawing none, divided
#    by N; the median of --runs runs.
# 2. Plain R, no driver, in one R session: png() opened, the pedigree drawn,
#    dev.off() (R writing the PNG) timed apart, the median of N pictures.
# 3. R's PNG device's choices at 300 dpi: the time of dev.off() and whether
#    the picture is the same as the default's (with the png package).
# Prints the figures.

args <- commandArgs(trailingOnly = TRUE)
Option <- function(name, default = NULL) {
  at <- which(args == name)
  if (length(at) == 0) default else args[at[1] + 1]
}
package <- Option("--package")
driver <- Option("--driver")
keepGoing <- Option("--keep-going")
work <- Option("--work")
pictures <- as.integer(Option("--pictures", "40"))
runs <- as.integer(Option("--runs", "7"))
if (is.null(package) || is.null(driver) || is.null(keepGoing) || is.null(work))
  stop("--package, --driver, --keep-going and --work are needed")
if (!requireNamespace("png", quietly = TRUE))
  stop("the R package png is needed (Debian: r-cran-png)")

unlink(work, recursive = TRUE)
dir.create(work, recursive = TRUE)
lib <- file.path(work, "library")
dir.create(lib)
if (system2(file.path(R.home("bin"), "R"),
            c("CMD", "INSTALL", "--no-docs", paste0("--library=", lib),
              shQuote(package)), stdout = FALSE, stderr = FALSE) != 0)
  stop("the stand-in Kestrova package did not install")
Sys.setenv(R_LIBS = lib, R_LIBS_USER = "/nonexistent")

definition <- c(
  'ped1 <- KestrovaPedigree(id=c("Mother","Child","AF"), dadid=c(NA,"AF",NA), momid=c(NA,"Mother",NA), sex=c("female","male","male"))',
  "affected1 <- c(1,1,1)")
drawing <- 'plot(ped1, affected=affected1,cex=0.6, mar = c(4, 2, 4, 2), angle=45, density=25); title("Full siblings");'

# A command script as quillfern-cli writes one, with "count" pictures.
Script <- function(count) {
  file <- file.path(work, sprintf("pictures-%d.R", count))
  writeLines(c(
    "foo = library(Kestrova, logical.return=TRUE)",
    sprintf("mainDir <- %s", deparse(file.path(work, "pictures"))),
    'subDir <- "Pedigree plots"',
    "dir.create(file.path(mainDir, subDir), recursive = TRUE, showWarnings = FALSE)",
    "setwd(file.path(mainDir, subDir))",
    definition,
    unlist(lapply(seq_len(count), function(k)
      c(sprintf('png("Picture %d.png", width=500, height=450)', k), drawing,
        "dev.off()")))), file)
  file
}
none <- Script(0L)
some <- Script(pictures)
Elapsed <- function(script, quality) {
  system.time(status <- system2(file.path(R.home("bin"), "Rscript"),
                                c(shQuote(driver), shQuote(keepGoing),
                                  shQuote(script), quality, "fit"),
                                stdout = FALSE, stderr = FALSE))[["elapsed"]]
}
cat(sprintf("1. Through the driver, (%d pictures - none) / %d, median of %d runs\n",
            pictures, pictures, runs))
driven <- c(screen = NA, print = NA)
for (quality in names(driven)) {
  each <- vapply(seq_len(runs), function(r)
    (Elapsed(some, quality) - Elapsed(none, quality)) / pictures, 0)
  driven[[quality]] <- median(each)
  cat(sprintf("   %-6s %.4f s a picture (from %.4f to %.4f)\n", quality,
              median(each), min(each), max(each)))
}
cat(sprintf("   print / screen: %.1f\n", driven[["print"]] / driven[["screen"]]))

suppressPackageStartupMessages(library("Kestrova", lib.loc = lib))
eval(parse(text = definition))
# png() to dev.off() of the typical picture at "res", with the device's
# options "...": the seconds of png(), the drawing and dev.off() (by the
# clock: proc.time() counts whole milliseconds).
Now <- function() as.numeric(Sys.time())
Picture <- function(file, res, ...) {
  t0 <- Now()
  png(file, width = round(500 * res / 72), height = round(450 * res / 72),
      res = res, ...)
  t1 <- Now()
  eval(parse(text = drawing))
  t2 <- Now()
  dev.off()
  t3 <- Now()
  c(open = t1 - t0, draw = t2 - t1, write = t3 - t2)
}
Median <- function(res, ...) {
  file <- file.path(work, "plain.png")
  apply(vapply(seq_len(pictures), function(k) Picture(file, res, ...),
               c(open = 0, draw = 0, write = 0)), 1, median)
}
cat(sprintf("2. Plain R, one session, median of %d pictures\n", pictures))
plain <- list(screen = Median(72), print = Median(300))
for (quality in names(plain)) {
  t <- plain[[quality]]
  cat(sprintf("   %-6s png() %.4f s, drawing %.4f s, dev.off() %.4f s, in all %.4f s\n",
              quality, t[["open"]], t[["draw"]], t[["write"]], sum(t)))
}
cat(sprintf("   R writing the 300 dpi PNG alone: %.4f s, %.1f times the whole screen picture through the driver (%.4f s)\n",
            plain$print[["write"]], plain$print[["write"]] / driven[["screen"]],
            driven[["screen"]]))

cat("3. R's PNG device at 300 dpi, dev.off() against the default\n")
reference <- file.path(work, "default.png")
invisible(Picture(reference, 300))
expected <- png::readPNG(reference)
for (options in list(list(), list(type = "cairo-png"),
                     list(antialias = "gray"), list(antialias = "subpixel"),
                     list(antialias = "none"))) {
  t <- do.call(Median, c(list(300), options))
  file <- file.path(work, "option.png")
  do.call(Picture, c(list(file, 300), options))
  image <- png::readPNG(file)
  same <- identical(dim(image)[1:2], dim(expected)[1:2])
  differing <- if (!same) NA else
    mean(abs(image[, , 1:3] - expected[, , 1:3]) > 1 / 255)
  cat(sprintf("   %-22s dev.off() %.4f s; %s pixels; %.2f%% of them differ from the default's\n",
              if (length(options) == 0) "default" else
                paste(names(options), unlist(options), sep = " = "),
              t[["write"]], paste(rev(dim(image)[1:2]), collapse = " x "),
              100 * differing))
}
unlink(work, recursive = TRUE)

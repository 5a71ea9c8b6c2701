# kvr_check(): a folder drawn once, then changed one way at a time.

png_in <- function(folder, ...) file.path(folder, ...)

test_that("kvr_check says of each picture whether it is current, and why", {
  folder <- case_folder("examples")
  plots <- file.path(folder, "Pedigree plots")
  first <- file.path(plots, "Paternity 2019-004 - H1- Per Aas is the father.png")
  second <- file.path(plots, "Paternity 2019-004 - H2- Unrelated.png")
  other <- file.path(plots, "Paternity 2024-017 - H2- Unrelated.png")
  case <- file.path(folder, "Paternity 2019-004.kvr")
  original <- readBin(case, "raw", file.size(case))
  site <- file.path(folder, "Flood site B.kvr")
  site_original <- readBin(site, "raw", file.size(site))
  # A copy of the stand-in package's library, upgraded when a step asks.
  library <- tempfile("upgraded-")
  dir.create(library)
  file.copy(file.path(stand_in(), "Kestrova"), library, recursive = TRUE)
  description <- file.path(library, "Kestrova", "DESCRIPTION")
  described <- readLines(description)
  every <- function(state) {
    stats::setNames(rep(state, 8), c(
      "Holt.png", "Moen.png",
      "Paternity 2019-004 - H1- Per Aas is the father.png",
      "Paternity 2019-004 - H2- Unrelated.png",
      "Paternity 2024-017 - H1- Erik Sand is the father.png",
      "Paternity 2024-017 - H2- Unrelated.png",
      "Paternity 2015-102 - H1- Nils Dahl is the father.png",
      "Paternity 2015-102 - H2- Unrelated.png"))
  }
  steps <- list(
    list(what = "nothing changed", change = function() NULL,
         states = stats::setNames(character(), character())),
    list(what = "the case file edited",
         change = function() cat("\n", file = case, append = TRUE),
         states = c("Paternity 2019-004 - H1- Per Aas is the father.png" = "stale",
                    "Paternity 2019-004 - H2- Unrelated.png" = "stale"),
         reason = "the case file changed since it was drawn"),
    list(what = "a picture deleted", change = function() unlink(second),
         states = c("Paternity 2019-004 - H2- Unrelated.png" = "missing")),
    list(what = "a picture cut short",
         change = function() {
           bytes <- readBin(first, "raw", file.size(first))
           writeBin(bytes[seq_len(length(bytes) - 30L)], first)
         },
         states = c("Paternity 2019-004 - H1- Per Aas is the father.png" = "incomplete")),
    list(what = "another case's picture over it",
         change = function() file.copy(other, second, overwrite = TRUE),
         states = c("Paternity 2019-004 - H2- Unrelated.png" = "stale"),
         reason = "it is the picture \"Paternity 2024-017 - H2- Unrelated.png\" of \"Paternity 2024-017.kvr\""),
    list(what = "drawn by plain R",
         change = function() {
           grDevices::png(second)
           plot(1)
           grDevices::dev.off()
         },
         states = c("Paternity 2019-004 - H2- Unrelated.png" = "unstamped")),
    list(what = "a DVI family renamed",
         change = function() {
           text <- readLines(site)
           text[text == "Name: Holt"] <- "Name: Holten"
           writeLines(text, site)
         },
         states = c("Holten.png" = "missing", "Moen.png" = "stale",
                    "Holt.png" = "left over")),
    list(what = "another picture quality", change = function() NULL,
         states = every("stale"), picture = "print",
         reason = "it was drawn at screen quality, not print quality"),
    list(what = "the package upgraded",
         change = function() {
           writeLines(sub("^Version: .*", "Version: 9.9.9", described),
                      description)
         },
         states = every("stale"),
         reason = paste("the Kestrova package changed: it was drawn with",
                        "0.0.0.9000, now 9.9.9")),
    list(what = "a picture left over",
         change = function() file.copy(other, file.path(plots, "Old name.png")),
         states = c("Old name.png" = "left over"))
  )
  old <- .libPaths()
  on.exit(.libPaths(old))
  .libPaths(c(library, old))
  for (step in steps) {
    writeBin(original, case)
    writeBin(site_original, site)
    writeLines(described, description)
    unlink(c(plots, file.path(folder, "Archive", "Pedigree plots"),
             file.path(folder, "Flood site B - Pedigrees")), recursive = TRUE)
    kvr_draw(folder, recursive = TRUE, report = FALSE, progress = FALSE)
    step$change()
    expect_message(
      checked <- kvr_check(folder, recursive = TRUE, report = FALSE,
                           picture = if (is.null(step$picture)) "screen"
                                     else step$picture),
      if (length(step$states) == 0) "All 8 pictures are current" else
        "pictures")
    info <- step$what
    expect_s3_class(checked, "quillfern_check")
    expect_named(checked, c("file", "picture", "path", "state", "reason"))
    not_current <- checked[checked$state != "current", ]
    expect_equal(stats::setNames(as.character(not_current$state),
                                 not_current$picture),
                 step$states, info = info)
    expect_equal(is.na(checked$reason), checked$state == "current",
                 info = info)
    if (!is.null(step$reason)) {
      expect_true(all(not_current$reason == step$reason), info = info)
    }
    expect_equal(attr(checked, "all_current"), length(step$states) == 0,
                 info = info)
    # The JSON says the same, picture by picture.
    json <- attr(checked, "outcome_json")
    for (state in unique(as.character(checked$state))) {
      expect_match(json, sprintf("\"state\": \"%s\"", state), fixed = TRUE,
                   info = info)
    }
  }
})

test_that("kvr_check draws nothing and prints its summary first", {
  folder <- case_folder("examples")
  expect_message(
    checked <- with_stand_in(kvr_check(folder, recursive = TRUE,
                                       report = FALSE)),
    "8 pictures: 0 current, 8 missing", fixed = TRUE)
  expect_false(dir.exists(file.path(folder, "Pedigree plots")) &&
                 length(dir(file.path(folder, "Pedigree plots"))) > 0)
  expect_equal(as.character(unique(checked$state)), "missing")
  expect_output(print(checked), "^8 pictures: 0 current, 8 missing")
  expect_error(kvr_check(folder, picture = "poster"),
               class = "quillfern_argument_error")
})

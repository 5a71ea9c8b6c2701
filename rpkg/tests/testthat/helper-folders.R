# Case folders, the stand-in Kestrova package and the command line, for the
# tests. The case folders travel as archives (their names are not portable
# names inside a package) and are unpacked afresh for each test that asks,
# so that pictures drawn by one test never meet another.

fixture <- function(name) test_path("fixtures", name)

# A new copy of the tests' case folder "name" ("examples" for the example
# cases); its path.
case_folder <- function(name) {
  where <- tempfile("cases-")
  dir.create(where)
  if (name == "examples") return(kvr_example(where))
  utils::untar(fixture("test-cases.tar.gz"), exdir = where)
  file.path(where, "cases", name)
}

# The pictures the tests' list "name.pictures" expects, relative to the
# folder; "refused" keeps only those marked "! ".
expected_pictures <- function(name, refused = NA) {
  where <- tempfile("lists-")
  utils::untar(fixture("test-cases.tar.gz"), exdir = where,
               files = paste0("cases/", name, ".pictures"))
  lines <- readLines(file.path(where, "cases", paste0(name, ".pictures")),
                     encoding = "UTF-8")
  lines <- lines[!startsWith(lines, "#") & nzchar(lines)]
  marked <- startsWith(lines, "! ")
  lines <- sub("^! ", "", lines)
  if (isTRUE(refused)) lines[marked] else lines
}

relative_pictures <- function(cases, folder) {
  paths <- unlist(cases$pictures)
  substring(paths, nchar(normalizePath(folder, winslash = "/")) + 2L)
}

# A library holding the stand-in Kestrova package, installed once per run.
stand_in <- local({
  library <- NULL
  function() {
    if (is.null(library)) {
      where <- tempfile("kestrova-")
      dir.create(where)
      r <- file.path(R.home("bin"), "R")
      status <- system2(r, c("CMD", "INSTALL", "--no-docs", "--no-test-load",
                             paste0("--library=", shQuote(where)),
                             shQuote(fixture("Kestrova.tar.gz"))),
                        stdout = FALSE, stderr = FALSE)
      if (status != 0) stop("the stand-in Kestrova package did not install")
      library <<- where
    }
    library
  }
})

# Runs "code" with the stand-in package on the library path, as a user's
# session with Kestrova installed would have it.
with_stand_in <- function(code) {
  old <- .libPaths()
  on.exit(.libPaths(old))
  .libPaths(c(stand_in(), old))
  force(code)
}

# quillfern-cli of the build, named by QUILLFERN_CLI; the comparisons with
# it are skipped where it is not named (a check outside the build).
command_line <- function() {
  cli <- Sys.getenv("QUILLFERN_CLI")
  if (!nzchar(cli)) skip("QUILLFERN_CLI does not name quillfern-cli")
  cli
}

raw_file <- function(path) readBin(path, "raw", file.size(path))

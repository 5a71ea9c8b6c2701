\name{quillfern-package}
\alias{quillfern-package}
\alias{quillfern}
\docType{package}
\title{Convert and draw folders of Kestrova case files}
\description{
Quillfern reads a folder of Kestrova case files (\file{.kvr}), writes the
R command script that draws every pedigree of every case into a PNG
picture, and draws them. The same C++ core serves the Quillfern desktop
program and its command line \command{quillfern-cli}, so the script is
the same, byte for byte, whichever is used.
}
\section{From a folder to pictures}{
\describe{
\item{\code{\link{kvr_cases}}}{reads and checks every listed file and
  returns a data frame, one row per file: converted or rejected (why, at
  which line), and the pictures its pedigrees become. Nothing is
  written.}
\item{\code{\link{kvr_script}}}{writes the command script to a file, or
  returns it as one string.}
\item{\code{\link{kvr_draw}}}{draws every picture in R processes of its
  own, with the Kestrova package, and writes an HTML report of the run.}
\item{\code{\link{kvr_example}}}{unpacks example cases to try the others
  on.}
}
Failures are conditions of their own classes
(\code{\link{quillfern_error}}). Tables and scripts print in short
(\code{\link{print.quillfern_cases}}); \code{\link{summary.quillfern_cases}}
counts what became of a folder.
}
\section{Installing}{
The package's source tarball installs with
\code{install.packages("quillfern_1.1.0.tar.gz", repos = NULL)} (the
version in the file's name) where a C++20 compiler and the \pkg{cpp11}
package are installed; it compiles its own copy of the core, on as many
processors as \code{MAKEFLAGS} allows (\code{Sys.setenv(MAKEFLAGS = "-j4")}
first). Drawing needs the Kestrova package in the same R.
}
\seealso{
\code{vignette("quillfern", package = "quillfern")}; Quillfern's user
guide, \file{docs/user-guide.md} in its source (installed with the Debian
package as \file{/usr/share/doc/quillfern-cli/user-guide.md}), whose
section \dQuote{R package} describes this package beside the command line
and the dialogs; and its developer guide, \file{docs/developer-guide.md},
for how the package is built and checked.
}
\examples{
folder <- kvr_example()
kvr_cases(folder, recursive = TRUE)
}
\keyword{package}

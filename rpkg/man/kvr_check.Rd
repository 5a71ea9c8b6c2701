\name{kvr_check}
\alias{kvr_check}
\alias{print.quillfern_check}
\title{Check a folder's pictures without drawing}
\description{
Says of every picture that the command script of a folder draws whether
it is still the drawing of its case file as the file is now, by what
would draw it now, and names every picture left over in the picture
folders that no pedigree or family of any case names any more (as after
a pedigree was renamed). Nothing is drawn, changed or deleted: R is asked
at most where it finds its packages, as a drawing run asks, and that
answer is kept from one run to the next.
}
\usage{
kvr_check(folder, recursive = FALSE, report = TRUE, encoding = NULL,
          jobs = NULL, picture = c("screen", "print", "svg"),
          size = c("fit", "script"))

\method{print}{quillfern_check}(x, ..., n = 10)
}
\arguments{
\item{folder}{The folder of case files, as one string.}
\item{recursive}{\code{TRUE} to take in the case files of all subfolders.}
\item{report}{\code{TRUE} writes the HTML report of the check (each
picture with its state) in a folder of its own in the session's temporary
folder; a path writes it there instead; \code{FALSE} writes none.}
\item{encoding}{As for \code{\link{kvr_cases}}.}
\item{jobs}{As for \code{\link{kvr_cases}}: the threads that read the
case files.}
\item{picture, size}{How the pictures would be drawn now, as for
\code{\link{kvr_draw}}: a picture drawn another way is stale.}
\item{x}{A table that \code{kvr_check()} returned.}
\item{...}{Passed on to the data frame's print method.}
\item{n}{How many rows to print (\code{Inf} for all).}
}
\details{
A picture is \code{"current"} when it is a whole PNG whose stamp is what
a drawing run would stamp it with now (and, with \code{picture = "svg"},
its SVG is whole and the one stamped); \code{"stale"} when its case file
changed since it was drawn (the picture's \code{"Source SHA-256"} is not
the file's), or it is another picture's drawing, or it was drawn at
another quality or size, by another version of the Kestrova package or
another package it needs, or with another font; \code{"missing"}; \code{"incomplete"} when it is
not a whole PNG; \code{"unstamped"} when no drawing run stamped it (plain
R drew it) or it was changed since; \code{"left over"} for a PNG or SVG
file in a picture folder that no picture of the script is.

The package that would draw is the one this session's R finds
(\code{.libPaths()}); without it no picture can be current, and a
\code{quillfern_package_missing_warning} says so.
}
\value{
A data frame of class \code{quillfern_check}, one row per picture: the
script's pictures in its order, then those left over. Its columns:
\item{file}{the case file it belongs to (for a picture left over, the
one it lies beside; \code{NA} when none);}
\item{picture}{its file name;}
\item{path}{its path relative to the folder;}
\item{state}{a factor of \code{"current"}, \code{"stale"},
\code{"missing"}, \code{"incomplete"}, \code{"unstamped"} and
\code{"left over"};}
\item{reason}{why it is not current, \code{NA} when it is.}
The one-line summary (as in \code{"8 pictures: 7 current, 1 stale"}) is
shown as a message and kept in the attribute \code{"summary"};
\code{"all_current"} is \code{TRUE} when every picture is current and none
is left over. \code{"report"} holds the report's path, and
\code{"outcome_json"} the outcome as \code{quillfern-cli --check --json}
writes it.
}
\section{Errors}{
As for \code{\link{kvr_cases}}; a report that cannot be written gives a
\code{quillfern_report_warning}.
}
\seealso{\code{\link{kvr_draw}}}
\examples{
# Telling what would draw a picture needs the Kestrova package.
if (nzchar(system.file(package = "Kestrova"))) {
  folder <- kvr_example()
  kvr_draw(folder, recursive = TRUE, progress = FALSE)
  checked <- kvr_check(folder, recursive = TRUE)
  table(checked$state)
}
}

\name{kvr_draw}
\alias{kvr_draw}
\title{Draw every pedigree of a folder}
\description{
Writes the command script of a folder (with the keep-going lines of
\code{\link{kvr_script}}) and runs it as the command line's drawing run
does: in R processes of their own, never in the calling session, so that
a refused pedigree or a crash cannot touch it. The pictures land beside
the cases, in the folders that the script names.
}
\usage{
kvr_draw(folder, recursive = FALSE, jobs = NULL, redraw = FALSE,
         report = TRUE, encoding = NULL, progress = interactive(),
         picture = c("screen", "print", "svg"), size = c("fit", "script"))
}
\arguments{
\item{folder}{The folder of case files, as one string.}
\item{recursive}{\code{TRUE} to take in the case files of all subfolders.}
\item{jobs}{\code{NULL}, or a whole number from 1 to 1024: the threads
that read the case files (by default one per processor core R may use), and the
most R processes that draw (by default as many): one starts at once, and
another only when the pictures left are worth its start. The pictures are
the same whatever the number.}
\item{redraw}{\code{TRUE} draws every picture anew. With \code{FALSE} a
picture drawn by an earlier run is left alone while its case, its size
and name, the \code{picture} and \code{size} chosen and the installed
Kestrova package are as they were then; it is
counted as drawn and as unchanged.}
\item{report}{\code{TRUE} writes the HTML report of the run beside the
script, in a folder of its own in the session's temporary folder (removed
when the session ends); a path writes it there instead; \code{FALSE}
writes none.}
\item{encoding}{As for \code{\link{kvr_cases}}.}
\item{progress}{\code{TRUE} shows a progress bar in the console: the
count of pictures drawn, the time left once it can be told, and the name
of the one being drawn.}
\item{picture}{How each picture is drawn: \code{"screen"}, a PNG at 72
dpi; \code{"print"}, the same picture with the same layout as a PNG at
300 dpi, which prints at a sensible size; \code{"svg"}, the screen PNG
and beside it the same picture as a vector picture, its name ending in
\code{".svg"} in place of \code{".png"}.}
\item{size}{\code{"fit"} makes each picture large enough that no name is
cut by its edge or runs into another on its row, never smaller than the
500 x 450 pixels the script names; \code{"script"} keeps the script's
size. The script itself always names 500 x 450.}
}
\details{
R is the R of the session (\code{R.home("bin")}), and it finds the
packages that the session finds (\code{.libPaths()}). The Kestrova package
must be installed there; nothing is ever installed.

An interrupt (Ctrl-C, or Esc in a graphical console) ends every R process
that the run started before the interrupt reaches the session; the
pictures drawn until then stay.
}
\value{
The cases table of \code{\link{kvr_cases}} with four more columns:
\item{drawn}{the file's pictures that were drawn;}
\item{refused}{those among them that the Kestrova package refused, drawn
as far as possible (its persons without links, or the reason in words);}
\item{refusal_reason}{the package's reasons, \code{NA} when none;}
\item{unchanged}{those among them that were current, and left as they
were (see \code{redraw}).}
The attribute \code{"report"} holds the report's path (none when
\code{report = FALSE}), \code{"script"} the script's. The attribute
\code{"pictures"} is a data frame with one row per picture: \code{file}
(the case file), \code{pedigree} (the pedigree or family), \code{picture}
(its path), \code{status} (\code{"drawn"}, \code{"unchanged"} or
\code{"not drawn"}), \code{refusal} (the Kestrova package's reason,
\code{NA} when it drew the pedigree), and three list columns:
\code{drawn_apart}, the persons with neither a parent nor a child in the
pedigree, whom the package leaves out, drawn beside the family;
\code{left_out}, such persons where there was no room for them (or the
package refused the pedigree), named only here and in the report; and
\code{placeholders}, the parents the package added, as in
\code{"added 1 (placeholder father of Per)"}; \code{missing_person_note},
for a DVI family whose second pedigree names its missing person in no
relation, \code{"the family's second pedigree names no missing person"}
(that missing person is not drawn), else \code{NA}; then \code{width} and
\code{height}, the picture's size in pixels at 72 dpi (a print picture
has 300/72 times as many); \code{cut_labels} and
\code{overlapping_labels}, the labels that the check after drawing found
reaching past the edge of the picture or over another label
(\code{NA} where the picture was not checked), with the list column
\code{illegible} naming them; and \code{vector}, the path of the vector
version, \code{NA} where none was drawn.
The attribute \code{"provenance"} says where the pictures came from: a
list of \code{quillfern_version}, \code{r_state} (\code{"started"},
\code{"not started"} or \code{"unknown"}), \code{r_version},
\code{package} and \code{package_version} (Kestrova first, then the
packages it draws through), \code{operating_system}, \code{font} (the
font the pictures are drawn with and its file's SHA-256), \code{started} and
\code{ended} (UTC), \code{command} (the call) and \code{case_files}, a
data frame of each listed file's \code{file}, \code{size} and
\code{sha256}. The attribute \code{"outcome_json"} holds the whole
outcome as one JSON document, as \code{quillfern-cli --json} writes it.
}
\section{Errors}{
As for \code{\link{kvr_cases}}, and a \code{quillfern_package_missing_error}
where the Kestrova package does not load (\code{quillfern_r_missing_error}
where Rscript is missing). When R stops early or a statement fails, a
\code{quillfern_drawing_warning} says so and the table shows what was
drawn; a report that cannot be written gives a
\code{quillfern_report_warning}.
}
\seealso{\code{\link{summary.quillfern_cases}}}
\examples{
# Drawing needs the Kestrova package.
if (nzchar(system.file(package = "Kestrova"))) {
  cases <- kvr_draw(kvr_example(), recursive = TRUE, progress = FALSE)
  summary(cases)
  attr(cases, "report")
}
}

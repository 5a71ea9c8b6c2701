\name{kvr_script}
\alias{kvr_script}
\title{Write the command script of a folder}
\description{
Writes the R command script that draws every pedigree of every case file
of a folder, byte for byte the script that \command{quillfern-cli} writes
for the same folder and options. Run in R with the Kestrova package, it
draws each picture into a PNG file in a folder beside its case.
}
\usage{
kvr_script(folder, file = NULL, recursive = FALSE, keep_going = FALSE,
           encoding = NULL)
}
\arguments{
\item{folder}{The folder of case files, as one string.}
\item{file}{Where to write the script; it is replaced only once complete.
\code{NULL} returns the script instead.}
\item{recursive}{\code{TRUE} to take in the case files of all subfolders.}
\item{keep_going}{\code{TRUE} adds lines so that a pedigree the Kestrova
package refuses is reported and the script goes on with the next
picture.}
\item{encoding}{As for \code{\link{kvr_cases}}.}
}
\value{
With \code{file}, the cases table of \code{\link{kvr_cases}}, invisibly.
Without, the script as one string (line ends \code{"\\r\\n"}, as in the
file), with the cases table as its attribute \code{"cases"}.
}
\section{Errors}{
As for \code{\link{kvr_cases}}; a script that cannot be written raises a
\code{quillfern_script_error}, and an existing file is then left as it
was.
}
\seealso{\code{\link{kvr_draw}} to run the script at once.}
\examples{
folder <- kvr_example()
script <- kvr_script(folder, recursive = TRUE)
cat(substr(script, 1, 300))
file <- tempfile(fileext = ".R")
kvr_script(folder, file, recursive = TRUE, keep_going = TRUE)
}

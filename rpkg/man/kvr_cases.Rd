\name{kvr_cases}
\alias{kvr_cases}
\title{Read and check every case file of a folder}
\description{
Lists a folder as the Quillfern programs do, reads and checks every
listed case file (names ending in \code{.kvr} or \code{.txt}) and returns a
table with one row per file. Nothing is written.
}
\usage{
kvr_cases(folder, recursive = FALSE, encoding = NULL)
}
\arguments{
\item{folder}{The folder of case files, as one string.}
\item{recursive}{\code{TRUE} to take in the case files of all subfolders.}
\item{encoding}{\code{NULL} to read case files that are not valid UTF-8
as Windows-1252, or the name of their encoding, such as \code{"CP1250"}
or \code{"ISO-8859-2"}.}
}
\value{
A data frame of class \code{quillfern_cases} (see
\code{\link{summary.quillfern_cases}}), one row per listed file in the
order of the script, with the columns
\item{file}{the file's path relative to \code{folder}, \code{"/"} between
names;}
\item{kind}{\code{"ordinary"}, \code{"DVI"}, or \code{NA} when rejected;}
\item{status}{\code{"converted"} or \code{"rejected"};}
\item{reason}{why a file was rejected, else \code{NA};}
\item{line}{the line of the file where that was noticed, or \code{NA};}
\item{pedigrees}{the pedigrees of an ordinary case, the reference
families of a DVI case;}
\item{pictures}{a list of the paths of the pictures that the command
script draws for the file.}
The attribute \code{"folder"} holds \code{folder}.
}
\section{Errors}{
A \code{folder} that is missing, not a folder or cannot be listed raises a
\code{quillfern_folder_error}; an unknown \code{encoding} a
\code{quillfern_encoding_error}; other bad arguments a
\code{quillfern_argument_error}. All inherit from \code{quillfern_error}
(see \link{quillfern_error}). A subfolder that cannot be read gives a
\code{quillfern_folder_warning}; its files are left out.
}
\seealso{\code{\link{kvr_script}}, \code{\link{kvr_draw}}}
\examples{
cases <- kvr_cases(kvr_example(), recursive = TRUE)
cases
cases[cases$status == "rejected", c("file", "reason", "line")]
unlist(cases$pictures)
}

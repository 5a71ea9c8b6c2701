\name{kvr_example}
\alias{kvr_example}
\title{A folder of example case files}
\description{
Unpacks the package's example case files (ordinary cases in both file
layouts, a DVI case, a text file that is no case and a case in a
subfolder) into a folder and returns its path.
}
\usage{
kvr_example(destination = tempfile("quillfern-cases-"))
}
\arguments{
\item{destination}{The folder to unpack into; created where missing.}
}
\value{The path of the example folder, \code{"cases"} in
\code{destination}.}
\examples{
folder <- kvr_example()
list.files(folder, recursive = TRUE)
}

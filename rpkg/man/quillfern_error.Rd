\name{quillfern_error}
\alias{quillfern_error}
\alias{quillfern_conditions}
\title{The conditions the package signals}
\description{
Every error of the package is a condition of class \code{quillfern_error}
with a more specific class before it, and every warning one of class
\code{quillfern_warning}, so that callers can handle one kind or all:
\tabular{ll}{
\code{quillfern_folder_error} \tab \code{folder} is missing, not a folder, or cannot be listed (field \code{folder}) \cr
\code{quillfern_encoding_error} \tab \code{encoding} names no known encoding (field \code{encoding}) \cr
\code{quillfern_argument_error} \tab another argument is not of the kind asked for \cr
\code{quillfern_script_error} \tab the command script cannot be written \cr
\code{quillfern_r_missing_error} \tab no Rscript to draw with \cr
\code{quillfern_package_missing_error} \tab the Kestrova package does not load in that R \cr
\code{quillfern_folder_warning} \tab a subfolder could not be read; its files are left out \cr
\code{quillfern_empty_warning} \tab the folder holds no case files; the message names how many its subfolders hold (field \code{case_files_below}) and suggests \code{recursive = TRUE} \cr
\code{quillfern_drawing_warning} \tab R stopped early or a statement failed \cr
\code{quillfern_report_warning} \tab the report could not be written
}
An interrupt while \code{\link{kvr_draw}} draws ends its R processes and
then reaches the session as R's own \code{interrupt} condition.
}
\examples{
tryCatch(kvr_cases(file.path(tempdir(), "no such folder")),
         quillfern_folder_error = function(e) conditionMessage(e))
}

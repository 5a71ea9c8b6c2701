\name{print.quillfern_cases}
\alias{print.quillfern_cases}
\alias{print.quillfern_script}
\title{Print a cases table or a command script in short}
\description{
A folder of many case files makes a long table and a longer script; in
the console both print in short. A cases table prints its one-line
summary, its first rows (with the pictures of each file counted) and how
many more there are. The script of \code{\link{kvr_script}} prints its
count of lines with the summary of its cases, its first lines, and how
many more there are. The objects themselves are unchanged: the table is
a data frame with every row, the script one string of the whole file
(\code{cat(script)} or \code{writeLines(script)} shows all of it).
}
\usage{
\method{print}{quillfern_cases}(x, ..., n = 10)
\method{print}{quillfern_script}(x, ..., n = 8)
}
\arguments{
\item{x}{A cases table (\code{\link{kvr_cases}}, \code{\link{kvr_draw}})
  or a script (\code{\link{kvr_script}} without \code{file}).}
\item{...}{For a table, passed on to \code{print.data.frame}; unused
  for a script.}
\item{n}{How many rows or lines to show; \code{Inf} shows all.}
}
\value{\code{x}, invisibly.}
\examples{
folder <- kvr_example()
cases <- kvr_cases(folder, recursive = TRUE)
print(cases, n = 3)
script <- kvr_script(folder, recursive = TRUE)
script
print(script, n = Inf)
}

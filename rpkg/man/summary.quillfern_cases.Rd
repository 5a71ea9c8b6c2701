\name{summary.quillfern_cases}
\alias{summary.quillfern_cases}
\alias{format.summary.quillfern_cases}
\alias{print.summary.quillfern_cases}
\alias{quillfern_cases}
\title{What became of a folder, in one line}
\description{
The tables of \code{\link{kvr_cases}}, \code{\link{kvr_script}} and
\code{\link{kvr_draw}} are data frames of class \code{quillfern_cases}.
Their summary counts files and pictures; printing shows it above the
first rows of the table (see \code{\link{print.quillfern_cases}}).
}
\usage{
\method{summary}{quillfern_cases}(object, ...)
\method{format}{summary.quillfern_cases}(x, ...)
\method{print}{summary.quillfern_cases}(x, ...)
}
\arguments{
\item{object, x}{A cases table, or its summary.}
\item{...}{Unused.}
}
\value{
\code{summary} returns a list of counts (\code{files}, \code{converted},
\code{rejected}, \code{pictures}, and after drawing \code{drawn},
\code{refused}, \code{unchanged}); \code{format} makes it one line, such
as \code{"34 of 35 files converted; 87 of 87 pictures drawn"}. The print
methods return their argument invisibly.
}
\examples{
cases <- kvr_cases(kvr_example(), recursive = TRUE)
summary(cases)
format(summary(cases[cases$kind \%in\% "DVI", ]))
}

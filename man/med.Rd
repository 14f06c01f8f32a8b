\name{med}
\alias{med}
\title{Median of a Sample}
\description{
  The sample median, computed in compiled code at a small cost per call.
}
\usage{
med(x, na.rm = FALSE)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime} (see \sQuote{Value}).  Dimensions,
    names, other classes and other attributes are dropped.  Factors,
    character, complex, lists, data frames and \code{NULL} are refused, with
    an error that names the class received and, for the usual slips, shows
    the expression that gives the numbers (\code{df$value} for
    \code{df["value"]}).}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) before the estimate is computed?}
}
\details{
  For an odd number of values the median is the middle one of the sorted
  sample; for an even number it is \code{(a + b) * 0.5}, where \code{a} and
  \code{b} are the two middle values; where that sum overflows, each is
  halved first, so two finite middle values give a finite median.

  \code{Inf} and \code{-Inf} are valid data.  When they meet in the middle
  of an even-sized sample the median is \code{NaN}, as for
  \code{\link[stats]{median}}.
}
\value{
  A single double without attributes.  It is \code{NA_real_} when \code{x}
  holds a missing value and \code{na.rm = FALSE}, and when no value is left
  (an empty sample, or only missing values with \code{na.rm = TRUE}).

  For a \code{Date}, \code{POSIXct} or \code{difftime} \code{x} the median
  comes back in that class, with the time zone or the units of \code{x}, as
  \code{\link[stats]{median}} returns it: \code{med(as.Date("2026-01-01") +
  c(0, 3, 7, 8, 30))} is the \code{Date} \code{"2026-01-08"}.
}
\section{Matrices and groups}{
  A matrix, or any array, is one sample: its dimensions are dropped and all
  its values are pooled into one estimate, as \code{\link[stats]{median}}
  does.  For one estimate per column use \code{apply(m, 2, med)}; for one
  per group, \code{vapply(split(x, g), med, numeric(1))}.  The guide's
  article on groups, \code{vignette("many-groups", package = "ostiv")},
  shows these and the other idioms for thousands of groups, on one core or
  on many.
}
\seealso{
  \code{\link[stats]{median}}, which gives the same values at a higher cost
  per call; \code{\link{madn}}, \code{\link{robLoc}}.
}
\examples{
med(c(3, 1, 2))           # 2
med(c(4, 1, 3, 2))        # 2.5
med(c(2, NA, 7))          # NA
med(c(2, NA, 7), na.rm = TRUE)
med(as.Date("2026-01-01") + c(0, 3, 7, 8, 30))   # a Date, as median gives

if (requireNamespace("MASS", quietly = TRUE))
    med(MASS::chem)       # barely moved by the outlier 28.95
}
\keyword{univar}
\keyword{robust}

\name{adm}
\alias{adm}
\title{Scaled Mean Absolute Deviation}
\description{
  \code{constant * mean(abs(x - center))}: the mean absolute deviation
  about a centre, scaled to estimate the standard deviation at the normal.
}
\usage{
adm(x, center, constant = sqrt(pi / 2), na.rm = FALSE)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime} (see \sQuote{Value}); other attributes
    are dropped, as for \code{\link{med}}.}
  \item{center}{a single finite number, in the units of \code{x} (or a date
    or time of the class of \code{x}).  When it is not given, the median
    of the sample (after missing values are dropped), about which the mean
    absolute deviation is smallest.}
  \item{constant}{a single finite number that multiplies the mean absolute
    deviation.  The default \code{sqrt(pi / 2)} makes it a consistent
    estimate of the standard deviation at the normal, since
    \eqn{E|Z| = \sqrt{2/\pi}}{E|Z| = sqrt(2/pi)} for a standard normal
    \eqn{Z}.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
}
\details{
  The value is computed as \code{(constant / n) * S}, where \code{S} is the
  sum of the absolute deviations taken in the order of \code{x}.

  The mean absolute deviation is more efficient than the MAD at the normal
  but not robust: a single infinite value makes it infinite.  With
  \code{center} left to its default, a median that is not finite gives
  \code{NaN}.
}
\value{
  A single double without attributes; \code{NA_real_} for a missing value
  with \code{na.rm = FALSE} and for an empty sample.

  For a \code{Date}, \code{POSIXct} or \code{difftime} \code{x} the
  estimate is a \code{difftime}, as \code{\link[stats]{mad}} returns one: in
  the units of a \code{difftime} \code{x}, in days for a \code{Date}, and for
  a \code{POSIXct} in the units \code{x - center} has, as
  \code{\link{difftime}} chooses them from the smallest deviation (seconds
  below a minute, minutes below an hour, and so on up to days).  The
  estimate is worked out in days, in seconds or in the units of \code{x},
  and converted to those units.
}
\section{Matrices and groups}{
  A matrix, or any array, is one sample: its dimensions are dropped and all
  its values are pooled into one estimate, as \code{\link[stats]{median}}
  does.  For one estimate per column use \code{apply(m, 2, adm)}; for one
  per group, \code{vapply(split(x, g), adm, numeric(1))}.  The guide's
  article on groups, \code{vignette("many-groups", package = "ostiv")},
  shows these and the other idioms for thousands of groups, on one core or
  on many.
}
\references{
  Huber, P. J. and Ronchetti, E. M. (2009).
  \emph{Robust Statistics}, 2nd edition.  Wiley.
}
\seealso{
  \code{\link{madn}}, \code{\link{robScale}}.
}
\examples{
adm(c(1, 2, 3, 4), center = 2.5, constant = 1)   # 1
adm(c(1, 2, 3, 4))                               # about 1.2533
adm(c(1, 2, 3, 4, 100))                          # pulled up by the outlier
}
\keyword{univar}
\keyword{robust}

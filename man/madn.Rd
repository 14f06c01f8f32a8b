\name{madn}
\alias{madn}
\title{Scaled Median Absolute Deviation}
\description{
  \code{constant * median(abs(x - center))}: the median absolute deviation
  (MAD), scaled to estimate the standard deviation at the normal.  It takes
  the same arguments and defaults as \code{\link[stats]{mad}} (without
  \code{low} and \code{high}), so that it can be swapped in.
}
\usage{
madn(x, center, constant = 1.4826, na.rm = FALSE, finite.corr = FALSE)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime} (see \sQuote{Value}); other attributes
    are dropped, as for \code{\link{med}}.}
  \item{center}{a single finite number, in the units of \code{x} (or a date
    or time of the class of \code{x}).  When it is not given, the median
    of the sample (after missing values are dropped).}
  \item{constant}{a single finite number that multiplies the median
    absolute deviation.  The default 1.4826, about \code{1 / qnorm(3/4)},
    makes the MAD a consistent estimate of the standard deviation at the
    normal.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
  \item{finite.corr}{\code{TRUE} or \code{FALSE}: multiply by a
    small-sample factor that makes the MAD unbiased for the standard
    deviation of normal samples?  The default \code{FALSE} gives the same
    values as \code{\link[stats]{mad}}.}
}
\details{
  The MAD has a breakdown point of 50\%: up to half of the values can be
  moved anywhere without making it infinite (Hampel, 1974).  It is 0 when
  more than half of the values equal \code{center}.

  In small normal samples the MAD falls short of the standard deviation on
  average, by 33\% at \eqn{n = 3} and 18\% at \eqn{n = 5}.
  \code{finite.corr = TRUE} multiplies it by the reciprocal of that mean,
  from a Monte Carlo simulation of \eqn{10^6} samples for each \eqn{n} up
  to 30 and a formula in \eqn{1/n} fitted to it beyond
  (the script
  \code{system.file("scripts", "finite-corr.R", package = "ostiv")}).  The factors are
  for the default \code{center} and \code{constant}; with others they are
  applied all the same.  A single value gives 0 either way.

  With \code{center} left to its default, a median that is not finite (half
  or more of the values infinite) gives \code{NaN}: the deviations of the
  infinite values from it are undefined.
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
  does.  For one estimate per column use \code{apply(m, 2, madn)}; for one
  per group, \code{vapply(split(x, g), madn, numeric(1))}.  The guide's
  article on groups, \code{vignette("many-groups", package = "ostiv")},
  shows these and the other idioms for thousands of groups, on one core or
  on many.
}
\references{
  Hampel, F. R. (1974).
  The influence curve and its role in robust estimation.
  \emph{Journal of the American Statistical Association}, \bold{69},
  383\enc{–}{--}393.

  Huber, P. J. and Ronchetti, E. M. (2009).
  \emph{Robust Statistics}, 2nd edition.  Wiley.
}
\seealso{
  \code{\link[stats]{mad}}; \code{\link{adm}}, a more efficient but less
  robust scale; \code{\link{robScale}}.
}
\examples{
madn(c(1, 2, 3, 4, 100))                       # 1.4826: 100 counts as one value
madn(c(1, 2, 3, 4, 100), center = 3, constant = 2)   # 2
sd(c(1, 2, 3, 4, 100))                         # 43.6
madn(c(9.8, 10.1, 10.0, 9.9), finite.corr = TRUE)   # unbiased at the normal

if (requireNamespace("MASS", quietly = TRUE))
    c(madn = madn(MASS::chem), sd = sd(MASS::chem))
}
\keyword{univar}
\keyword{robust}

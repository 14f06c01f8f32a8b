\name{ostiv-package}
\alias{ostiv-package}
\alias{ostiv}
\docType{package}
\title{Fast Robust Location and Scale for Small Samples}
\description{
  Robust estimates of location and scale for one numeric sample, computed in
  compiled code at a small cost per call: the median, a scaled mean absolute
  deviation, a scaled median absolute deviation, and logistic M-estimates of
  location (scale fixed) and of scale (location fixed).  The results are
  reproducible to the bit whatever optimisation flags GCC or clang compiled
  the package with, \code{-O3 -march=native} and \code{-ffast-math}
  included.
}
\details{
  \tabular{ll}{
    \code{\link{med}}      \tab the median \cr
    \code{\link{madn}}     \tab the median absolute deviation, scaled as by \code{\link[stats]{mad}} \cr
    \code{\link{adm}}      \tab the mean absolute deviation, scaled by \code{sqrt(pi / 2)} \cr
    \code{\link{robLoc}}   \tab the logistic M-estimate of location, started at the median \cr
    \code{\link{robScale}} \tab the logistic M-estimate of scale, started at the MAD \cr
    \code{\link{robLocScale}} \tab \code{robLoc} and \code{robScale} together, of one
      sample or of every group of one (or of every column of a matrix) \cr
    \code{\link{robLocTest}} \tab a confidence interval for \code{robLoc}, calibrated
      for 3 values on, and a test of its location \cr
  }
  The functions are meant to be called many times on small samples.  For
  the groups of a data set, or the columns of a matrix, \code{robLocScale}
  gives the location and scale of every group in one call
  (\code{robLocScale(y, by = g)}, \code{robLocScale(value ~ lab, data =
  df)}, \code{robLocScale(m, by = col(m))}); it also fits data.table's
  \code{dt[, robLocScale(value), by = lab]} and dplyr's
  \code{summarise()}.  The other estimators go over groups with
  \code{vapply(split(y, g), f, 0)} and the idioms of
  \code{vignette("many-groups", package = "ostiv")}; \code{vignette(package
  = "ostiv")} lists every article of the guide, starting with
  \code{vignette("ostiv")}.  The single-sample
  functions share these rules (\code{robLocScale} follows them for each
  group, and returns a data frame):
  \itemize{
    \item \code{x} is a double, integer or logical vector; its dimensions
      and other attributes are dropped.  Dates and times are kept as
      \code{\link[stats]{median}} and \code{\link[stats]{mad}} keep them: for a
      \code{Date}, \code{POSIXct} or \code{difftime} the locations come back
      in that class and the spreads as a \code{difftime}.  Anything else is
      an error that names the class received (\dQuote{not a data.frame})
      and, where it helps, the expression that gives the numbers.
    \item \code{NA} and \code{NaN} are missing values.  With
      \code{na.rm = FALSE} a missing value gives \code{NA_real_}; with
      \code{na.rm = TRUE} missing values are dropped first.  An empty sample
      gives \code{NA_real_}.
    \item \code{Inf} and \code{-Inf} are valid data; the M-estimates stay
      finite while fewer than half of the values are infinite.
    \item Every argument is checked before any computation, and an error
      names the argument at fault.  Errors are conditions of class
      \code{ostiv_error} with a specific class (\code{ostiv_error_argument},
      or \code{ostiv_error_native} when the compiled code could not
      allocate its scratch memory), and their call is the user's call.
    \item The M-estimates solve their equations to \code{tol} whatever the
      sample; an explicit \code{maxit} that stops short of it gives a
      warning of class \code{ostiv_warning_maxit} (and
      \code{ostiv_warning}).
    \item Below 4 values \code{robLoc} returns the median and
      \code{robScale} the ADM about the median, unless the other parameter
      is given; below 4 values the ADM grows without bound with one
      outlier, while a bounded scale such as the MAD can be made 0 by it.
    \item \code{madn} and \code{robScale} take \code{finite.corr = TRUE}
      for a small-sample factor that makes them unbiased at the normal.
    \item The result is a single double without names or other attributes
      (for dates and times, the class above).
      It does not depend on the units of \code{x}: multiplying \code{x} by
      a power of two multiplies the estimates by the same power, to the bit.
  }
}
\references{
  Rousseeuw, P. J. and Verboven, S. (2002).
  Robust estimation in very small samples.
  \emph{Computational Statistics & Data Analysis}, \bold{40}, 741\enc{–}{--}758.

  Hampel, F. R. (1974).
  The influence curve and its role in robust estimation.
  \emph{Journal of the American Statistical Association}, \bold{69},
  383\enc{–}{--}393.

  Huber, P. J. and Ronchetti, E. M. (2009).
  \emph{Robust Statistics}, 2nd edition.  Wiley.
}
\examples{
x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31.0)   # one gross error
c(mean = mean(x), med = med(x), robLoc = robLoc(x))
c(sd = sd(x), madn = madn(x), adm = adm(x), robScale = robScale(x))
}
\keyword{package}
\keyword{robust}

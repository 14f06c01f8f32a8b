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
  reproducible to the bit whatever optimisation flags the package was
  compiled with.
}
\references{
  Rousseeuw, P. J. and Verboven, S. (2002).
  Robust estimation in very small samples.
  \emph{Computational Statistics & Data Analysis}, \bold{40}, 741--758.
}
\keyword{package}
\keyword{robust}

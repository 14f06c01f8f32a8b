\name{robLoc}
\alias{robLoc}
\title{Logistic M-Estimate of Location}
\description{
  An M-estimate of location with the logistic \eqn{\psi}-function and the
  scale held fixed, as proposed by Rousseeuw and Verboven (2002) for very
  small samples.  It is computed by Newton-type steps from the median.
}
\usage{
robLoc(x, scale = NULL, na.rm = FALSE, maxit = 80L,
       tol = sqrt(.Machine$double.eps))
}
\arguments{
  \item{x}{a double, integer or logical vector; attributes are dropped, as
    for \code{\link{med}}.}
  \item{scale}{\code{NULL}, or the scale to hold fixed: a single positive
    finite number.  With \code{NULL} the scale is \code{madn(x)}, the MAD
    about the median.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
  \item{maxit}{the largest number of iterations: a single whole number from
    0 to \code{.Machine$integer.max}.  0 returns the median.}
  \item{tol}{a single positive finite number: the iteration stops once a
    step is no larger than \code{tol * scale} in absolute value.}
}
\details{
  The estimate \eqn{T} solves
  \deqn{\sum_{i=1}^n \psi\left(\frac{x_i - T}{s}\right) = 0,
    \qquad \psi(u) = \tanh(u/2),}{sum psi((x[i] - T) / s) = 0,  psi(u) = tanh(u / 2),}
  for the fixed scale \eqn{s}.  Starting from the median \eqn{T_0}, each
  iteration takes the step
  \deqn{T_{k+1} = T_k + \frac{s \sum_i \psi((x_i - T_k)/s)}{n B},}{T[k+1] = T[k] + s * sum(psi((x - T[k]) / s)) / (n * B),}
  where \eqn{B = 0.413241928283814} is \eqn{E\,\psi'(Z)}{E psi'(Z)} for a
  standard normal \eqn{Z}.  Since \eqn{\psi} is bounded, each value moves the
  estimate by a bounded amount: one gross outlier, or an infinite value,
  shifts it only a little.  The estimate is equivariant:
  \code{robLoc(a * x + b)} is \code{a * robLoc(x) + b} up to the tolerance.

  \strong{Small samples and ties.}  With \code{scale = NULL}, fewer than
  four values, or a MAD of 0 (half or more of the values tie), leave no
  usable scale: the median is returned.  So is it when the MAD is infinite
  (half or more of the values infinite), and whenever the median itself is
  not finite.  A given \code{scale} is used for any number of values.

  \strong{Tolerance.}  \code{tol} is relative to the scale, so the result
  does not depend on the units of \code{x}.

  \strong{Iterations.}  Convergence is not reported: \code{maxit} bounds the
  work, and when it is reached the location after the last iteration is
  returned.  From the median, the iteration converges in a few steps on
  ordinary data.
}
\value{
  A single double without attributes; \code{NA_real_} for a missing value
  with \code{na.rm = FALSE} and for an empty sample.
}
\references{
  Rousseeuw, P. J. and Verboven, S. (2002).
  Robust estimation in very small samples.
  \emph{Computational Statistics & Data Analysis}, \bold{40}, 741--758.

  Huber, P. J. and Ronchetti, E. M. (2009).
  \emph{Robust Statistics}, 2nd edition.  Wiley.
}
\seealso{
  \code{\link{robScale}} for the scale; \code{\link{med}},
  \code{\link{madn}}.
}
\section{Matrices and groups}{
  A matrix, or any array, is one sample: its dimensions are dropped and all
  its values are pooled into one estimate, as \code{\link[stats]{median}}
  does.  For one estimate per column use \code{apply(m, 2, robLoc)}; for one
  per group, \code{vapply(split(x, g), robLoc, numeric(1))}.  The vignette,
  \code{vignette("ostiv", package = "ostiv")}, shows these and the other
  idioms for thousands of groups, on one core or on many.
}
\examples{
x <- c(1, 2, 5)
robLoc(x)                  # fewer than 4 values: the median, 2
robLoc(x, scale = 1)       # about 2.4651
robLoc(c(x, 4, 3, 1000))   # the outlier moves it by a bounded amount

## many small samples
g <- split(c(9.1, 9.4, 9.3, 12.0, 9.2, 8.8, 8.9, 9.0), rep(1:2, each = 4))
vapply(g, robLoc, numeric(1))

if (requireNamespace("MASS", quietly = TRUE))
    c(mean = mean(MASS::chem), robLoc = robLoc(MASS::chem))
}
\keyword{univar}
\keyword{robust}

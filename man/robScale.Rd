\name{robScale}
\alias{robScale}
\title{Logistic M-Estimate of Scale}
\description{
  An M-estimate of scale with a logistic \eqn{\rho}-function and the
  location held fixed, as proposed by Rousseeuw and Verboven (2002) for
  very small samples.  It is computed by a fixed-point iteration from the
  MAD.
}
\usage{
robScale(x, loc = NULL, na.rm = FALSE, maxit = 80L,
         tol = sqrt(.Machine$double.eps))
}
\arguments{
  \item{x}{a double, integer or logical vector; attributes are dropped, as
    for \code{\link{med}}.}
  \item{loc}{\code{NULL}, or the location to hold fixed: a single finite
    number.  With \code{NULL} it is the median.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
  \item{maxit}{the largest number of iterations: a single whole number from
    0 to \code{.Machine$integer.max}.  0 returns the start value.}
  \item{tol}{a single positive finite number: the iteration stops once the
    factor by which it multiplies the scale is within \code{tol} of 1.}
}
\details{
  The estimate \eqn{S} solves
  \deqn{\frac{1}{n}\sum_{i=1}^n \rho\left(\frac{x_i - m}{S}\right) = \frac12,
    \qquad \rho(u) = \tanh^2\left(\frac{u}{2c}\right),}{mean(rho((x - m) / S)) = 1/2,  rho(u) = tanh(u / (2 c))^2,}
  for the fixed location \eqn{m}, where \eqn{c = 0.37394112142347236} makes
  \eqn{E\rho(Z) = 1/2}{E rho(Z) = 1/2} for a standard normal \eqn{Z}, so
  that \eqn{S} estimates the standard deviation at the normal.  Each
  iteration multiplies the scale by
  \eqn{\sqrt{(2/n)\sum_i \rho((x_i - m)/S_k)}}{sqrt((2/n) * sum(rho((x - m) / S[k])))}.
  Since \eqn{\rho} is bounded, one gross outlier, or an infinite value,
  changes the estimate only a little.  The estimate is equivariant:
  \code{robScale(a * x + b)} is \code{abs(a) * robScale(x)} up to the
  tolerance.

  \strong{Start value and zero scale.}  The iteration starts at
  \code{madn(x, center = loc)}.  When that MAD is 0, more than half of the
  values equal the location; the estimating equation then has no positive
  solution (the iteration would shrink the scale at every step, from any
  start), and the result is its limit, 0, without iterating.

  \strong{Infinite values.}  While fewer than half of the values are
  infinite the estimate is finite.  About a finite location, half or more
  infinite values give \code{Inf}.  With \code{loc = NULL} and a median
  that is not finite itself (half or more of the values infinite on one
  side, or \code{-Inf} and \code{Inf} in the middle) the deviations are
  undefined and the result is \code{NaN}.

  \strong{Tolerance.}  \code{tol} bounds the distance of a factor from 1,
  which has no units, so the result does not depend on the units of
  \code{x}.

  \strong{Iterations.}  Convergence is not reported: \code{maxit} bounds the
  work, and when it is reached the scale after the last iteration is
  returned.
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
  \code{\link{robLoc}} for the location; \code{\link{madn}},
  \code{\link{adm}}.
}
\section{Matrices and groups}{
  A matrix, or any array, is one sample: its dimensions are dropped and all
  its values are pooled into one estimate, as \code{\link[stats]{median}}
  does.  For one estimate per column use \code{apply(m, 2, robScale)}; for one
  per group, \code{vapply(split(x, g), robScale, numeric(1))}.  The vignette,
  \code{vignette("ostiv", package = "ostiv")}, shows these and the other
  idioms for thousands of groups, on one core or on many.
}
\examples{
x <- c(1, 2, 5)
robScale(x, loc = 2)            # about 1.4758
robScale(c(1, 2, 3, 4, 5))
robScale(c(1, 2, 3, 4, 5000))   # one gross outlier: still moderate
sd(c(1, 2, 3, 4, 5000))

if (requireNamespace("MASS", quietly = TRUE))
    c(sd = sd(MASS::abbey), robScale = robScale(MASS::abbey))
}
\keyword{univar}
\keyword{robust}

\name{robScale}
\alias{robScale}
\title{Logistic M-Estimate of Scale}
\description{
  An M-estimate of scale with a logistic \eqn{\rho}-function and the
  location held fixed, as proposed by Rousseeuw and Verboven (2002) for
  very small samples.  Its estimating equation is solved to \code{tol},
  starting from the MAD.
}
\usage{
robScale(x, loc = NULL, na.rm = FALSE, maxit = 80L,
         tol = sqrt(.Machine$double.eps), finite.corr = FALSE)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime} (see \sQuote{Value}); other attributes
    are dropped, as for \code{\link{med}}.}
  \item{loc}{\code{NULL}, or the location to hold fixed: a single finite
    number, in the units of \code{x} (or a date or time of the class of
    \code{x}).  With \code{NULL} it is the median.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
  \item{maxit}{the most passes of the native routine, each one evaluation
    of the estimating equation: a single whole number from 0 to
    \code{.Machine$integer.max}.  0 returns the start value.}
  \item{tol}{a single positive finite number: the relative accuracy of the
    result, which is certified within \code{tol} of the root (see
    \sQuote{How it is solved}).  A \code{tol} below \eqn{2^{-46}}{2^-46}
    (about \eqn{1.4 \times 10^{-14}}{1.4e-14}), closer than the sums in double
    precision resolve the root, is taken as \eqn{2^{-46}}{2^-46}.}
  \item{finite.corr}{\code{TRUE} or \code{FALSE}: multiply by a
    small-sample factor that makes the estimate unbiased for the standard
    deviation of normal samples?  See \sQuote{Small samples}.}
}
\details{
  The estimate \eqn{S} solves
  \deqn{\frac{1}{n}\sum_{i=1}^n \rho\left(\frac{x_i - m}{S}\right) = \frac12,
    \qquad \rho(u) = \tanh^2\left(\frac{u}{2c}\right),}{mean(rho((x - m) / S)) = 1/2,  rho(u) = tanh(u / (2 c))^2,}
  for the fixed location \eqn{m}, where \eqn{c = 0.37394112142347236} makes
  \eqn{E\rho(Z) = 1/2}{E rho(Z) = 1/2} for a standard normal \eqn{Z}, so
  that \eqn{S} estimates the standard deviation at the normal.  Since
  \eqn{\rho} is bounded, one gross outlier, or an infinite value, changes
  the estimate by a bounded amount.  The estimate is equivariant:
  \code{robScale(a * x + b)} is \code{abs(a) * robScale(x)} up to the
  tolerance, and exactly so, to the bit, when \code{a} is a power of two
  (see \sQuote{Units}).

  \strong{How it is solved.}  The compiled routine multiplies the scale by
  \eqn{v = \sqrt{(2/n)\sum_i \rho((x_i - m)/S)}}{v = sqrt((2/n) * sum(rho((x - m) / S)))}
  in each pass; \eqn{v = 1} at the root.  Iterating that pass converges
  slowly where two middle values almost tie at even \eqn{n}, so instead
  each pass serves as one evaluation of \eqn{\log v}{log(v)} as a function
  of \eqn{\log S}{log(S)}, and a search finds its root from the MAD: Newton
  steps with the slope of the parabola through the last three points,
  safeguarded by bisection.  The result is certified: the search ends only
  once two evaluations of opposite sign, no more than \code{tol}
  (relatively) apart, enclose both the root and the estimate, so that the
  estimate is within \code{tol} of it.  Once a step lands within
  \code{tol} of the last point, one pass just beyond the estimate closes
  that bracket.  That takes 5 or 6 passes on ordinary data (5.4 on average
  on normal samples of 10 values).  Where the sums in double precision cannot
  resolve the root (middle values within about \eqn{10^{-7}} of the scale
  of each other), the equation is evaluated again in R with every
  \eqn{\rho} near 1 computed as \eqn{1 - \mathrm{sech}^2}{1 - sech^2},
  which keeps its precision.  Against roots found in 256-bit arithmetic
  (with \pkg{Rmpfr}), none of 20,000 normal
  samples of 4 to 10 values is more than \code{tol} off; the worst is
  \code{0.5 * tol}.

  \strong{Iterations.}  No call makes more than \code{maxit} passes of the
  native routine over \code{x}; where the sums in double precision cannot
  resolve the root, the evaluation in R that takes over makes at most
  \code{maxit} evaluations of its own.  If they do not reach \code{tol},
  the scale after the last one is returned with a warning of class
  \code{ostiv_warning_maxit} (and \code{ostiv_warning}).  With the default
  \code{maxit} this does not happen in practice.

  \strong{No root: half or more of the values at the location.}  When half
  or more of the deviations \eqn{x_i - m} are 0, the mean of \eqn{\rho}
  stays below 1/2 for every positive scale (exactly half: it tends to 1/2
  as the scale tends to 0) and the equation has no positive root.  The
  result is then the start value, the MAD about the location,
  \code{madn(x, center = m)}: 0 when more than half of the values equal the
  location, positive when exactly half do (possible only at even
  \eqn{n}).  It does not depend on \code{maxit} or \code{tol}.  Near such
  a tie the estimate itself becomes small at even \eqn{n}: with the two
  middle values \eqn{g} apart and the rest at distance about 1, it is
  about 0.07 at \eqn{g = 10^{-9}} and 0.11 at \eqn{g = 10^{-6}} (see the
  examples).  That is the estimator, not a failure to converge: the two
  tiny deviations contribute almost nothing to the mean of \eqn{\rho}, so
  the scale must shrink until the others fall just short of 1.

  \strong{Small samples.}  Below 4 values, with \code{loc = NULL}, the
  result is the ADM about the median, \code{adm(x)}, and not the
  M-estimate: at \eqn{n = 3} the M-estimate (like the MAD) is 0 whenever
  two of the values tie, and below 0.1 standard deviations in 11\% of
  normal samples and 37\% of normal samples rounded to half a standard
  deviation, against 1.5\% and 2.3\% for the ADM, whose efficiency there is
  99\% of the standard deviation's against 48\% (the script
  \code{system.file("scripts", "small-n.R", package = "ostiv")}).  A single value gives 0.  With a given
  \code{loc} the M-estimate is computed for any \eqn{n}.  Below 4 values
  no scale estimate resists an outlier both ways: with 3 values one gross
  error can make the MAD and the M-estimate 0 (by lying next to a good
  value), though it cannot make them large, and makes the ADM and the
  standard deviation as large as itself; with 2 it is half of the sample.

  Like the MAD, the estimate falls short of the standard deviation on
  average in small normal samples: by 29\% at \eqn{n = 3}, 24\% at
  \eqn{n = 4} and 11\% at \eqn{n = 10}.  \code{finite.corr = TRUE}
  multiplies it by the reciprocal of that mean, from a Monte Carlo
  simulation of \eqn{10^6} samples for each \eqn{n} up to 30 and a formula
  in \eqn{1/n} fitted to it beyond (the script
  \code{system.file("scripts", "finite-corr.R", package = "ostiv")}).  The
  factors assume \code{loc = NULL}; with a given \code{loc} they are applied
  all the same.

  \strong{Infinite values.}  While fewer than half of the values are
  infinite the estimate is finite.  About a finite location, half or more
  infinite values give \code{Inf}.  With \code{loc = NULL} and a median
  that is not finite itself (half or more of the values infinite on one
  side, or \code{-Inf} and \code{Inf} in the middle) the deviations are
  undefined and the result is \code{NaN}.

  \strong{Units.}  \code{tol} is relative, and the passes run in units of
  the start value, so the result does not depend on the units of
  \code{x}: \code{robScale(x * 2^k)} is \code{robScale(x) * 2^k} to the bit
  for every \code{k} that keeps the values and the scale normal doubles.
  Samples whose scale lies beyond \eqn{2^{\pm 900}}{2^(+-900)}, or whose
  MAD or deviations overflow, are solved after exact scaling by a power of
  two, so this holds at both ends of the double range wherever the
  estimate is finite (\code{robScale(b * 2^1023)} is
  \code{robScale(b) * 2^1023} for a sample \code{b} of moderate scale), and
  samples of subnormal numbers give a finite estimate, to the precision
  their values carry.  The ADM of fewer than 4 values is worked out the same
  way.

  \strong{Errors.}  Errors are conditions of class \code{ostiv_error} and
  \code{ostiv_error_argument} (a refused argument) or
  \code{ostiv_error_native} (the compiled code could not allocate its
  scratch memory); their call is the call of \code{robScale}.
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
  and converted to those units.  For a POSIXct the units thus follow the
  spread of each sample: estimates of several groups, stacked into one
  column (by data.table, or \code{c()}), would take the first group's
  units for all.  For fixed units per group use \code{\link{robLocScale}},
  whose scales are always in seconds for a POSIXct, or convert each
  estimate, \code{as.numeric(robScale(x), units = "secs")}.
}
\section{Matrices and groups}{
  A matrix, or any array, is one sample: its dimensions are dropped and all
  its values are pooled into one estimate, as \code{\link[stats]{median}}
  does.  For one estimate per column or per group use
  \code{\link{robLocScale}}, which gives \code{robLoc} and \code{robScale}
  of every column (\code{robLocScale(m, by = col(m))}) or every group
  (\code{robLocScale(x, by = g)}, \code{robLocScale(value ~ g, data =
  df)}) in one call, identical to the bit to this function on each.  The
  guide's article on groups, \code{vignette("many-groups", package =
  "ostiv")}, shows this and the other idioms for thousands of groups, on
  one core or on many; \code{vignette("which-estimator", package =
  "ostiv")} compares the estimators on 3 to 10 values.
}
\references{
  Rousseeuw, P. J. and Verboven, S. (2002).
  Robust estimation in very small samples.
  \emph{Computational Statistics & Data Analysis}, \bold{40}, 741\enc{–}{--}758.

  Huber, P. J. and Ronchetti, E. M. (2009).
  \emph{Robust Statistics}, 2nd edition.  Wiley.
}
\seealso{
  \code{\link{robLoc}} for the location; \code{\link{madn}},
  \code{\link{adm}}.
}
\examples{
x <- c(1, 2, 5)
robScale(x)                     # below 4 values: the ADM about the median
robScale(x, loc = 2)            # about 1.4758
robScale(c(1, 2, 3, 4, 5))
robScale(c(1, 2, 3, 4, 5000))   # one gross outlier: still moderate
sd(c(1, 2, 3, 4, 5000))

## the two middle values close together: the M-scale is small
sapply(c(1e-3, 1e-6, 1e-9), function(g) robScale(c(-1, -g/2, g/2, 1.3)))

## exactly half of the values at the median: no root, the MAD
robScale(c(0, 1, 1, 2))

## unbiased at the normal on average
robScale(c(9.8, 10.1, 10.0, 9.9), finite.corr = TRUE)

if (requireNamespace("MASS", quietly = TRUE))
    c(sd = sd(MASS::abbey), robScale = robScale(MASS::abbey))
}
\keyword{univar}
\keyword{robust}

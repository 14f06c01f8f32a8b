\name{robLoc}
\alias{robLoc}
\title{Logistic M-Estimate of Location}
\description{
  An M-estimate of location with the logistic \eqn{\psi}-function and the
  scale held fixed, as proposed by Rousseeuw and Verboven (2002) for very
  small samples.  It is computed by Newton-type steps from the median, to \code{tol}.
}
\usage{
robLoc(x, scale = NULL, na.rm = FALSE, maxit = 80L,
       tol = sqrt(.Machine$double.eps))
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime} (see \sQuote{Value}); other attributes
    are dropped, as for \code{\link{med}}.}
  \item{scale}{\code{NULL}, or the scale to hold fixed: a single positive
    finite number, in the units of \code{x} (for dates and times also a
    \code{difftime}).  With \code{NULL} the scale is \code{madn(x)}, the MAD
    about the median.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) first?}
  \item{maxit}{the most passes of the native iteration, the one that
    checks it included: a single whole number from 0 to
    \code{.Machine$integer.max}.  0 returns the median.}
  \item{tol}{a single positive finite number: the accuracy of the result,
    relative to the scale (see \sQuote{Solved to \code{tol}}).  A \code{tol}
    below \eqn{2^{-46}}{2^-46} (about \eqn{1.4 \times 10^{-14}}{1.4e-14}),
    closer than the sums in double precision resolve the root, is taken as
    \eqn{2^{-46}}{2^-46}.}
}
\details{
  The estimate \eqn{T} solves
  \deqn{\sum_{i=1}^n \psi\left(\frac{x_i - T}{s}\right) = 0,
    \qquad \psi(u) = \tanh(u/2),}{sum psi((x[i] - T) / s) = 0,  psi(u) = tanh(u / 2),}
  for the fixed scale \eqn{s}.  Starting from the median \eqn{T_0}, each
  iteration takes the step
  \deqn{T_{k+1} = T_k + \frac{s \sum_i \psi((x_i - T_k)/s)}{n B},}{T[k+1] = T[k] + s * sum(psi((x - T[k]) / s)) / (n * B),}
  where \eqn{B = 0.413241928283814} is \eqn{E\,\psi'(Z)}{E psi'(Z)} for a
  standard normal \eqn{Z}.  The estimate is equivariant:
  \code{robLoc(a * x + b)} is \code{a * robLoc(x) + b} up to the tolerance.

  \strong{Robustness, in numbers.}  Since \eqn{\psi} is bounded, one value
  can move the estimate only by a bounded amount.  Its gross-error
  sensitivity at the normal, the largest effect of a small fraction of
  contamination per unit of that fraction, is
  \eqn{1/B = 2.42} standard deviations, against 1.25 for the median and
  1.73 for Huber's estimator with \eqn{k = 1.5} (1.64 with
  \eqn{k = 1.345}), while its efficiency at the normal is 98.4\%, against
  64\% for the median and 96\% (95\%) for Huber's.  In small samples one
  outlier goes a long way: at \eqn{n = 4}, three good values at the normal
  quantiles 0.2, 0.5 and 0.8 and one at \eqn{10^6} give
  \code{robLoc(c(qnorm(c(.2, .5, .8)), 1e6))} = 0.93, past the largest good
  value, 0.84, where the median stays at 0.42: the outlier also widens the
  MAD that serves as scale.  With one value of 4 at 10 standard deviations,
  the mean error of the estimate is 0.91 against the median's 0.42
  (the script
  \code{system.file("scripts", "small-n.R", package = "ostiv")}).

  \strong{Small samples and ties.}  With \code{scale = NULL}, fewer than
  four values leave no usable scale: at \eqn{n = 3} the MAD is the distance
  of the middle value to its nearer neighbour, and with it one outlier at
  10 standard deviations gives the M-estimate a mean error of 1.59, against
  0.57 for the median (its gain in efficiency at the normal is 90\%
  against 74\%).  So the median is returned, as it is when the MAD is 0
  (more than half of the values tie), when the MAD is infinite (half or
  more of the values infinite), and whenever the median itself is not
  finite.  A given \code{scale} is used for any number of values.

  \strong{Solved to \code{tol}.}  With the MAD as scale the iteration
  contracts fast (at least half of the values lie within a MAD of the
  median).  It stops once a step is within \code{tol / 4} of the scale,
  which leaves the estimate within \code{tol * scale} of the root wherever
  the iteration contracts by a factor up to 0.8.  That is a measured bound,
  not a certificate: against roots found in 256-bit arithmetic
  (with \pkg{Rmpfr}), none of 20,000 normal
  samples of 4 to 10 values, nor of the near-tie samples of the tests, is
  more than \code{tol * scale} off at the default \code{tol}; the worst is
  about \code{0.55 * tol}.
  The iteration runs at most \code{maxit - 1} passes; with an explicit
  \code{maxit}, or a \code{tol} below the default, one more pass checks
  that the iteration came to its stopping rule: that its step there is
  within \code{tol / 4} of the scale.  (With both left at their defaults
  the pass is saved: it would cost a sizeable share of a call on ten
  values.  The passes of the default \code{maxit} reach the rule at the
  default \code{tol}; near the floor of \code{tol}, where the iteration
  contracts slowly, they can run out first.)  With a given
  scale, which may be small against the spread of the values (the
  iteration then crawls, and \eqn{\psi}{psi} is \eqn{\pm 1}{+-1} to the last
  bit for most values), the estimate is certified instead: the equation,
  evaluated in R to full precision, changes sign within \code{tol * scale}
  either side of it.  Where a check fails, the package's secant search
  finishes the work on that evaluation in R, certified the same way: two
  evaluations of opposite sign no more than \code{tol * scale} apart
  enclose both the root and the estimate.

  \strong{Iterations.}  No call makes more than \code{maxit} passes of the
  native routine over \code{x}; the search in R that finishes an estimate
  the passes leave short makes at most \code{maxit} evaluations of its own.
  When they stop short of \code{tol}, the location after the last one is
  returned with a warning of class \code{ostiv_warning_maxit} (and
  \code{ostiv_warning}).  With the default \code{maxit} this does not
  happen in practice.

  \strong{Units.}  \code{tol} is relative to the scale, so the result does
  not depend on the units of \code{x}: \code{robLoc(x * 2^k)} is
  \code{robLoc(x) * 2^k} to the bit for every \code{k} that keeps the
  values and the scale normal doubles.  Samples whose scale lies beyond
  \eqn{2^{\pm 900}}{2^(+-900)} are solved after exact scaling by a power of
  two, and samples of subnormal numbers give a finite estimate, to the
  precision their values carry.

  \strong{Errors.}  Errors are conditions of class \code{ostiv_error} and
  \code{ostiv_error_argument} (a refused argument) or
  \code{ostiv_error_native} (the compiled code could not allocate its
  scratch memory); their call is the call of \code{robLoc}.
}
\value{
  A single double without attributes; \code{NA_real_} for a missing value
  with \code{na.rm = FALSE} and for an empty sample.

  For a \code{Date}, \code{POSIXct} or \code{difftime} \code{x} the
  estimate comes back in that class, with the time zone or the units of
  \code{x}, as \code{\link[stats]{median}} returns the median.  The
  estimate is worked out in days, in seconds or in the units of \code{x}.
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
  \code{\link{robScale}} for the scale; \code{\link{med}},
  \code{\link{madn}}.
}
\examples{
x <- c(1, 2, 5)
robLoc(x)                  # fewer than 4 values: the median, 2
robLoc(x, scale = 1)       # about 2.4651
robLoc(c(x, 4, 3, 1000))   # the outlier moves it by a bounded amount
robLoc(c(qnorm(c(.2, .5, .8)), 1e6))   # at n = 4, past the largest good value

## many small samples: every group in one call, or one call per group
y <- c(9.1, 9.4, 9.3, 12.0, 9.2, 8.8, 8.9, 9.0)
g <- rep(1:2, each = 4)
robLocScale(y, by = g)$loc
vapply(split(y, g), robLoc, numeric(1))

if (requireNamespace("MASS", quietly = TRUE))
    c(mean = mean(MASS::chem), robLoc = robLoc(MASS::chem))
}
\keyword{univar}
\keyword{robust}

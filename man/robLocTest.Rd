\name{robLocTest}
\alias{robLocTest}
\alias{robLocTest.default}
\alias{robLocTest.formula}
\title{Confidence Interval and Test for the Logistic M-Estimate of Location}
\description{
  A confidence interval for \code{\link{robLoc}}, and a test of its
  location against \code{mu}, calibrated by simulation for samples of 3
  values on, so that the interval covers at its level at the normal for
  every \eqn{n}.  The result is an \code{"htest"}, as from
  \code{\link[stats]{t.test}}.
}
\usage{
robLocTest(x, ...)

\method{robLocTest}{default}(x, y = NULL, mu = 0, paired = FALSE,
           alternative = "two.sided", conf.level = 0.95, na.rm = FALSE, ...)

\method{robLocTest}{formula}(x, data, subset, na.action, ...)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime}, as for \code{\link{robLoc}}.}
  \item{y}{an optional second sample, of the kind of \code{x}: numbers
    for numeric \code{x}, dates, times or \code{difftime} like \code{x}.}
  \item{paired}{\code{TRUE} or \code{FALSE}: are \code{x} and \code{y}
    pairs, so that the test is one of \code{x - y}?}
  \item{data, subset, na.action}{for the formula method, as for
    \code{\link[stats]{t.test}}: the data frame, a subset of its rows, and
    what to do with missing values (by default they stay, and
    \code{na.rm} decides).}
  \item{...}{for the formula method, the arguments of the default
    method; the default method takes no others.}
  \item{mu}{the location under the null hypothesis: a single finite number,
    in the units of \code{x} (for dates and times also a date, time or
    \code{difftime} of the kind of \code{x}).}
  \item{alternative}{\code{"two.sided"}, \code{"less"} or
    \code{"greater"}, written in full.}
  \item{conf.level}{the level of the interval: a single number strictly
    between 0 and 1, and at most 0.9999 (two-sided; 0.99995 one-sided),
    the reach of the table it is calibrated with.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values first?}
}
\details{
  The interval is \eqn{T \pm q\,\mathrm{SE}}{T +- q * SE}, with \eqn{T} the
  estimate of \code{robLoc(x)}, to the bit.  From 4 values on SE is the
  M-estimate's sandwich
  \deqn{\mathrm{SE} = \frac{s \sqrt{\overline{\psi(u)^2}}}{\overline{\psi'(u)}\sqrt{n}},
    \qquad u_i = \frac{x_i - T}{s},\ \psi(u) = \tanh(u/2),}{SE = s * sqrt(mean(psi(u)^2)) / mean(psi'(u)) / sqrt(n),  u = (x - T) / s,  psi(u) = tanh(u / 2),}
  with \eqn{s} the MAD that \code{robLoc} holds fixed.  With 3 values
  \code{robLoc} is the median and \code{\link{robScale}} the ADM, and SE is
  \eqn{\mathrm{ADM}/\sqrt{3}}{ADM / sqrt(3)}.  Both were chosen by
  simulation: calibrated alike at the normal, the sandwich gives a shorter
  interval than \code{robScale(x) / sqrt(n)} at every \eqn{n} from 4 (by a
  quarter at \eqn{n = 4}, by 8\% at \eqn{n = 10}), and keeps its coverage
  better under outliers; at 3 values the ADM's interval is the shorter.

  \eqn{q} is the quantile of the studentised estimate \eqn{(T - \mu) /
  \mathrm{SE}}{(T - mu) / SE} for normal samples of \eqn{n} values,
  from a table of \eqn{10^6} simulated samples for each \eqn{n} from 3 to
  50 (the script \code{system.file("scripts", "interval-table.R", package =
  "ostiv")} writes it).  The table holds the quantiles of its absolute value
  at the levels \eqn{2\Phi(z) - 1}{2 pnorm(z) - 1} for \eqn{z} from 0 to 3.9
  by 0.025; a level in between is interpolated linearly in \eqn{z}.  Past
  50 values the excess of \eqn{q} over the normal quantile shrinks as
  \eqn{1/n}, which the script checks at \eqn{n} = 60, 100 and 200.  The
  statistic is symmetric about 0 at the normal, so a one-sided bound at
  level \eqn{L} is the two-sided one at \eqn{2L - 1}.

  The statistic is \eqn{(T - \mu)/\mathrm{SE}}{(T - mu) / SE} and its
  p-value comes from the same table, inverted.  A statistic beyond the
  table's reach (a two-sided p-value below about \eqn{10^{-4}}{1e-4}) gets a
  p-value from a power-law tail through the table's last two points: a
  rough figure, on the large side for larger \eqn{n}.

  The interval is exact at the normal only.  Under outliers on one side
  the estimate is biased and, at small \eqn{n}, its coverage falls;
  \code{vignette("ostiv", package = "ostiv")} compares it there with the
  intervals of \code{t.test}, \code{wilcox.test} and the sign test.

  \strong{Special samples}, as \code{robLoc} treats them:
  \itemize{
    \item fewer than 3 values: the estimate, with no interval and no test
      (\code{NA}); at 2 values the studentised median is Student's \eqn{t}
      with one degree of freedom, whose interval is \code{t.test}'s;
    \item a missing value with \code{na.rm = FALSE}, or no values: all
      \code{NA};
    \item a MAD of 0 (more than half of the values tie): the estimate is
      the median, SE is 0 and the interval is the median itself; the
      statistic is infinite unless the median equals \code{mu};
    \item infinite values: a few, as any outlier, enter \eqn{\psi} as
      \eqn{\pm 1}{+-1}; half or more on one side make the MAD infinite, and
      the interval is infinite too; an infinite median is the estimate and
      both ends of the interval.
  }

  \strong{Errors.}  A refused argument is a condition of class
  \code{ostiv_error_argument} (and \code{ostiv_error}) that shows the value
  it got; its call is the call of \code{robLocTest}.
}
\value{
  A list of class \code{"htest"}: \code{statistic} (\code{T}),
  \code{parameter} (\code{n}, the number of values), \code{p.value},
  \code{conf.int} with attribute \code{conf.level}, \code{estimate}
  (\code{robLoc}), \code{null.value} (\code{location}), \code{stderr},
  \code{alternative}, \code{method} and \code{data.name}.  For a
  \code{Date}, \code{POSIXct} or \code{difftime} \code{x} the estimate,
  the interval and the null value are in that class.

  \code{\link{robLocScale}(x, by = g, conf.level = )} gives the same
  two-sided interval for every group, as columns \code{lower} and
  \code{upper}, equal to the bit to this function on each group.
}
\seealso{
  \code{\link{robLoc}}, \code{\link{robLocScale}};
  \code{\link[stats]{t.test}}, \code{\link[stats]{wilcox.test}}.
}
\examples{
x <- c(9.1, 9.4, 9.3, 12.0, 9.2, 8.8)
robLocTest(x, mu = 9)
robLocTest(x)$conf.int
t.test(x)$conf.int            # stretched by the outlier 12.0

## every group at once, the same intervals
y <- c(x, 10.2, 10.6, 10.1, 10.4)
g <- rep(c("a", "b"), c(6, 4))
robLocScale(y, by = g, conf.level = 0.95)
}
\keyword{htest}
\keyword{robust}

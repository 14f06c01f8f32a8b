\name{robLocTest}
\alias{robLocTest}
\alias{robLocTest.default}
\alias{robLocTest.formula}
\title{Confidence Intervals and Tests for the Logistic M-Estimate of Location}
\description{
  A confidence interval for \code{\link{robLoc}}, and a test of its
  location against \code{mu}, calibrated by simulation for samples of 3
  values on, so that the interval covers at its level at the normal for
  every \eqn{n}; with a second sample \code{y}, the same for the
  difference of the two locations, or, with \code{paired = TRUE}, for the
  location of the differences \code{x - y}.  The result is an
  \code{"htest"}, as from \code{\link[stats]{t.test}}, and the calls are
  \code{t.test}'s.
}
\usage{
robLocTest(x, ...)

\method{robLocTest}{default}(x, y = NULL, mu = 0, paired = FALSE,
           alternative = "two.sided", conf.level = 0.95, na.rm = FALSE, ...)

\method{robLocTest}{formula}(x, data, subset, na.action, ...)
}
\arguments{
  \item{x}{a double, integer or logical vector, or a \code{Date},
    \code{POSIXct} or \code{difftime}, as for \code{\link{robLoc}};
    for the formula method a formula \code{value ~ group}, with a group
    of exactly two levels (the first level is \code{x}), or
    \code{value ~ 1} for one sample.}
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
  rough figure, on the large side for larger \eqn{n}.  It is positive
  wherever that tail is above the smallest positive double, and 0 beyond,
  as \code{t.test} gives 0 where \code{pt} underflows.

  The interval is exact at the normal only.  Under outliers on one side
  the estimate is biased and, at small \eqn{n}, its coverage falls;
  \code{vignette("how-sure", package = "ostiv")} compares it there with
  the intervals of \code{t.test}, \code{wilcox.test} and the sign test,
  and on rounded and heavy-tailed data.

  \strong{Two samples.}  \code{robLocTest(x, y)} estimates the difference
  of the two locations, \code{robLoc(x) - robLoc(y)}, with the interval
  \deqn{T_x - T_y \pm q\sqrt{\mathrm{SE}_x^2 + \mathrm{SE}_y^2},}{Tx - Ty +- q * sqrt(SEx^2 + SEy^2),}
  each SE the one-sample standard error above.  The spreads of the two
  samples may differ, and \eqn{q} holds whatever their ratio: with \eqn{w}
  the share \eqn{\mathrm{SE}_x^2 / (\mathrm{SE}_x^2 +
  \mathrm{SE}_y^2)}{SEx^2 / (SEx^2 + SEy^2)} of the variance that comes
  from \code{x},
  \deqn{q = t_{(1 + L)/2,\,\nu}\,(1 + 4 a w (1 - w)),\qquad
    \nu = 1 / \left(w^2/\nu_x + (1 - w)^2/\nu_y\right),}{q = qt((1 + L) / 2, nu) * (1 + 4 a w (1 - w)),  nu = 1 / (w^2 / nu_x + (1 - w)^2 / nu_y),}
  where \eqn{\nu_n}{nu_n} is the effective number of degrees of freedom of
  \eqn{n} values at the level \eqn{L} (the \eqn{\nu}{nu} whose Student
  quantile is the one-sample \eqn{q}), combined as Welch and Satterthwaite
  combine them, and \eqn{a \ge 0}{a >= 0} a correction chosen by
  simulation for each \eqn{n_x}, \eqn{n_y} and level so that the largest
  coverage error over spread ratios from 1/8 to 8 is least: where one
  sample holds all the variance \eqn{q} is its one-sample \eqn{q}; where
  they share it, the combination alone covers too little (down to 84.7\%
  at 90\% with 3 values on a side) and \eqn{a} widens it.  The table of
  \eqn{\nu_n}{nu_n} and \eqn{a} comes from
  \code{system.file("scripts", "two-sample-table.R", package = "ostiv")}
  (\eqn{2 \times 10^5}{2e5} normal samples for each \eqn{n}); \eqn{a}
  is tabulated for \eqn{n} = 3 to 10, 12, 15, 20, 30 and 50, interpolated
  linearly in \eqn{1/n} between them and shrinking as \eqn{1/n} past 50
  values a side, and held at its value for a level of 0.999 beyond it.
  The p-value is the level at which a bound of the interval meets
  \code{mu}.

  Checked on normal samples that the table did not use
  (\code{system.file("scripts", "two-sample-coverage.R", package =
  "ostiv")}, 20,000 pairs per cell, spread ratios 1/4, 1 and 4, levels
  90, 95 and 99\%), the worst cells, against Welch's \eqn{t} on the same
  samples:
  \itemize{
    \item both sides from 5 to 10 values: coverage from 89.3 to 91.2\% at
      90\% (Welch 89.4 to 91.0), 94.4 to 96.0\% at 95\% (94.5 to 95.8)
      and 98.5 to 99.5\% at 99\% (98.6 to 99.3); the excess, at equal
      spreads (\eqn{n} = 5 and 6), is what the one correction per cell
      gives for the coverage at unequal ones;
    \item a side of 3 or 4 values: from 88.4 to 91.9\% at 90\% (Welch
      88.5 to 92.2), 93.5 to 96.6\% at 95\% (93.3 to 96.5) and 98.2 to
      99.7\% at 99\% (97.3 to 99.4); the worst, 91.9\% and 96.6\%, at 3
      and 10 values with the 3 the less spread, Welch's worst 92.2\% (3
      and 3) and 93.3\% (6 and 3, the 3 the more spread).  Welch's
      \eqn{t} is the closer in some cells with 4 values.
  }
  The interval is then longer than Welch's: its median length over these
  cells and ratios is 1.05, 1.12 and 1.26 times Welch's at 90, 95 and
  99\%, the price of robustness at the normal with few values; under
  outliers Welch's \eqn{t} stretches with them.  Past 10 values a side the
  script checks the rule at 3 and 25, 5 and 40, 4 and 100, 11 and 11, 12
  and 18, 60 and 60, 100 and 200: within 1.6 points of the level (1.5
  above at 3 and 25 with the 3 the less spread, 1.3 below at equal
  spreads), and within 0.9 points with 5 values or more a side.

  \strong{Paired samples.}  \code{paired = TRUE} is the one-sample test
  of \code{x - y}, to the bit; with \code{na.rm = TRUE} a pair with a
  missing value is dropped as a whole.

  \strong{Dates and times.}  For two \code{Date} or \code{POSIXct}
  samples (or pairs) the difference is a \code{difftime}, in days or
  seconds; two \code{difftime} samples keep the units of \code{x}.  The
  estimates, the interval and \code{mu} keep these classes, and the print
  shows them so.

  \strong{Fewer than 3 values} on a side: the two estimates, with no
  interval and no test (\code{NA}), as for one sample; the interval is
  calibrated from 3 values a side.

  \strong{Tied and rounded data.}  Readings rounded to an instrument's
  resolution tie, and with more than half of the values tied the MAD is 0.
  Such a sample takes the resolution \eqn{h} of its data (the smallest
  gap between two of its distinct values) as its MAD, and its SE gains
  \eqn{h/10}; the interval is then no longer the calibrated table's, and
  the method of the result says so (\dQuote{a MAD of 0: SE from the
  resolution of the data}).  On normal data rounded to 1/4, 1/2 and 1
  standard deviation, \eqn{n} = 3 to 10, the interval covers at least
  the level less half a point at 90, 95 and 99\%, and more where the
  rounding is coarse (lowest 89.8, 94.7 and 99.1\%, highest 96.6, 99.5 and
  100\% at the three levels, on 20,000 samples per cell; the script
  \code{system.file("scripts", "tied-data.R", package = "ostiv")}); a
  MAD of 0 alone gave a zero-length interval that covered 51\% of the
  time at \eqn{n} = 5 on data rounded to 1 standard deviation.  A sample
  whose values are all equal (8.6\% of the samples of 3 values rounded to
  1 standard deviation, 1.1\% of those of 5) has no spread to read: it
  gets its estimate,
  no interval and no test, and a warning of class
  \code{ostiv_warning_tied}.  Samples with ties whose MAD is not 0 are
  treated as any other.

  \strong{Special samples}, as \code{robLoc} treats them:
  \itemize{
    \item fewer than 3 values: the estimate, with no interval and no test
      (\code{NA}), and the printed method says so; at 2 values the
      studentised median is Student's \eqn{t} with one degree of freedom,
      whose interval is \code{t.test}'s;
    \item a missing value with \code{na.rm = FALSE}, or no values: all
      \code{NA}, and the printed method says why; \code{n} counts the
      values given, or with \code{na.rm = TRUE} those left (0 for missing
      values only), as \code{robLocScale} counts them;
    \item a MAD of 0 (more than half of the values tie): the estimate is
      the median, and SE is taken from the resolution of the data (above);
    \item infinite values: a few, as any outlier, enter \eqn{\psi} as
      \eqn{\pm 1}{+-1}; half or more on one side make the MAD infinite, and
      the interval is infinite too; an infinite median is the estimate and
      both ends of the interval; an estimate that is \code{NaN} (as many
      values \code{-Inf} as \code{Inf}) has no interval (\code{NA});
    \item values near the largest double: the interval and the test are
      those the estimates imply, worked out at a power of two of the
      values where the arithmetic would overflow; an end of the interval
      beyond the largest double is infinite.
  }

  \strong{Errors.}  A refused argument is a condition of class
  \code{ostiv_error_argument} (and \code{ostiv_error}) that shows the value
  it got; its call is the call of \code{robLocTest}.
}
\value{
  A list of classes \code{"ostiv_htest"} and \code{"htest"}:
  \code{statistic} (\code{T}), \code{parameter} (\code{n}, the number of
  values; for two samples \code{n_x} and \code{n_y}), \code{p.value},
  \code{conf.int} with attribute \code{conf.level}, \code{estimate}
  (\code{robLoc}; for two samples the two estimates, \code{robLoc of x}
  and \code{robLoc of y}, or \code{robLoc in group} and the group's level
  from the formula method), \code{null.value} (\code{location}, or
  \code{difference in location}), \code{stderr}, \code{alternative},
  \code{method} and \code{data.name}.  For a \code{Date},
  \code{POSIXct} or \code{difftime} \code{x} the estimates, the interval
  and the null value are in that class, or a \code{difftime} for a
  difference.  The class \code{"ostiv_htest"} has a print method only,
  which prints the null value in its class; \code{broom::tidy()} takes the
  result as any \code{htest} (columns \code{estimate1},
  \code{estimate2}, \code{n_x}, \code{n_y} for two samples).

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

## two samples: the difference of their locations
robLocTest(x, c(10.2, 10.6, 10.1, 10.4, 10.3))
d <- data.frame(value = y, lab = g)
robLocTest(value ~ lab, data = d)

## paired: the location of the differences
before <- c(12.1, 11.8, 12.6, 12.0, 11.5, 14.9)
after <- c(11.6, 11.5, 12.0, 11.7, 11.1, 11.9)
robLocTest(before, after, paired = TRUE)

## rounded readings: a MAD of 0 takes the resolution of the data
robLocTest(c(1, 1, 1, 2))
}
\keyword{htest}
\keyword{robust}

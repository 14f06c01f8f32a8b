\name{robLocScale}
\alias{robLocScale}
\title{Logistic M-Estimates of Location and Scale, of One Sample or of Every Group}
\description{
  \code{robLocScale} gives \code{\link{robLoc}} and \code{\link{robScale}}
  of one sample together, or of every group of a sample in one call: one
  row per group, each estimate identical to the bit to the single-sample
  function on that group alone.  Arguments are checked once per call, and
  the median and MAD that both estimators start from are worked out once
  per group.  With the \pkg{future.apply} package installed and a
  \code{future::plan()} of several workers, the groups run in parallel.
}
\usage{
robLocScale(x, by = NULL, na.rm = FALSE, maxit = 80L,
            tol = sqrt(.Machine$double.eps), finite.corr = FALSE)
}
\arguments{
  \item{x}{a double, integer or logical vector (or matrix); attributes are
    dropped, as for \code{\link{robLoc}}.  A Date, POSIXct or difftime
    keeps its class (see \sQuote{Value}).}
  \item{by}{\code{NULL} for one sample; or the grouping: a vector or
    factor as long as \code{x}, or a list or data frame of such vectors,
    as \code{\link[stats]{aggregate}(x, by = )} takes it.  A matrix as
    long as \code{x}, such as \code{col(m)}, counts as a vector.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) of \code{x} first, within each group?}
  \item{maxit}{the most passes of each native routine over each group, as
    for \code{\link{robLoc}} and \code{\link{robScale}}: a single whole
    number from 0 to \code{.Machine$integer.max}.}
  \item{tol}{a single positive finite number: the accuracy of both
    estimates, relative to the scale.}
  \item{finite.corr}{\code{TRUE} or \code{FALSE}: apply the small-sample
    factor of \code{\link{robScale}} to the scale.}
}
\details{
  \strong{One sample.}  With \code{by = NULL} the result is
  \code{c(loc = robLoc(x, na.rm = na.rm, maxit = maxit, tol = tol),
  scale = robScale(x, na.rm = na.rm, maxit = maxit, tol = tol,
  finite.corr = finite.corr))}, to the bit.  The rules of small samples,
  ties, infinite values and missing values are those of
  \code{\link{robLoc}} and \code{\link{robScale}}.

  \strong{Groups.}  The groups are those of \code{split(x, by)}, in its
  order: the sorted values (or the levels) of a single key; for several
  keys, their combinations with the first key varying fastest.
  Combinations that occur in no value give no row, nor do the unused
  levels of a factor.  A value whose key is \code{NA} (in any of the keys)
  belongs to no group and is left out, as \code{split} and
  \code{aggregate} leave it out.  Keys may be of any atomic type that
  \code{split} sorts (numbers, strings, logical and complex values,
  factors, dates); raw vectors, lists, functions and matrix columns of a
  data frame are refused.

  Each group's estimates are those of \code{robLoc} and \code{robScale} on
  that group alone, with the same arguments, whatever its size: a group of
  1 to 3 values gets the median and the ADM, a group with a MAD of 0 the
  median and 0, a group with a missing value and \code{na.rm = FALSE}
  \code{NA} for both.  Column \code{n} counts the values each group's
  estimates use: with \code{na.rm = FALSE} all of them, with \code{TRUE}
  those that are not missing (0 for a group of missing values only, whose
  estimates are \code{NA}).

  \strong{Matrices.}  \code{robLocScale(m, by = col(m))} estimates each
  column of \code{m}, and \code{robLocScale(m, by = row(m))} each row:
  the key column \code{group} then holds the column (row) numbers.  This
  is the fast form of \code{apply(m, 2, robLoc)} and
  \code{apply(m, 2, robScale)}, with identical estimates.

  \strong{Several cores and machines.}  When \pkg{future.apply} is
  installed and the plan set by \code{future::plan()} has more than one
  worker (\code{future::nbrOfWorkers() > 1}), the groups are cut by
  position into one contiguous chunk of whole groups per worker, and each
  chunk, a stretch of values and the sizes of its groups, goes to a worker through
  \code{future.apply}.  The result is identical to the sequential one under
  any plan, since every estimate depends on its group alone.  The default
  plan is sequential, so nothing runs in parallel unless you ask for it:
  \code{plan(multisession)} starts R processes on this machine;
  \code{plan(cluster, workers = c("node1", "node2"))} runs them on other
  machines over SSH (each needs R and \pkg{ostiv} installed); and with the
  \pkg{future.batchtools} package, \code{plan(batchtools_slurm)} and its
  kin send the chunks as jobs to a Slurm, SGE, Torque or LSF scheduler.
  Parallel runs pay for sending the data to the workers and back, so they
  gain on large numbers of groups; \file{BENCHMARKS.md} in the package's
  sources gives the speed-up measured on two cores.  Neither \pkg{future}
  nor \pkg{future.apply} is needed otherwise.

  \strong{Batch schedulers.}  A job of a scheduler starts an R session of
  its own and loads \pkg{ostiv} there: seconds, where a multisession
  worker takes milliseconds.  On a \pkg{future.batchtools} plan each job
  therefore gets 250,000 groups at least, about as many groups of 6 as
  take as long as starting a job (on a one-node Slurm cluster, see
  \file{BENCHMARKS.md}), so there are fewer jobs than workers when the
  groups are few, and below 500,000 groups the call runs in the calling
  session, which is then the faster.
  \code{options(ostiv.chunk.size = n)} asks for chunks of about \code{n}
  groups instead, on any plan of more than one worker, as
  \code{future.chunk.size} does in \pkg{future.apply}; \code{NULL}, the
  default, keeps the rule above.

  The package ships a Slurm template for \code{batchtools_slurm},
  \code{system.file("templates", "slurm.tmpl", package = "ostiv")}, whose
  resources are what a job of \code{robLocScale} needs:
  \code{walltime} (seconds, default 600), \code{memory} (megabytes for
  the job, default 1024), \code{ncpus} (default 1: a job computes on one
  core), \code{partition}, \code{pending} (seconds a job may wait to
  start, default 3600, more on a busy cluster; after that Slurm drops it
  and the call fails with an error saying that the job never started,
  instead of waiting on a node that is down) and \code{libs} (the library paths the job's R
  searches first, by default the calling session's \code{.libPaths()}, so
  on a file system the nodes share the jobs load the \pkg{ostiv} the
  caller has).  Copy it to change it for a cluster's rules.

  \strong{Errors.}  Every argument is checked before any estimate is
  computed: an \code{x} that is not numeric, a \code{by} of the wrong
  length or of a type that cannot be grouped, and bad values of the other
  arguments give a condition of class \code{ostiv_error_argument} (and
  \code{ostiv_error}) that names the argument, with the call of
  \code{robLocScale} as its call; nothing partial is returned.  A
  \code{maxit} that stops any estimate short of \code{tol} gives
  one warning of class \code{ostiv_warning_maxit} for the call, not one per
  group; the estimates are still returned.
}
\value{
  With \code{by = NULL}, a double vector of two named elements,
  \code{loc} and \code{scale}.

  Otherwise a data frame with one row per non-empty group, in the order
  of \code{split(x, by)}, and the columns
  \item{\dots}{the keys of each group, of the type and class of \code{by}
    (factor levels included), named as in \code{aggregate}: \code{group}
    for a single vector or factor, the names of a list or data frame, and
    \code{Group.1}, \code{Group.2}, \dots for unnamed elements;}
  \item{n}{integer: the number of values the estimates use;}
  \item{loc}{the estimate of \code{robLoc};}
  \item{scale}{the estimate of \code{robScale}.}
  With no group left (every key \code{NA}) the data frame has no rows.

  For a Date, POSIXct (time zone kept) or difftime (units kept) \code{x},
  \code{loc} has the class of \code{x} and \code{scale} is a difftime in
  the units \code{x} counts in: days for a Date, the difftime's own units,
  seconds for a POSIXct (where \code{robScale} on one group picks units as
  \code{stats::mad} does).  With \code{by = NULL} the two then come as a
  list, \code{list(loc = , scale = )}.
}
\seealso{
  \code{\link{robLoc}}, \code{\link{robScale}};
  \code{vignette("ostiv", package = "ostiv")} for the idioms that call any
  estimator once per group, and their costs.
}
\examples{
x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31.0)
robLocScale(x)
identical(robLocScale(x), c(loc = robLoc(x), scale = robScale(x)))

## one row per group
y <- c(9.8, 10.1, 10.0, 9.9, 31.0, 5.2, 5.0, 5.1, 4.9, NA, 5.3, 7.7)
g <- c("a", "a", "a", "a", "a", "b", "b", "b", "b", "b", "b", NA)
robLocScale(y, by = g)                 # NA in group b; the NA key dropped
robLocScale(y, by = g, na.rm = TRUE)

## two keys, named as aggregate() names them
day <- rep(1:2, 6)
robLocScale(y, by = list(site = g, day = day), na.rm = TRUE)

## each column of a matrix
m <- matrix(c(1, 2, 3, 4, 50,  2, 2, 2, 3, 9,  7, 8, 6, 7, 7), nrow = 5)
robLocScale(m, by = col(m))

\dontrun{
## on the cores of this machine, or on several machines
library(future)
plan(multisession, workers = 4)
res <- robLocScale(y, by = g)
plan(cluster, workers = c("node1", "node1", "node2", "node2"))
res <- robLocScale(y, by = g)
## as jobs of a batch scheduler, through future.batchtools, with the
## template shipped here: at most 20 jobs, each of 10 minutes and 1 GB
library(future.batchtools)
plan(batchtools_slurm, workers = 20,
     template = system.file("templates", "slurm.tmpl", package = "ostiv"),
     resources = list(walltime = 600, memory = 1024))
res <- robLocScale(y, by = g)
## jobs of 10^6 groups each, whatever the number of groups
options(ostiv.chunk.size = 1e6)
res <- robLocScale(y, by = g)
options(ostiv.chunk.size = NULL)
plan(sequential)
}
}
\keyword{univar}
\keyword{robust}

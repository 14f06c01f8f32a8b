\name{robLocScale}
\alias{robLocScale}
\alias{robLocScale.default}
\alias{robLocScale.formula}
\title{Logistic M-Estimates of Location and Scale, of One Sample or of Every Group}
\description{
  \code{robLocScale} gives \code{\link{robLoc}} and \code{\link{robScale}}
  of one sample together, or of every group of a sample in one call: one
  row per group, each estimate identical to the bit to the single-sample
  function on that group alone.  Arguments are checked once per call, and
  the median and MAD that both estimators start from are worked out once
  per group.  The result is always a data frame, so that
  \code{robLocScale(value)} also gives the columns of each group in
  data.table and dplyr.  With the \pkg{future} package installed and a
  \code{future::plan()} of several workers, enough groups run in
  parallel.
}
\usage{
robLocScale(x, ...)

\method{robLocScale}{default}(x, by, na.rm = FALSE, maxit = 80L,
            tol = sqrt(.Machine$double.eps), finite.corr = FALSE,
            conf.level = NULL, ...)

\method{robLocScale}{formula}(x, data, subset, na.action = na.pass, ...)
}
\arguments{
  \item{x}{a double, integer or logical vector (or matrix); attributes are
    dropped, as for \code{\link{robLoc}}.  A Date, POSIXct or difftime
    keeps its class (see \sQuote{Value}).}
  \item{by}{left out for one sample; or the grouping: a vector or
    factor as long as \code{x}, or a list or data frame of such vectors,
    as \code{\link[stats]{aggregate}(x, by = )} takes it.  A matrix as
    long as \code{x}, such as \code{col(m)}, counts as a vector.  A
    \code{by} that is given but \code{NULL} (most often a misspelt
    column, \code{df$lbl}) is an error: it never means one sample.}
  \item{na.rm}{\code{TRUE} or \code{FALSE}: drop missing values
    (\code{NA} and \code{NaN}) of \code{x} first, within each group?}
  \item{maxit}{the most passes of each native routine over each group, as
    for \code{\link{robLoc}} and \code{\link{robScale}}: a single whole
    number from 0 to \code{.Machine$integer.max}.}
  \item{tol}{a single positive finite number: the accuracy of both
    estimates, relative to the scale.}
  \item{finite.corr}{\code{TRUE} or \code{FALSE}: apply the small-sample
    factor of \code{\link{robScale}} to the scale.}
  \item{conf.level}{\code{NULL}, or the level of a two-sided confidence
    interval for the location of each group, as \code{\link{robLocTest}}
    gives it: a single number between 0 and 1, at most 0.9999.  As for
    the other arguments, and for \code{robLocTest}, a unique beginning of
    the name will do (\code{conf = 0.9}).}
  \item{\dots}{for the formula method, the arguments \code{na.rm},
    \code{maxit}, \code{tol}, \code{finite.corr} and \code{conf.level} of the
    default method (or unique beginnings of their names); for the default
    method, none.  An argument of another name (\code{weights}, or
    \code{by} with a formula), or one too many by position, is an error of
    class \code{ostiv_error_argument} that names each (the expression of
    an unnamed one); it is not evaluated.}
  \item{data}{for the formula method (where \code{x} is the formula
    \code{value ~ key1 + key2}, or \code{value ~ .} for every other
    column; it may also be given as \code{formula = }, as for
    \code{aggregate} and \code{lm}, and then the data frame may come first
    by position, \code{df |> robLocScale(formula = value ~ lab)}): a data
    frame or list holding the
    variables; those not found there are taken from the formula's
    environment, as \code{\link[stats]{model.frame}} takes them.  Minus
    terms drop their variables: \code{value ~ . - junk} groups by every
    column but \code{junk}, \code{value ~ lab + day - day} by \code{lab}
    alone.}
  \item{subset}{an optional expression, evaluated in \code{data}, that
    selects the rows to use.}
  \item{na.action}{what to do with rows holding missing values:
    \code{na.pass} (the default) leaves them to \code{na.rm} and to the
    rule that an \code{NA} key belongs to no group, as the default method
    does; \code{na.omit} drops every row with a missing value first, as
    \code{aggregate}'s formula method does by default.  As for
    \code{\link[stats]{model.frame}}, a function, the name of one
    (\code{"na.omit"}) or \code{NULL} (no action); anything else is an
    error of class \code{ostiv_error_argument}.}
}
\details{
  \strong{One sample.}  Without \code{by} the result is one row:
  \code{n}, \code{loc = robLoc(x, na.rm = na.rm, maxit = maxit, tol =
  tol)} and \code{scale = robScale(x, na.rm = na.rm, maxit = maxit, tol =
  tol, finite.corr = finite.corr)}, to the bit.  The rules of small samples,
  ties, infinite values and missing values are those of
  \code{\link{robLoc}} and \code{\link{robScale}}.

  \strong{Groups.}  The groups are those of \code{split(x, by)}, in its
  order: the sorted values (or the levels) of a single key; for several
  keys, their combinations with the first key varying fastest.
  Combinations that occur in no value give no row, nor do the unused
  levels of a factor.  A value whose key is \code{NA} (in any of the keys)
  belongs to no group and is left out, as \code{split} and
  \code{aggregate} leave it out.  A \code{NaN} key, unlike \code{NA}, makes
  a group, sorted after the numbers, as in \code{split}; any number of
  keys may be combined, their combinations told apart exactly.  Keys may
  be of any atomic type that \code{split} sorts (numbers, strings,
  logical and complex values, factors, dates); raw vectors, lists,
  functions and matrices of several columns (a matrix column of a data
  frame, say) are refused, the latter with a message that says so.  A POSIXlt
  key is grouped as the POSIXct times it stands for and comes back as a
  POSIXct column (\code{split} itself would group by its fields).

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

  \strong{data.table, dplyr and the formula.}  As the result is a data
  frame, \code{dt[, robLocScale(value), by = lab]} (data.table) and
  \code{summarise(group_by(df, lab), robLocScale(value))} or
  \code{reframe()} (dplyr) give the columns \code{n}, \code{loc} and
  \code{scale}, one row per group, for numbers and for dates alike.
  \code{robLocScale(value ~ lab + day, data = df)} is the same as
  \code{robLocScale(df$value, by = list(lab = df$lab, day = df$day))}.
  These call the function once per group, or once; the grouping of
  \code{robLocScale} itself is the fast one for many groups, also inside
  data.table as \code{dt[, robLocScale(value, by = .(lab, day))]}
  (the guide gives the costs of each for \eqn{10^5} groups); there its
  keys are named as data.table names them, \code{by = .(lab, day)}
  giving the columns \code{lab} and \code{day}.

  A key of the verb named like a column of the result (\code{n},
  \code{loc}, \code{scale}, and \code{lower} and \code{upper} with
  \code{conf.level}) keeps its values: where \code{robLocScale} is called
  straight from the expression of a dplyr verb (\code{summarise},
  \code{reframe}) on grouped data, or from the \code{j} of a data.table
  with \code{by}, the clashing columns of the result are renamed as
  \code{\link{make.unique}} renames them, so that
  \code{summarise(group_by(df, n), robLocScale(value))} gives the columns
  \code{n} (the key), \code{n.1} (the count), \code{loc} and
  \code{scale}.  dplyr would otherwise overwrite the key with the count,
  and data.table would give two columns named \code{n}.  Called through a
  function of your own, the result keeps its names: name the key
  otherwise there (\code{group_by(df, size = n)}, \code{by = .(size =
  n)}), or let \code{robLocScale} group, \code{dt[, robLocScale(value,
  by = n)]}, which renames its key \code{n.1}.

  \strong{Several cores and machines.}  When \pkg{future} is installed
  and the plan set by \code{future::plan()} has more than one worker
  (\code{future::nbrOfWorkers() > 1}), the groups are cut by position
  into one contiguous chunk of whole groups per worker, and each chunk,
  its values and the sizes of its groups, goes to a worker as one future
  that carries nothing else of size.  The result is identical to the
  sequential one under any plan, warnings and classes included, since
  every estimate depends on its group alone.  The default plan is
  sequential, so nothing runs in parallel unless you ask for it:
  \code{plan(multisession)} starts R processes on this machine,
  \code{plan(multicore)} forks this one (not on Windows, nor in RStudio);
  \code{plan(cluster, workers = c("node1", "node2"))} runs them on other
  machines over SSH (each needs R, \pkg{future} and \pkg{ostiv} of this
  session's version installed; \pkg{progressr} is optional there); and
  with the \pkg{future.batchtools} package, \code{plan(batchtools_slurm)}
  and its kin send the chunks as jobs to a Slurm, SGE, Torque or LSF
  scheduler.  The workers load \pkg{ostiv} from the library this session
  loaded it from where that path holds it on their machine, also when it
  is on no path of theirs (a library of your own loaded with
  \code{library(ostiv, lib.loc = )}), and else from their own library
  paths; the workers' \code{.libPaths()} stay as they were.  A worker
  that has no \pkg{ostiv}, or another version, fails the call with an
  error of class \code{ostiv_error_worker} that names its host, the paths
  it tried and what to install.  A worker without \pkg{progressr}
  returns its estimates, and its progress is dropped with one message.

  \strong{A lost worker.}  A worker that dies, or stays silent past the
  plan's \code{timeout} (\code{plan(cluster, workers = ..., timeout = 600)},
  in seconds; the default waits 30 days), fails the call with an
  \code{ostiv_error_worker} whose message names \code{robLocScale} and
  the worker and says to make the plan again, with \pkg{future}'s error
  kept as its \code{parent}.  Every later call on that plan fails the
  same way until \code{future::plan()} is called again, which starts new
  workers.  A failed batch job gives an \code{ostiv_error_worker} that
  keeps \pkg{future}'s account of the cause.

  \strong{When parallel pays.}  A future has a fixed cost: it is made,
  sent to its worker (or forked), run, and its values come back, in
  about the time of 6,000 groups of 6 in one process; 2 workers
  therefore break even near 12,000 groups.  So that a
  parallel run is never the slower, each future of a plan of local
  workers (multisession, multicore, cluster) gets 20,000 groups at least:
  there are fewer futures than workers when the groups are few, and below
  40,000 groups the call runs in the calling session, where it costs
  nothing more.  From there the gain grows with the groups, towards what
  the machine allows; the Benchmarks page of the package's site gives
  the figures measured on two cores, and a parallel call stage by stage.  On a
  machine whose cores are busy with other work a future costs more, and
  the gain is smaller.  Under multisession and cluster plans most of that
  fixed cost is a wait: the futures travel over sockets, where R's
  default holds back a small write until the worker acknowledges the one
  before, and the worker delays that by up to 40 ms (\pkg{parallelly}
  switches this off on the workers' side only).  Setting
  \code{options(socketOptions = "no-delay")} before \code{plan()} starts
  the workers switches it off on this side too (it holds for the sockets
  made after it), and a future then costs about a third as much.  Neither \pkg{future} nor \pkg{future.apply} is
  needed otherwise.

  \strong{Progress.}  With the \pkg{progressr} package, a run of more
  than 4096 groups, or on several workers, reports one step per block of
  4096 groups (per block of each worker's piece under a parallel plan),
  shown where a progress handler is enabled:
  \code{progressr::with_progress(robLocScale(y, by = g))}, or
  \code{progressr::handlers(global = TRUE)} for every call.  Without a
  handler nothing is shown, and unless \pkg{progressr} is loaded nothing
  is signalled at all.  As for any progressr progress, it is reported in
  interactive sessions, or where \code{options(progressr.enable = TRUE)}
  asks for it.

  \strong{Batch schedulers.}  A job of a scheduler starts an R session of
  its own and loads \pkg{ostiv} there: seconds, where a multisession
  worker takes milliseconds.  On a \pkg{future.batchtools} plan each job
  therefore gets 250,000 groups at least, about as many groups of 6 as
  take as long as starting a job (on a one-node Slurm cluster, see the
  site's Benchmarks page), so there are fewer jobs than workers when the
  groups are few, and below 500,000 groups the call runs in the calling
  session, which is then the faster.
  \code{options(ostiv.chunk.size = n)} asks for chunks of about \code{n}
  groups instead, on any plan of more than one worker, whatever the
  number of groups, as \code{future.chunk.size} does in
  \pkg{future.apply}; \code{NULL}, the default, keeps the rules above.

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
  \code{robLocScale} as its call; the message shows the value or type
  that was given.  Nothing partial is returned.  A
  \code{maxit} that stops any estimate short of \code{tol} gives
  one warning of class \code{ostiv_warning_maxit} for the call, not one per
  group; the estimates are still returned.
}
\value{
  A data frame.  Without \code{by}, one row and the columns \code{n},
  \code{loc} and \code{scale}.

  Otherwise one row per non-empty group, in the order of \code{split(x,
  by)}, and the columns
  \item{\dots}{the keys of each group, of the type and class of \code{by}
    (factor levels included), named as in \code{aggregate} for a list or
    data frame (its names, and \code{Group.1}, \code{Group.2}, \dots for
    unnamed elements), except that an unnamed element of \code{list()} or
    data.table's \code{.()} written as a name or a \code{$} column takes
    that name, as data.table names its \code{by} columns
    (\code{by = list(lab, df$day)} gives \code{lab} and \code{day}).  A single vector or factor takes the name of its
    expression where that is a name (\code{by = lab} gives \code{lab}) or
    a column taken with \code{$} (\code{by = df$lab} gives \code{lab}),
    as data.table names its \code{by} columns; otherwise it is
    \code{group}.  The formula method names them after the terms.  A key
    named \code{n}, \code{loc} or \code{scale}, or like an earlier key,
    is renamed as \code{\link{make.unique}} renames it
    (\code{scale.1}), so that the estimates keep their names;}
  \item{n}{integer: the number of values the estimates use;}
  \item{loc}{the estimate of \code{robLoc};}
  \item{scale}{the estimate of \code{robScale};}
  \item{lower, upper}{with \code{conf.level}: the bounds of the interval
    of \code{\link{robLocTest}}, equal to the bit to its
    \code{conf.int} for the group's values (\code{NA} for fewer than 3
    values, and where the estimate is \code{NA} or \code{NaN}).}
  With no group left (every key \code{NA}) the data frame has no rows,
  its key columns of the class of the keys, and there is no warning.

  For a Date, POSIXct (time zone kept) or difftime (units kept) \code{x},
  \code{loc}, \code{lower} and \code{upper} have the class of \code{x}
  and \code{scale} is a difftime in
  one unit per class, with and without \code{by}, whatever the spread of
  the data: days for a Date, seconds for a POSIXct, and the difftime's own
  units.  Rows of separate calls (per group in data.table or dplyr, or
  stacked by \code{rbind}) then share their units.  \code{robScale}, like
  \code{stats::mad}, picks the units of a POSIXct's scale from its spread
  instead; the numbers are the same.
}
\seealso{
  \code{\link{robLoc}}, \code{\link{robScale}};
  \code{vignette("many-groups", package = "ostiv")} for the idioms that
  call any estimator once per group, and their costs.
}
\examples{
x <- c(9.8, 10.1, 10.0, 9.9, 10.2, 31.0)
robLocScale(x)
identical(robLocScale(x), data.frame(n = 6L, loc = robLoc(x), scale = robScale(x)))

## one row per group
y <- c(9.8, 10.1, 10.0, 9.9, 31.0, 5.2, 5.0, 5.1, 4.9, NA, 5.3, 7.7)
g <- c("a", "a", "a", "a", "a", "b", "b", "b", "b", "b", "b", NA)
robLocScale(y, by = g)                 # NA in group b; the NA key dropped
robLocScale(y, by = g, na.rm = TRUE)

## two keys, named as aggregate() names them
day <- rep(1:2, 6)
robLocScale(y, by = list(site = g, day = day), na.rm = TRUE)

## the same from the columns of a data frame
df <- data.frame(y = y, site = g, day = day)
robLocScale(y ~ site + day, data = df, na.rm = TRUE)

## each column of a matrix
m <- matrix(c(1, 2, 3, 4, 50,  2, 2, 2, 3, 9,  7, 8, 6, 7, 7), nrow = 5)
robLocScale(m, by = col(m))

\dontrun{
## per group in data.table and dplyr
library(data.table)
as.data.table(df)[, robLocScale(y, na.rm = TRUE), by = site]
library(dplyr)
summarise(group_by(df, site), robLocScale(y, na.rm = TRUE))

## with a progress bar
progressr::with_progress(robLocScale(rnorm(6e5), by = rep(1:1e5, 6)))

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

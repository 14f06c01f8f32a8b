# slurm.R - what a Slurm job costs robLocScale: the fixed cost of one job
# and the number of groups a job must hold to pay for it.
#
#   SLURM_CONF=... Rscript bench/slurm.R OUT.csv OUT.md TEMPLATE
#   Rscript bench/slurm.R OUT.csv OUT.md        (the section again from OUT.csv)
#
# Runs on the cluster of tools/slurm-up, through future.batchtools with
# TEMPLATE (inst/templates/slurm.tmpl); loads ostiv from the library path
# (R_LIBS), which the template hands on to the jobs.  Groups of 6 values
# throughout, elapsed time, median of 3 runs:
#
# - sequential: robLocScale(y, g) in this session, for the time per group;
# - job: one future, robLocScale on its groups in a Slurm job, timed from
#   creating the future to its value, data sent and result fetched (0
#   groups: a job that does nothing, the fixed cost);
# - call: robLocScale(y, g) on plan(batchtools_slurm, workers = 2) with
#   options(ostiv.chunk.size = G / 2), two jobs at once, against sequential.
#
# Writes one row per measurement (part, groups, seconds, runs, the 1-minute
# load average at its end) and a Markdown section for BENCHMARKS.md.
suppressPackageStartupMessages({
    library(ostiv)
    library(future)
})

source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])), "helpers.R"))
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]
out_md <- args[2]
template <- args[3]
measure <- !is.na(template)
if (measure && !nzchar(Sys.getenv("SLURM_CONF"))) stop("SLURM_CONF is not set: run tools/slurm-up first")

# The jobs' registries, in the working directory: the node must see them.
options(future.cache.path = file.path(getwd(), "registry"), future.wait.timeout = 600)

make <- function(G) {
    set.seed(1)
    list(y = rnorm(6 * G), g = rep(seq_len(G), each = 6L))
}
elapsed <- function(f) {
    t0 <- proc.time()[["elapsed"]]
    f()
    proc.time()[["elapsed"]] - t0
}
median3 <- function(f) median(vapply(1:3, function(i) elapsed(f), 0))

rows <- list()
add <- function(part, groups, seconds)
    rows[[length(rows) + 1L]] <<- data.frame(part = part, groups = groups, seconds = seconds,
                                             runs = 3L, load1 = load1())

if (measure) {
    plan(sequential)
    for (G in c(1e5, 1e6)) {
        d <- make(G)
        add("sequential", G, median3(function() robLocScale(d$y, d$g)))
    }

    plan(future.batchtools::batchtools_slurm, template = template, workers = 2L,
         resources = list(walltime = 600, memory = 2048))
    for (G in c(0, 1e4, 1e5, 1e6)) {
        d <- make(G)
        add("job", G, median3(function() {
            f <- future(if (length(y)) robLocScale(y, g), globals = list(y = d$y, g = d$g),
                        packages = "ostiv", seed = NULL)
            value(f)
        }))
    }
    for (G in c(1e5, 1e6)) {
        d <- make(G)
        options(ostiv.chunk.size = G / 2)
        add("call", G, median3(function() robLocScale(d$y, d$g)))
    }
    options(ostiv.chunk.size = NULL)
    plan(sequential)

    r <- do.call(rbind, rows)
    write.csv(r, out, row.names = FALSE)
}
r <- read.csv(out)

## The section of BENCHMARKS.md ---------------------------------------------

at <- function(part, G) r$seconds[r$part == part & r$groups == G]
per_group <- at("sequential", 1e6) / 1e6
fixed <- at("job", 0)
even <- fixed / per_group
fmt <- function(s) formatC(s, digits = 3, format = "fg", flag = "#")
big <- function(n) trimws(format(n, big.mark = ",", scientific = FALSE))
jobs <- r[r$part == "job", ]
calls <- r[r$part == "call", ]
md <- c(
    "## A Slurm cluster: the cost of a job",
    "",
    paste0("`robLocScale()` on the one-node Slurm cluster of `tools/slurm-up` (this machine, ",
           "2 cores), through `future.batchtools` with `inst/templates/slurm.tmpl` ",
           "(`bench/slurm.R`; groups of 6, elapsed seconds, median of 3 runs; run of ",
           format(file.mtime(out), "%Y-%m-%d %H:%M UTC", tz = "UTC"), ")."),
    "",
    "| one job of | seconds | the same groups in the session |",
    "| --- | --- | --- |",
    sprintf("| %s groups | %s | %s |", big(jobs$groups), fmt(jobs$seconds),
            ifelse(jobs$groups == 0, "–", fmt(jobs$groups * per_group))),
    "",
    "| `robLocScale()` over | 2 jobs at once | sequential |",
    "| --- | --- | --- |",
    sprintf("| %s groups | %s | %s |", big(calls$groups), fmt(calls$seconds),
            fmt(vapply(calls$groups, function(G) at("sequential", G), 0))),
    "",
    sprintf(paste("A job that does nothing takes %s s from creating its future to its value:",
                  "the registry written, `sbatch`, the scheduler, a fresh R session that loads",
                  "the package, the result read back.  One group of 6 takes %s µs in the session,",
                  "so a job pays for itself from about %s groups (its own work then equals its",
                  "fixed cost).  On a batchtools plan `robLocScale` gives each job at least",
                  "%s groups (`options(ostiv.chunk.size = n)` sets another number)."),
            fmt(fixed), fmt(per_group * 1e6), big(signif(even, 2)),
            big(ostiv:::batch_job_groups)),
    "",
    sprintf(paste("A job's groups also pay for their data, written for the job and read",
                  "back: a job of 1,000,000 groups took %s s beyond the fixed cost, against",
                  "%s s in the session.  Two jobs at once over 1,000,000 groups took %s s",
                  "against %s s sequential; here they share the 2 cores with the calling",
                  "session and with other work (the 1-minute load average was %s to %s),",
                  "where on a cluster each job has cores of its own."),
            fmt(at("job", 1e6) - fixed), fmt(at("sequential", 1e6)), fmt(at("call", 1e6)),
            fmt(at("sequential", 1e6)), min(r$load1), max(r$load1)))
writeLines(md, out_md)
print(r)
cat(sprintf("fixed cost per job %.2f s; %.2f us per group; break-even %.0f groups per job\n",
            fixed, per_group * 1e6, even))

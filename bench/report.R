# report.R - BENCHMARKS.md and the per-call plot from one benchmark run.
#
#   Rscript bench/report.R RUN_DIR TOP_DIR
#
# RUN_DIR holds what tools/bench measured: per-call.csv (bench/per-call.R),
# native-O2.csv and native-native.csv (Google Benchmark, CSV), machine.txt,
# groups.csv (bench/groups.R), slurm.md and slurm.csv (bench/slurm.R
# writes its section itself), and parallel-stages.md (as does
# bench/parallel-stages.R).  In three steps, each a file of its own that
# works on what the ones before it defined:
#   report-targets.R  reads the run and measures it against the targets;
#   report-render.R   writes TOP_DIR/BENCHMARKS.md and TOP_DIR/bench/per-call.png;
#   report-rewrite.R  rewrites the figures other files quote: the README's
#                     headline between its bench markers, and the vignette's
#                     copies in inst/extdata.
# Prints the table of targets.
args <- commandArgs(trailingOnly = TRUE)
run <- args[1]
top <- args[2]
here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1])))
for (step in c("helpers.R", "report-targets.R", "report-render.R", "report-rewrite.R"))
    source(file.path(here, step))
cat(md_table(targets), sep = "\n")

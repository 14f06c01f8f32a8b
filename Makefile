# make demo   install the package with its guide and run it on shipped samples,
#             into R's library or, where that is not writable, R_LIBS_USER
#             (make demo LIB=dir installs into the library dir instead)
# make check  every test: native, R CMD check, exact builds, other
#             architectures, threads, memory, fuzzing, the site, a Slurm
#             cluster, workers over SSH, make demo as a user other than root
# make check-slurm  robLocScale on a one-node Slurm cluster of this machine,
#             started and stopped by tools/slurm-up and tools/slurm-down
# make check-demo-user  make demo as nobody, in a home of mode 0700 and the C
#             locale (tools/check-demo-user; needs root)
# make check-ssh  robLocScale on workers started over SSH by an sshd of its
#             own on 127.0.0.1, in a namespace whose file system lacks the
#             caller's library (tools/check-ssh; needs root)
# make fuzz-long  every fuzz target for an hour (FUZZ_LONG_SECONDS), not in CI;
#             FUZZ_TARGETS="robloc robscale" for some of them (check-fuzz too)
# make quick  the edit-test loop: native tests and the R tests on one install
# make bench  benchmarks, a Slurm job's cost too; writes BENCHMARKS.md and its plot
# make roots  how close robLoc and robScale come to their roots (tools/roots.R)
# make simulate  the vignette's simulation; writes inst/extdata/small-samples.csv
#             (make simulate REPLICATES=n for another number of samples per n)
# make two-sample  the guide's comparison of two-sample intervals; writes
#             inst/extdata/two-sample.csv (TWO_SAMPLE_REPLICATES pairs per cell)
# make guide  renders the guide's articles to build/guide and the README's figure
# make site   builds the documentation site into docs/ (pkgdown; no network);
#             its address, once known, is the second of DESCRIPTION's URL
#             field (the first is the repository's): absolute addresses in
#             sitemap.xml
# make check-site  builds the site and checks every page in headless Chromium
#             (full-page screenshots at 1280 and 390 px in build/check-site);
#             part of make check
#
# Each first installs the Debian packages it needs (tools/install-deps).
# Everything built goes under $(BUILD).

BUILD = build
LIB =
# Samples per n for make simulate (without outliers; see simulate.R), a
# multiple of 2000: each 2000 take about 40 s of CPU, so the shipped 5e4 took
# 16 minutes of CPU (54 minutes on one core shared with five other jobs) and
# 2e5 take about an hour (half that on 2 idle cores).  Finished blocks are
# kept in $(BUILD)/simulate-parts: a stopped run resumes, and a larger
# REPLICATES adds blocks to a smaller one.
REPLICATES = 50000
# Pairs of samples per cell for make two-sample, a multiple of 50, and of
# them the pairs for the Wilcoxon interval on rounded data (each tied pair a
# root search of its own, about 2.5 ms).  From nothing, the shipped 20000
# and 1000 took 5.6 minutes of CPU (7 minutes on one core at a load of 4);
# finished pairs of sizes are kept in $(BUILD)/two-sample-parts, so a
# stopped run resumes, and after a change of robLocTest only its rows are
# made again (100 s).
TWO_SAMPLE_REPLICATES = 20000
TWO_SAMPLE_TIED = 1000

.PHONY: all demo check quick bench roots simulate two-sample guide site deps-check check-native check-package \
        check-exact check-arch check-threads check-memory check-fuzz check-site check-slurm check-ssh \
        check-demo-user \
        fuzz-long check-dplyr-cran \
        clean

all: check

demo:
	tools/install-deps demo
	tools/demo $(BUILD) $(LIB)

check: deps-check check-native check-package check-exact check-arch check-threads \
       check-memory check-fuzz check-site check-slurm check-ssh check-demo-user
	@echo "make check: all passed"

quick: deps-check check-native
	tools/check-exact $(BUILD) default

deps-check:
	tools/install-deps check

check-native:
	cmake -S tests/native -B $(BUILD)/native -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/native -j 2
	cd $(BUILD)/native && ctest --output-on-failure

check-package:
	tools/check-package $(BUILD)

check-exact:
	tools/check-exact $(BUILD)

check-arch:
	tools/check-arch $(BUILD)

check-threads:
	tools/check-threads $(BUILD)

check-memory:
	tools/check-memory $(BUILD)

# The four libFuzzer targets for 30 seconds each, or those FUZZ_TARGETS names
# (oqs, deviations, robloc, robscale).
FUZZ_TARGETS =
check-fuzz:
	tools/check-fuzz $(BUILD) 30 $(FUZZ_TARGETS)

check-site: site
	tools/check-site $(BUILD)

check-slurm:
	tools/check-slurm $(BUILD)

check-ssh:
	tools/check-ssh $(BUILD)

check-demo-user:
	tools/check-demo-user $(BUILD)

# The targets side by side, one core each (make fuzz-long
# FUZZ_TARGETS="robloc robscale" on two cores for two of them).
FUZZ_LONG_SECONDS = 3600
fuzz-long: deps-check
	OSTIV_FUZZ_PARALLEL=1 tools/check-fuzz $(BUILD) $(FUZZ_LONG_SECONDS) $(FUZZ_TARGETS)

bench:
	tools/install-deps bench
	tools/bench $(BUILD)

# The evidence the location's rule rests on: its iteration ends within tol
# of the 256-bit root on every sample tried (R/location.R).
roots:
	tools/install-deps guide
	tools/roots $(BUILD)

simulate:
	tools/install-deps simulate
	tools/simulate $(BUILD) $(REPLICATES)

two-sample:
	tools/install-deps two-sample
	tools/two-sample $(BUILD) $(TWO_SAMPLE_REPLICATES) $(TWO_SAMPLE_TIED)

guide:
	tools/install-deps guide
	tools/guide $(BUILD)

site:
	tools/install-deps site
	tools/site $(BUILD)

clean:
	rm -rf $(BUILD) docs
	cd src && rm -f */*.o *.o *.so

# The dplyr tests on the current CRAN dplyr too (needs the network; not in
# make check): CRAN's dplyr goes into $(BUILD)/dplyr-cran.
check-dplyr-cran: deps-check
	tools/check-dplyr-cran $(BUILD)

# The opening every script of tools/ shares, sourced as
#
#   . "$(dirname "$0")/common.sh"
#
# It sets build, the build folder given as the script's first argument
# (build/ by default), made and as an absolute path; top, the repository
# (the folder above tools/); and me, the script's name for its messages.
# Sourcing it does nothing else.  The functions below keep their own
# variables under names starting with common_.

build=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
me=$(basename "$0")

# build_tarball DIR [OPTION...]
# Builds the package's source tarball into DIR (R CMD build OPTION... of the
# repository, its output in DIR/build.log) and sets tarball to the tarball's
# path.  On failure it prints the log and exits.  A locale or other setting
# for the build goes before the call: LANG= LC_ALL=C build_tarball DIR.
build_tarball() {
    common_dir=$1
    shift
    (cd "$common_dir" && R CMD build "$@" "$top" >build.log 2>&1) || {
        cat "$common_dir/build.log" >&2
        echo "$me: R CMD build failed (log: $common_dir/build.log)" >&2
        exit 1
    }
    tarball=$(ls "$common_dir"/ostiv_*.tar.gz)
}

# install_package LOG LIB SOURCE [OPTION...]
# Installs SOURCE (a tarball or a package folder) into the library LIB,
# which it makes if missing, with R CMD INSTALL OPTION..., its output in LOG.
# On failure it prints the log and exits.  R_MAKEVARS_USER and the like go
# before the call: R_MAKEVARS_USER=file install_package LOG LIB SOURCE.
install_package() {
    common_log=$1
    common_lib=$2
    common_src=$3
    shift 3
    mkdir -p "$common_lib"
    R CMD INSTALL "$@" -l "$common_lib" "$common_src" >"$common_log" 2>&1 || {
        cat "$common_log" >&2
        echo "$me: R CMD INSTALL of $common_src into $common_lib failed (log: $common_log)" >&2
        exit 1
    }
}

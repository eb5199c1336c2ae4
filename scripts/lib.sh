# shellcheck shell=sh
# The project's shell helpers, sourced by its scripts and tests:
#   . "$(dirname "$0")/../scripts/lib.sh"    (one ../ per folder deeper)
# POSIX sh; it sets no option of its own, so each script keeps its set -eu.
#
#   $source                 the source tree the script belongs to
#   skip REASON...          the test is skipped (CTest's exit 77), saying why
#   need_command CMD PKG    skip unless CMD is installed (Debian package PKG)
#   require_command CMD PKG stop unless CMD is installed (tools, not tests)
#   die MESSAGE...          stop, naming the script (exit 2: a usage or set-up fault)
#   at_exit COMMAND         run COMMAND when the script ends, however it ends
#   make_work               $work: a private temporary folder, removed at exit
#   build_work BUILD_DIR NAME  $build and its facts, and $work: BUILD_DIR/NAME,
#                           emptied, kept after the script (its logs)
#   build_facts BUILD_DIR   $build (absolute) and the build's facts
#   build_fact BUILD_DIR NAME  one fact of a build, printed
#   processor ARGS...       scripts/processor.sh (cmake/processors.txt)
#   debian_release ARGS...  scripts/debian-release.sh (cmake/debian-releases.txt)
#   debian_control FIELD    the first value of FIELD in debian/control
#   package_name            the binary package's name, from debian/control
#   presets_cmake           the CMake that CMakePresets.json requires (3.NN)

# The tree is the first folder above the script that holds this file: the
# script may be called by any path, from any folder.
source=$(cd "$(dirname "$0")" && pwd)
while [ ! -f "$source/scripts/lib.sh" ]; do
  [ "$source" != / ] || { echo "$0: not inside the tovric source tree" >&2; exit 2; }
  source=$(dirname "$source")
done

die() {
  echo "$(basename "$0"): $*" >&2
  exit 2
}

skip() {
  echo "skipped: $*"
  exit 77
}

need_command() { # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"
}

require_command() { # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || die "$1 is missing (Debian package $2)"
}

# The commands run last first, as traps run when each has its own. A signal
# ends the script through exit, so that they run then too.
tovric_at_exit=
at_exit() { # COMMAND
  tovric_at_exit="$1${tovric_at_exit:+; $tovric_at_exit}"
  trap 'eval "$tovric_at_exit"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

make_work() {
  # shellcheck disable=SC2034 # the caller's folder
  work=$(mktemp -d "${TMPDIR:-/tmp}/tovric.XXXXXXXX")
  at_exit 'rm -rf "$work"'
}

# CMake writes tovric-build.env into every build folder it configures; no
# script reads CMake's cache.
build_facts() { # BUILD_DIR
  [ -f "${1:?build_facts: no build folder}/tovric-build.env" ] ||
    die "$1 is not a configured build folder (no tovric-build.env; make build configures build/)"
  build=$(cd "$1" && pwd)
  # shellcheck source=/dev/null # written by CMake at configure time
  . "$build/tovric-build.env"
}

build_work() { # BUILD_DIR NAME
  build_facts "$1"
  work=$build/${2:?build_work: no name}
  rm -rf "$work"
  mkdir -p "$work"
}

build_fact() { # BUILD_DIR NAME
  (build_facts "$1" && eval "printf '%s\n' \"\${$2:?build_fact: $1 has no fact $2}\"")
}

processor() { sh "$source/scripts/processor.sh" "$@"; }
debian_release() { sh "$source/scripts/debian-release.sh" "$@"; }

debian_control() { # FIELD
  sed -n "s/^$1: *//p" "$source/debian/control" 2>/dev/null | head -n 1
}

package_name() {
  tovric_package=$(debian_control Package)
  [ -n "$tovric_package" ] || die "no package name: $source/debian/control is missing or names no Package"
  echo "$tovric_package"
}

presets_cmake() {
  sed -n 's/.*"cmakeMinimumRequired": *{"major": *\([0-9]*\), *"minor": *\([0-9]*\).*/\1.\2/p' \
    "$source/CMakePresets.json"
}

#!/bin/sh
# The steps a check target takes before its suites, each quiet: the tools' output goes to a log
# in the build directory, and its end is shown only when the step fails.
# Usage: step.sh configure DIR [cmake argument ...]   configures DIR with CMake, unless a
#                                                     configure there has already succeeded
#        step.sh build DIR [target ...]               builds the targets (all when none is
#                                                     named), JOBS jobs at a time
#        step.sh make DIR target ...                  makes the Makefile's own targets (MAKE
#                                                     names the make to run)
#        step.sh tests DIR                            fails unless DIR's build made the tests
set -u
step=$1
dir=$2
shift 2

# Runs the command with its output in LOG; on failure shows LOG's last LINES lines and fails.
quietly() {  # LOG LINES WHAT command [argument ...]
  _log=$1 _lines=$2 _what=$3
  shift 3
  "$@" > "$_log" 2>&1 && return 0
  tail -n "$_lines" "$_log"
  echo "$_what failed: see $_log" >&2
  exit 1
}

case $step in
  configure)
    # A configure that failed leaves CMakeCache.txt but no build files: configure again unless
    # the files of a successful generate (cmake_install.cmake, whatever the generator) are there.
    [ -f "$dir/cmake_install.cmake" ] && exit 0
    mkdir -p "$dir"
    echo "configuring $dir"
    quietly "$dir/configure.log" 40 configure cmake -S . -B "$dir" "$@"
    ;;
  build)
    echo "building $dir${1:+ ($*)}"
    [ "$#" -eq 0 ] || set -- --target "$@"
    quietly "$dir/build.log" 60 build cmake --build "$dir" -j "${JOBS:-2}" "$@"
    ;;
  make)
    echo "building $dir"
    mkdir -p "$dir"
    quietly "$dir/build.log" 40 build "${MAKE:-make}" --no-print-directory -s "$@"
    ;;
  tests)
    # Without GoogleTest the program builds but the unit and end-to-end tests do not: refuse
    # rather than pass on what is left.
    [ -f "$dir/tests/unit_tests" ] && exit 0
    echo "$dir was configured without GoogleTest, so its tests were not built:" \
      "install it (Debian: libgtest-dev), rm -rf $dir and run make check again" >&2
    exit 1
    ;;
  *)
    echo "step.sh: no step $step" >&2
    exit 2
    ;;
esac

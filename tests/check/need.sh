#!/bin/sh
# Refuses a make target on a machine that lacks what it needs, naming each Debian package to
# install. A need is COMMAND:PACKAGE, a command on the PATH, or /PATH:PACKAGE, a file or folder
# that exists (the path may hold wildcards).
# Usage: need.sh TARGET NEED ...
set -u
target=$1
shift
exists() { [ -e "$1" ]; }
missing=
for need in "$@"; do
  what=${need%%:*}
  case $what in
    /*)
      # shellcheck disable=SC2086 # the wildcards are meant to expand
      exists $what ;;
    *) command -v "$what" > /dev/null ;;
  esac || missing="$missing ${need#*:}"
done
[ -z "$missing" ] || { echo "make $target needs these Debian packages:$missing" >&2; exit 1; }

#!/bin/sh
# make package: builds the Debian package from the build directory and checks it.
#
#   sh tests/package_test.sh [BUILD]        (BUILD defaults to build, already configured)
#
# 1. Installs what packaging needs when it is missing (as root, with apt-get): dpkg-dev for
#    dpkg-shlibdeps, file (both used by CPack to compute Depends), lintian, groff.
# 2. Builds BUILD/mivlo_<version>_<arch>.deb (cmake --build BUILD --target package).
# 3. Checks it: lintian reports no error; the manual pages render without a warning; the
#    package, unpacked into a temporary root, holds the manual pages, converts the sample byte
#    for byte like BUILD/mivlo and shows it as BUILD/mivlo-show does; `cmake --install` lays
#    out bin/ and share/man/ the same.
set -eu

build=${1:-build}
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

fail() {
  echo "package test: FAIL: $*" >&2
  exit 1
}

# --- 1. Tools ----------------------------------------------------------------------------
missing=
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
command -v file >/dev/null 2>&1 || missing="$missing file"
command -v lintian >/dev/null 2>&1 || missing="$missing lintian"
command -v groff >/dev/null 2>&1 || missing="$missing groff-base"
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    fail "packaging needs:$missing (install them, e.g. apt-get install$missing)"
  fi
  echo "Installing:$missing"
  apt-get update -qq
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# --- 2. The package ----------------------------------------------------------------------
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build directory"
cmake --build "$build" --target package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/mivlo_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"

# --- 3. Checks ---------------------------------------------------------------------------
echo "lintian $deb"
lintian --fail-on error "$deb" || fail "lintian reports errors"

for page in mivlo.1 mivlo-show.1; do
  warnings=$(groff -man -ww -z "docs/$page" 2>&1)
  [ -z "$warnings" ] || fail "docs/$page does not render cleanly: $warnings"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
root="$tmp/root"
dpkg-deb -x "$deb" "$root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mivlo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version '$(field Version)', project $version"
changelog_version=$(dpkg-parsechangelog -l docs/changelog -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "docs/changelog's latest entry is $changelog_version, the project is $version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
# A binary that loads shared libraries must depend on their packages, libc6 at least.
if LC_ALL=C readelf -d "$root/usr/bin/mivlo" 2>/dev/null | grep -q NEEDED; then
  field Depends | grep -q 'libc6' || fail "dynamic binary, but Depends is '$(field Depends)'"
fi

for page in mivlo.1 mivlo-show.1; do
  manpage="$root/usr/share/man/man1/$page.gz"
  [ -f "$manpage" ] || fail "no manual page $manpage in the package"
  gzip -dc "$manpage" | cmp -s - "docs/$page" || fail "packaged manual page differs from docs/$page"
done
[ -f "$root/usr/share/doc/mivlo/copyright" ] || fail "no copyright file in the package"

# The packaged (stripped) binary converts the sample exactly as the build's own binary does.
"$root/usr/bin/mivlo" examples/sample-v1.res "$tmp/from-package.res" ||
  fail "packaged mivlo failed on examples/sample-v1.res"
"$build/mivlo" examples/sample-v1.res "$tmp/from-build.res" ||
  fail "$build/mivlo failed on examples/sample-v1.res"
cmp "$tmp/from-package.res" "$tmp/from-build.res" || fail "the two conversions differ"
# ... and the result is a version-2 file: RESUM, 0x90, "2", 0x1A.
[ "$(od -A n -t x1 -N 8 "$tmp/from-package.res" | tr -d ' \n')" = 524553554d90321a ] ||
  fail "the packaged conversion does not start with the version-2 signature"

# Its messages are intact too: a version-2 file is no version-1 file.
status=0
out=$("$root/usr/bin/mivlo" "$tmp/from-package.res" "$tmp/again.res") || status=$?
if [ "$status" -ne 1 ] || [ "$out" != "Old File is not an ZLW 1.x file." ]; then
  fail "packaged mivlo on a version-2 file: status $status, '$out'"
fi
[ ! -e "$tmp/again.res" ] || fail "a failed conversion created its target"

# The packaged mivlo-show shows the sample as the build's does, and knows its version.
"$root/usr/bin/mivlo-show" examples/sample-v1.res > "$tmp/shown-package.txt" ||
  fail "packaged mivlo-show failed on examples/sample-v1.res"
"$build/mivlo-show" examples/sample-v1.res > "$tmp/shown-build.txt" ||
  fail "$build/mivlo-show failed on examples/sample-v1.res"
cmp "$tmp/shown-package.txt" "$tmp/shown-build.txt" || fail "the two mivlo-show outputs differ"
shown_version=$("$root/usr/bin/mivlo-show" --version)
[ "$shown_version" = "mivlo-show $version" ] ||
  fail "packaged mivlo-show --version says '$shown_version', the project is $version"

# A plain install lays out the same program and the manual page uncompressed.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for program in mivlo mivlo-show; do
  [ -x "$tmp/prefix/bin/$program" ] || fail "cmake --install gave no bin/$program"
  cmp -s "$tmp/prefix/share/man/man1/$program.1" "docs/$program.1" ||
    fail "cmake --install gave no share/man/man1/$program.1"
done

echo "package test: OK: $deb"

#!/bin/sh
# make dist, checked: every file of DIST unpacked and what it holds run on its own system.
#
#   sh tests/dist/dist_test.sh DIST NATIVE-BUILD FAULT.COM
#
# - DIST holds the Debian package, the four archives and SHA256SUMS, named with the project
#   version (read here from CMakeLists.txt), and nothing else; the sums hold and cover the four.
# - Each archive holds exactly the names it should (for DOS, 8.3 names in capitals), its texts
#   with the line ends of their system; the Windows texts have no byte-order mark, and its
#   README.txt is the Windows guide, plain ASCII of at most 79 columns.
# - The programs of the Debian package, of the Linux archive and, under Wine, of the Windows
#   zip convert examples/sample-v1.res byte for byte as NATIVE-BUILD/mivlo does, refuse a
#   version-2 file with the program's message, show the sample as tests/show/sample.txt holds,
#   and print the project version. Those of the Linux archive are static; those of the
#   Windows zip run from the unpacked folder, which holds no DLL.
# - The DOS package: its LSM, in the Linux Software Map form, gives the version and the
#   changelog's date; its guide is code page 437, lines of at most 79 columns, the version under
#   its title, and every message it lists is one of the program's. BIN/MIVLO.COM runs the cases
#   of tests/dos/check_freedos.sh: FreeDOS under QEMU, against NATIVE-BUILD/mivlo (skipped
#   with a line that says so when FREEDOS_IMAGE is not set, except under CI=true).
# - The web zip holds mivlo.html alone: the page with its module inside, its policy allowing no
#   connection, naming the project version (make check-web runs the page itself).
# Wine runs in WINEPREFIX, or in a prefix of its own in a scratch directory.
set -eu

[ "$#" -eq 3 ] || { echo "usage: dist_test.sh DIST NATIVE-BUILD FAULT.COM" >&2; exit 2; }
src=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
fault_com=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
for tool in unzip wine iconv; do
  command -v "$tool" > /dev/null || { echo "dist test: needs $tool: install it" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
: > "$tmp/failures"
fail() {
  echo "dist test: FAIL: $*"
  echo x >> "$tmp/failures"
}

version=$(sed -n 's/^project(mivlo VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "dist test: no project version in CMakeLists.txt" >&2; exit 1; }
deb=mivlo_${version}_$(dpkg --print-architecture).deb
linux=mivlo-$version-linux-$(uname -m)
windows_zip=mivlo-$version-windows-x64.zip
dos_zip=mivlo-$version-dos.zip
web_zip=mivlo-$version-web.zip
sample=$src/examples/sample-v1.res
"$build/mivlo" "$sample" "$tmp/reference.res" ||
  { echo "dist test: $build/mivlo failed on the sample" >&2; exit 1; }

# --- Checks shared by the archives -------------------------------------------------------

# The same names, one a line, in any order.
same_names() {  # GOT-FILE WHAT EXPECTED...
  got=$1 what=$2
  shift 2
  printf '%s\n' "$@" | sort > "$tmp/expected-names"
  sort "$got" > "$tmp/got-names"
  cmp -s "$tmp/got-names" "$tmp/expected-names" || fail "$what holds" \
    "$(tr '\n' ' ' < "$tmp/got-names"), expected $(tr '\n' ' ' < "$tmp/expected-names")"
}

# Every line ends in CR LF, the last one too, and no other CR is there.
crlf_lines() {  # FILE
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] &&
    LC_ALL=C awk '!/\r$/ || /\r./ { bad = 1 } END { exit bad }' "$1"
}

# Bytes other than printable ones (PRINTABLE, a tr set), CR and LF.
stray_bytes() {  # FILE PRINTABLE
  LC_ALL=C tr -d "\\r\\n$2" < "$1" | wc -c | tr -d ' '
}

# The programs of one system on the sample, run in a directory of their own by RUNNER (empty or
# a command that starts them): they convert the sample as the native build does, refuse a
# version-2 file with the program's message and make nothing, show the sample as its golden
# text holds, and print the version.
check_programs() {  # WHAT MIVLO MIVLO-SHOW [RUNNER...]
  what=$1 mivlo=$2 show=$3
  shift 3
  run="$tmp/run $what"
  rm -rf "$run"
  mkdir -p "$run"
  cp "$sample" "$run/sample-v1.res"
  rc=0
  (cd "$run" && "$@" "$mivlo" sample-v1.res converted.res > message) || rc=$?
  if [ "$rc" -ne 0 ] || [ -s "$run/message" ]; then
    fail "$what: mivlo on the sample: status $rc, '$(cat "$run/message")'"
  fi
  cmp -s "$run/converted.res" "$tmp/reference.res" ||
    fail "$what: mivlo's conversion of the sample differs from $build/mivlo's"

  rc=0
  (cd "$run" && "$@" "$mivlo" converted.res again.res > message) || rc=$?
  [ "$rc" -eq 1 ] && [ "$(cat "$run/message")" = "Old File is not an ZLW 1.x file." ] ||
    fail "$what: mivlo on a version-2 file: status $rc, '$(cat "$run/message")'"
  [ ! -e "$run/again.res" ] || fail "$what: a refused conversion made its target"

  rc=0
  (cd "$run" && "$@" "$show" sample-v1.res > shown) || rc=$?
  [ "$rc" -eq 0 ] && cmp -s "$run/shown" "$src/tests/show/sample.txt" ||
    fail "$what: mivlo-show of the sample (status $rc) differs from tests/show/sample.txt"
  shown_version=$(cd "$run" && "$@" "$show" --version | tr -d '\r')
  [ "$shown_version" = "mivlo-show $version" ] ||
    fail "$what: mivlo-show --version says '$shown_version', the project is $version"
}

# --- DIST itself -------------------------------------------------------------------------
echo "dist test: version $version"
ls -A "$dist" > "$tmp/listing"
same_names "$tmp/listing" "$dist" "$deb" "$linux.tar.gz" "$windows_zip" "$dos_zip" "$web_zip" \
  SHA256SUMS
sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" > "$tmp/summed"
same_names "$tmp/summed" SHA256SUMS "$deb" "$linux.tar.gz" "$windows_zip" "$dos_zip" \
  "$web_zip"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS: a sum does not hold"

# --- The Debian package ------------------------------------------------------------------
[ "$(dpkg-deb -f "$dist/$deb" Version)" = "$version" ] ||
  fail "$deb: Version is '$(dpkg-deb -f "$dist/$deb" Version)'"
dpkg-deb -x "$dist/$deb" "$tmp/deb root"
check_programs deb "$tmp/deb root/usr/bin/mivlo" "$tmp/deb root/usr/bin/mivlo-show"

# --- Linux -------------------------------------------------------------------------------
tar -tzf "$dist/$linux.tar.gz" | grep -v '/$' > "$tmp/names"
same_names "$tmp/names" "$linux.tar.gz" "$linux/bin/mivlo" "$linux/bin/mivlo-show" \
  "$linux/share/man/man1/mivlo.1" "$linux/share/man/man1/mivlo-show.1" \
  "$linux/share/doc/mivlo/README.md" "$linux/share/doc/mivlo/format.md" \
  "$linux/share/doc/mivlo/changelog" "$linux/share/doc/mivlo/copyright"
mkdir "$tmp/linux root"
tar -xzf "$dist/$linux.tar.gz" -C "$tmp/linux root"
top="$tmp/linux root/$linux"
for source in README.md docs/format.md docs/changelog docs/copyright docs/mivlo.1 \
  docs/mivlo-show.1; do
  case $source in
    *.1) packed=$top/share/man/man1/$(basename "$source") ;;
    *) packed=$top/share/doc/mivlo/$(basename "$source") ;;
  esac
  # The sources have LF line ends: the same bytes have them too.
  cmp -s "$packed" "$src/$source" || fail "$linux.tar.gz: ${packed#"$top/"} is not $source"
done
for program in mivlo mivlo-show; do
  [ -x "$top/bin/$program" ] || fail "$linux.tar.gz: bin/$program is not executable"
  LC_ALL=C readelf -lW "$top/bin/$program" > "$tmp/headers" 2>&1 ||
    fail "$linux.tar.gz: bin/$program is no ELF program"
  ! grep -q INTERP "$tmp/headers" || fail "$linux.tar.gz: bin/$program is not static"
done
check_programs linux "$top/bin/mivlo" "$top/bin/mivlo-show"

# --- Windows -----------------------------------------------------------------------------
unzip -Z1 "$dist/$windows_zip" > "$tmp/names"
same_names "$tmp/names" "$windows_zip" mivlo.exe mivlo-show.exe README.txt format.txt \
  copyright.txt
mkdir "$tmp/windows folder"
unzip -q "$dist/$windows_zip" -d "$tmp/windows folder"
for pair in README.txt:docs/windows.txt format.txt:docs/format.md copyright.txt:docs/copyright; do
  text="$tmp/windows folder/${pair%%:*}"
  source=$src/${pair#*:}
  crlf_lines "$text" || fail "$windows_zip: ${pair%%:*} has a line end other than CR LF"
  [ "$(head -c 3 "$text")" != "$(printf '\357\273\277')" ] ||
    fail "$windows_zip: ${pair%%:*} begins with a byte-order mark"
  # Without the CRs: the source's bytes, the version in place.
  tr -d '\r' < "$text" > "$tmp/text-lf"
  sed "s/@VERSION@/$version/g" "$source" | cmp -s - "$tmp/text-lf" ||
    fail "$windows_zip: ${pair%%:*} is not ${pair#*:}"
done
readme_txt="$tmp/windows folder/README.txt"
[ "$(stray_bytes "$readme_txt" '\040-\176')" = 0 ] || fail "README.txt is not plain ASCII"
tr -d '\r' < "$readme_txt" | LC_ALL=C awk 'length > 79 { bad = 1 } END { exit bad }' ||
  fail "README.txt has lines wider than 79 columns"
[ -n "${WINEPREFIX:-}" ] || WINEPREFIX=$tmp/wine
export WINEPREFIX
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
timeout 300 wineboot -i > /dev/null 2>&1 || true
check_programs windows "$tmp/windows folder/mivlo.exe" "$tmp/windows folder/mivlo-show.exe" \
  timeout 120 wine

# --- MS-DOS ------------------------------------------------------------------------------
unzip -Z1 "$dist/$dos_zip" > "$tmp/names"
grep -v '/$' "$tmp/names" > "$tmp/files" || true
same_names "$tmp/files" "$dos_zip" APPINFO/MIVLO.LSM BIN/MIVLO.COM DOC/MIVLO/MIVLO.TXT
# Every part of every name, directories too: up to 8 capitals, digits or underscores, and an
# extension of up to 3.
tr '/' '\n' < "$tmp/names" | grep -v '^$' |
  grep -vE '^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$' > "$tmp/long" || true
[ ! -s "$tmp/long" ] || fail "$dos_zip: names that are not 8.3: $(tr '\n' ' ' < "$tmp/long")"
mkdir "$tmp/dos root"
unzip -q "$dist/$dos_zip" -d "$tmp/dos root"

lsm="$tmp/dos root/APPINFO/MIVLO.LSM"
crlf_lines "$lsm" || fail "MIVLO.LSM has a line end other than CR LF"
[ "$(stray_bytes "$lsm" '\040-\176')" = 0 ] || fail "MIVLO.LSM is not plain ASCII"
tr -d '\r' < "$lsm" > "$tmp/lsm"
# Begin3, then "Field: value" lines (a value may go on in lines that begin with a blank), End.
[ "$(head -n 1 "$tmp/lsm")" = Begin3 ] && [ "$(tail -n 1 "$tmp/lsm")" = End ] &&
  sed '1d;$d' "$tmp/lsm" | LC_ALL=C awk '!/^[A-Z][A-Za-z-]*:( |$)/ && !/^[ \t]/ { bad = 1 }
    END { exit bad }' || fail "MIVLO.LSM is not in the Begin3 ... End form"
lsm_field() { sed -n "s/^$1: *//p" "$tmp/lsm"; }
released=$(sed -n 's/^ -- .*>  //p' "$src/docs/changelog" | head -n 1)
for field in "Title:mivlo" "Version:$version" \
  "Entered-date:$(date -u -d "$released" +%Y-%m-%d)"; do
  [ "$(lsm_field "${field%%:*}")" = "${field#*:}" ] ||
    fail "MIVLO.LSM: ${field%%:*} is '$(lsm_field "${field%%:*}")', expected '${field#*:}'"
done
for field in Description Author Copying-policy; do
  [ -n "$(lsm_field "$field")" ] || fail "MIVLO.LSM: no $field"
done

guide="$tmp/dos root/DOC/MIVLO/MIVLO.TXT"
crlf_lines "$guide" || fail "MIVLO.TXT has a line end other than CR LF"
[ "$(stray_bytes "$guide" '\040-\176\200-\377')" = 0 ] ||
  fail "MIVLO.TXT has control characters other than CR and LF"
# Code page 437, not another one: read as such, it is its source's text (é is 82h there, not
# E9h as in Latin-1 or C3h A9h as in UTF-8), the version and copyright in place.
iconv -f CP437 -t UTF-8 "$guide" | tr -d '\r' > "$tmp/guide"
sed "s/@VERSION@/$version/g" "$src/packaging/dos/mivlo.txt.in" | while IFS= read -r line; do
  if [ "$line" = @COPYRIGHT@ ]; then cat "$src/docs/copyright"; else printf '%s\n' "$line"; fi
done > "$tmp/guide-source"
cmp -s "$tmp/guide" "$tmp/guide-source" || fail "MIVLO.TXT read as code page 437 is not its" \
  "source: $(diff "$tmp/guide-source" "$tmp/guide" | head -n 4 | tr '\n' ' ')"
# One byte a column in code page 437.
tr -d '\r' < "$guide" | LC_ALL=C awk 'length > 79 { print NR; bad = 1 } END { exit bad }' \
  > "$tmp/wide" ||
  fail "MIVLO.TXT: lines wider than 79 columns: $(tr '\n' ' ' < "$tmp/wide")"
[ "$(sed -n 3p "$tmp/guide")" = "Version $version" ] ||
  fail "MIVLO.TXT: its third line is '$(sed -n 3p "$tmp/guide")', not Version $version"
# The messages it lists (lines of section 3 indented by two blanks) are texts of the program;
# a trailing "N)." stands for a number.
sed -n '/^3\. MESSAGES/,/^4\. /p' "$tmp/guide" | sed -n 's/^  \([^ ].*\)/\1/p' |
  sed 's/N)\.$//' > "$tmp/messages"
[ -s "$tmp/messages" ] || fail "MIVLO.TXT lists no messages"
while IFS= read -r message; do
  grep -rqF -- "\"$message" "$src/src" || fail "MIVLO.TXT: not a message of the program: $message"
done < "$tmp/messages"

# BIN/MIVLO.COM as it was unpacked, on FreeDOS under QEMU.
if ! sh "$src/tests/dos/check_freedos.sh" "$build" "$tmp/dos root/BIN/MIVLO.COM" "$fault_com"; then
  fail "$dos_zip: BIN/MIVLO.COM failed on FreeDOS"
fi

# --- The page ------------------------------------------------------------------------------
unzip -Z1 "$dist/$web_zip" > "$tmp/names"
same_names "$tmp/names" "$web_zip" mivlo.html
unzip -p "$dist/$web_zip" mivlo.html > "$tmp/mivlo.html"
for part in 'id="mivlo-module"' "connect-src 'none'" "mivlo $version<"; do
  grep -qF -- "$part" "$tmp/mivlo.html" || fail "$web_zip: mivlo.html lacks $part"
done
! grep -qE '(src|href)="(https?:)?//' "$tmp/mivlo.html" ||
  fail "$web_zip: mivlo.html names an outside address"

failures=$(grep -c '' "$tmp/failures" || true)
if [ "$failures" -gt 0 ]; then
  echo "dist test: $failures failed"
  exit 1
fi
echo "dist test: OK: $dist"

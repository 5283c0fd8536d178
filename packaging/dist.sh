#!/bin/sh
# make dist: what the users of each system install, gathered into one directory from the builds.
#
#   sh packaging/dist.sh NATIVE-BUILD WINDOWS-BUILD MIVLO.COM DIST MIVLO.HTML
#
# NATIVE-BUILD holds the Debian package (make package) and the static programs, WINDOWS-BUILD
# mivlo.exe and mivlo-show.exe (make windows). DIST is emptied, then holds:
#   mivlo_VERSION_ARCH.deb              the Debian package, as make package made and checked it
#   mivlo-VERSION-linux-MACHINE.tar.gz  one directory of that name laid out as cmake --install
#                                       lays out a prefix (bin/, share/man/man1/,
#                                       share/doc/mivlo/), the programs stripped, plus the README
#   mivlo-VERSION-windows-x64.zip       mivlo.exe and mivlo-show.exe (stripped), README.txt
#                                       (the Windows guide, docs/windows.txt, plain ASCII),
#                                       format.txt and copyright.txt (UTF-8), with CR LF and no
#                                       byte-order mark
#   mivlo-VERSION-dos.zip               a FreeDOS package, 8.3 names: APPINFO/MIVLO.LSM (ASCII),
#                                       BIN/MIVLO.COM, DOC/MIVLO/MIVLO.TXT (the guide for DOS,
#                                       code page 437), texts with CR LF
#   mivlo-VERSION-web.zip               mivlo.html, the page that converts in the browser (make
#                                       web), one file that works opened from disk
#   SHA256SUMS                          the sums of the five, as sha256sum -c reads them
# VERSION is the CMake project version as NATIVE-BUILD's cache holds it: the one that CPack
# gives the package and mivlo-show --version prints. The LSM's entry date, the time stamp of
# every file in the archives and that in the header of the Windows programs are the date of the
# changelog's latest entry, so that the same builds give the same archives.
set -eu

fail() {
  echo "dist: $*" >&2
  exit 1
}

[ "$#" -eq 5 ] || fail "usage: dist.sh NATIVE-BUILD WINDOWS-BUILD MIVLO.COM DIST MIVLO.HTML"
src=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
com=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
command -v zip > /dev/null || fail "zip is needed: install zip"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt")
[ -n "$version" ] || fail "$native has no project version: not a configured build directory"
deb=mivlo_${version}_$(dpkg --print-architecture).deb
[ -f "$native/$deb" ] || fail "no $native/$deb: make package makes it"
for program in mivlo.exe mivlo-show.exe; do
  [ -f "$windows/$program" ] || fail "no $windows/$program: make windows makes it"
done
[ -f "$com" ] || fail "no $com: make dos makes it"
page=$(cd "$(dirname "$5")" && pwd)/$(basename "$5")
[ -f "$page" ] || fail "no $page: make web makes it"

# The date of the changelog's latest entry: its trailer line " -- NAME <MAIL>  DATE".
released=$(sed -n 's/^ -- .*>  //p' "$src/docs/changelog" | head -n 1)
epoch=$(date -u -d "$released" +%s) || fail "docs/changelog: no date in '$released'"
day=$(date -u -d "@$epoch" +%Y-%m-%d)

mkdir -p "$4"
dist=$(cd "$4" && pwd)
find "$dist" -mindepth 1 -delete
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# Every file and directory under DIR dated DATE.
date_tree() {  # DIR
  find "$1" -exec touch -h -d "@$epoch" {} +
}

# A text file with CR LF line ends, converted to CHARSET on the way (iconv fails on a character
# that the character set does not have). In it @VERSION@ stands for the version, @DATE@ for the
# release date, and a line holding only @COPYRIGHT@ for docs/copyright.
text_file() {  # SOURCE CHARSET DEST
  VERSION=$version DAY=$day COPYRIGHT_FILE=$src/docs/copyright awk '
    $0 == "@COPYRIGHT@" {
      while ((getline line < ENVIRON["COPYRIGHT_FILE"]) > 0) printf "%s\r\n", line
      next
    }
    { gsub(/@VERSION@/, ENVIRON["VERSION"]); gsub(/@DATE@/, ENVIRON["DAY"]); printf "%s\r\n", $0 }
  ' "$1" > "$tmp/text"
  iconv -f UTF-8 -t "$2" "$tmp/text" > "$3" || fail "$1 has a character that $2 does not have"
}

# --- The Debian package -----------------------------------------------------------------------
cp "$native/$deb" "$dist/$deb"

# --- Linux: the static programs, as installed into a prefix -----------------------------------
linux=mivlo-$version-linux-$(uname -m)
SOURCE_DATE_EPOCH=$epoch cmake --install "$native" --prefix "$tmp/$linux" --strip > /dev/null
cp "$src/README.md" "$tmp/$linux/share/doc/mivlo/README.md"
date_tree "$tmp/$linux"
(cd "$tmp" && tar --sort=name --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX' \
  -cf - "$linux") | gzip -9n > "$dist/$linux.tar.gz"

# --- Windows: the programs, the guide and the texts Notepad shows as they are -----------------
windows_zip=mivlo-$version-windows-x64.zip
# The strip program writes the time into a Windows program's header: the release date.
SOURCE_DATE_EPOCH=$epoch cmake --install "$windows" --prefix "$tmp/windows-prefix" --strip \
  > /dev/null
mkdir "$tmp/windows"
cp "$tmp/windows-prefix/bin/mivlo.exe" "$tmp/windows-prefix/bin/mivlo-show.exe" "$tmp/windows/"
# No byte-order mark: the guide is ASCII, and Notepad reads UTF-8 without one.
text_file "$src/docs/windows.txt" ASCII "$tmp/windows/README.txt"
text_file "$src/docs/format.md" UTF-8 "$tmp/windows/format.txt"
text_file "$src/docs/copyright" UTF-8 "$tmp/windows/copyright.txt"
date_tree "$tmp/windows"
(cd "$tmp/windows" && TZ=UTC zip -X -9 -q "$dist/$windows_zip" \
  mivlo.exe mivlo-show.exe README.txt format.txt copyright.txt)

# --- MS-DOS: a FreeDOS package ----------------------------------------------------------------
dos_zip=mivlo-$version-dos.zip
mkdir -p "$tmp/dos/APPINFO" "$tmp/dos/BIN" "$tmp/dos/DOC/MIVLO"
text_file "$src/packaging/dos/mivlo.lsm.in" ASCII "$tmp/dos/APPINFO/MIVLO.LSM"
cp "$com" "$tmp/dos/BIN/MIVLO.COM"
text_file "$src/packaging/dos/mivlo.txt.in" CP437 "$tmp/dos/DOC/MIVLO/MIVLO.TXT"
date_tree "$tmp/dos"
# -k: names and attributes as DOS has them, the entries marked as made on DOS.
(cd "$tmp/dos" && TZ=UTC zip -X -9 -k -q "$dist/$dos_zip" APPINFO APPINFO/MIVLO.LSM BIN \
  BIN/MIVLO.COM DOC DOC/MIVLO DOC/MIVLO/MIVLO.TXT)

# --- The page ---------------------------------------------------------------------------------
web_zip=mivlo-$version-web.zip
mkdir "$tmp/web"
cp "$page" "$tmp/web/mivlo.html"
date_tree "$tmp/web"
(cd "$tmp/web" && TZ=UTC zip -X -9 -q "$dist/$web_zip" mivlo.html)

(cd "$dist" && sha256sum "$deb" "$linux.tar.gz" "$windows_zip" "$dos_zip" "$web_zip" > SHA256SUMS)
echo "dist: version $version in $dist:"
for file in "$deb" "$linux.tar.gz" "$windows_zip" "$dos_zip" "$web_zip" SHA256SUMS; do
  printf '  %-40s %9d bytes\n' "$file" "$(wc -c < "$dist/$file")"
done

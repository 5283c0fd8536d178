#!/bin/sh
# Keeps the docs honest where that is cheap: the messages they list are texts of the program,
# the make targets they name exist, the manual pages carry the project version, the Windows
# guide is plain ASCII of at most 79 columns naming only what the Windows zip holds; with
# --quick-start, the README's quick start runs as written in a copy of the sources.
# Usage: docs_test.sh SOURCE-DIR [--quick-start]
set -eu
root=$(cd "$1" && pwd)
status=0
failed() { echo "$*"; status=1; }

# A message is a text of the program: it begins a string, or follows a line break in one.
is_message() { grep -rqF -e "\"$1" -e "\\n$1" "$root/src"; }

# --- Messages: the manual page's DIAGNOSTICS, the Windows guide's section 3 -------------------
manual=$(sed -n '/^\.SH DIAGNOSTICS/,/^\.SH /p' "$root/docs/mivlo.1" |
  sed -n 's/^\.B "\(.*\)"$/\1/p' | sed 's/\\ / /g; s/\\-/-/g')
guide=$(sed -n '/^3\. MESSAGES/,/^4\. /p' "$root/docs/windows.txt" | sed -n 's/^  \([^ ].*\)/\1/p' |
  sed 's/N)\.$//')
[ -n "$manual" ] && [ -n "$guide" ] || failed "no messages found in docs/mivlo.1 or docs/windows.txt"
printf '%s\n%s\n' "$manual" "$guide" > "${TMPDIR:-/tmp}/docs-test-messages.$$"
while IFS= read -r message; do
  is_message "$message" || failed "documented message not in the program: $message"
done < "${TMPDIR:-/tmp}/docs-test-messages.$$"
rm -f "${TMPDIR:-/tmp}/docs-test-messages.$$"

# --- Every `make TARGET` the docs quote or show as a command ----------------------------------
for target in $(grep -ohE '(`|^    )make [a-z][a-z-]*' "$root/README.md" "$root/CONTRIBUTING.md" \
  "$root"/docs/*.md | awk '{print $2}' | sort -u); do
  grep -qE "^$target:" "$root/Makefile" || failed "make $target: no such target"
done

# --- The manual pages name the project version ------------------------------------------------
version=$(sed -n 's/^project(mivlo VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
for page in mivlo.1 mivlo-show.1; do
  grep -q "^\.TH [A-Z-]* 1 [0-9-]* \"mivlo $version\"" "$root/docs/$page" ||
    failed "docs/$page: its .TH does not give mivlo $version"
done

# --- The Windows guide ------------------------------------------------------------------------
wguide=$root/docs/windows.txt
LC_ALL=C awk 'length > 79 { print "docs/windows.txt:" NR ": wider than 79 columns"; bad = 1 }
  /[^\t -~]/ { print "docs/windows.txt:" NR ": not plain ASCII"; bad = 1 } END { exit bad }' \
  "$wguide" || status=1
# The files it names (programs, texts, manual pages, archives) are those the zip holds.
held=$(sed -n '/zip -X -9 -q "$dist\/$windows_zip" \\$/{n;p;}' "$root/packaging/dist.sh" |
  tr -d ')' | tr ' ' '\n' | grep -v '^$' || true)
[ -n "$held" ] || failed "packaging/dist.sh: no list of the Windows zip's files found"
for name in $(grep -oiE '[a-z0-9_-]+\.(exe|txt|md|1|html|zip|com|dll)\b' "$wguide" | sort -u); do
  echo "$held" | grep -qxF "$name" || failed "docs/windows.txt names $name, which the zip lacks"
done

# --- The quick start, as written --------------------------------------------------------------
if [ "${2:-}" = --quick-start ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT INT TERM
  (cd "$root" && tar --exclude='./build*' --exclude=./dist --exclude=./tests/web/node_modules \
    -cf - .) | (cd "$work" && tar -xf -)
  sed -n '/^## Quick start/,/^## /p' "$root/README.md" | sed -n 's/^    //p' > "$work/quick-start"
  [ -s "$work/quick-start" ] || failed "README.md: no quick start found"
  while IFS= read -r line; do
    want=0
    case $line in *"exit status 1"*) want=1 ;; esac
    got=0
    (cd "$work" && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u BUILD -u JOBS sh -c "$line") \
      > "$work/out" 2>&1 < /dev/null || got=$?
    [ "$got" -eq "$want" ] ||
      { failed "quick start: '$line' ended with status $got, not $want:"; tail -n 20 "$work/out"; }
  done < "$work/quick-start"
  cmp -s "$work/build/new.res" "$work/build/sample-v2.res" ||
    failed "quick start: build/new.res is not the demo's conversion of the sample"
fi
exit $status

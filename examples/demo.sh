#!/bin/sh
# make demo: converts the bundled version-1 sample and shows what came out.
set -eu
build=${1:-build}
old=examples/sample-v1.res
new=$build/sample-v2.res

echo "\$ $build/mivlo $old $new"
"$build/mivlo" "$old" "$new"
echo "exit status 0"
echo
printf '%-28s %6s bytes\n' "$old (version 1)" "$(wc -c < "$old")"
printf '%-28s %6s bytes\n' "$new (version 2)" "$(wc -c < "$new")"
echo
echo "First bytes of the new file (signature RESUM, 0x90, '2', 0x1A, then the six counts):"
od -A d -t x1z -N 32 "$new"

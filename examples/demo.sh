#!/bin/sh
# make demo: converts the bundled version-1 sample and shows what came out.
set -eu
build=${1:-build}
old=examples/sample-v1.res
new=$build/sample-v2.res

echo
echo "\$ $build/mivlo $old $new"
"$build/mivlo" "$old" "$new"
echo "exit status 0: converted"
echo
width=${#old}
[ ${#new} -gt "$width" ] && width=${#new}
printf "  %-${width}s  %6s bytes (version 1)\n" "$old" "$(wc -c < "$old")"
printf "  %-${width}s  %6s bytes (version 2)\n" "$new" "$(wc -c < "$new")"
echo
echo "The new file's first 32 bytes (signature RESUM, 0x90, '2', 0x1A, then the six counts):"
od -A d -t x1z -N 32 "$new"

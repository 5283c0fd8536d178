#!/bin/sh
# make demo: converts the bundled version-1 sample with mivlo, then shows with mivlo-show what
# the conversion keeps of it and what the new file holds.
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
echo "What the conversion keeps of the old file, record by record:"
echo "\$ $build/mivlo-show $old | grep -E 'kept|dropped|^conversion'"
"$build/mivlo-show" "$old" | grep -E 'kept|dropped|^conversion'
echo
echo "The new file, field by field:"
echo "\$ $build/mivlo-show $new"
"$build/mivlo-show" "$new"

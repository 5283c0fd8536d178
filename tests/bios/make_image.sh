#!/bin/sh
# The boot disk: the boot sector, told how many sectors follow, then the program, padded to a
# whole number of sectors and to one track of 63 sectors.
set -eu
boot=$1 program=$2 image=$3
sectors=$(( ($(wc -c < "$program") + 511) / 512 ))
[ "$sectors" -le 62 ] || { echo "the program takes $sectors sectors, more than one track" >&2; exit 1; }
cp "$boot" "$image"
printf "$(printf '\\%03o' "$sectors")" | dd of="$image" bs=1 seek=$((0x1f0)) conv=notrunc status=none
cat "$program" >> "$image"
truncate -s $((63 * 512 * 16)) "$image"

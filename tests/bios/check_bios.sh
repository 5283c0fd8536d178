#!/bin/sh
# The drive test against real BIOS code: the boot image runs check_drive in both modes on BIOS
# drives 0 and 1 under QEMU (SeaBIOS) and Bochs (its own BIOS), once for every set-up of drive
# 0, and the lines it prints on port E9h are checked against expected.txt. No floppy image may
# change. Usage: check_bios.sh BOOT.IMG
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Bochs's configuration takes a path up to the first blank: every file it reads lies in a
# directory whose path has none, wherever the checkout and TMPDIR are.
work=$(mktemp -d /tmp/mivlo-bios.XXXXXX)
trap 'rm -rf "$work"' EXIT
image=$work/BOOT.IMG
cp "$1" "$image"

mkfs.fat -C -i 4d49564e "$work/a.img" 1440 > /dev/null
# A recognisable tested sector (head 0, track 10, sector 1: block 360).
head -c 512 /dev/urandom > "$work/sector"
dd if="$work/sector" of="$work/a.img" bs=512 seek=360 conv=notrunc status=none
before=$(md5sum < "$work/a.img")

qemu() {  # setup, floppy options...
  setup=$1
  shift
  rm -f "$work/e9.txt"
  timeout 60 qemu-system-i386 -display none -no-reboot -m 16 \
    -drive "if=ide,index=0,format=raw,file=$image,snapshot=on" -boot c \
    -debugcon "file:$work/e9.txt" -global isa-debugcon.iobase=0xe9 \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 "$@" > /dev/null 2>&1 || true
  sed "s/^/BIOS=seabios SETUP=$setup /" "$work/e9.txt" >> "$work/lines"
}

bochs_run() {  # setup, floppya line
  cat > "$work/bochsrc" <<CONF
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
ata0-master: type=disk, path=$image, mode=flat, cylinders=16, heads=1, spt=63
boot: disk
$2
display_library: term
port_e9_hack: enabled=1
log: $work/bochs.log
panic: action=fatal
info: action=ignore
debug: action=ignore
mouse: enabled=0
clock: sync=none
CONF
  echo c > "$work/commands"
  # The terminal display wants a terminal: script gives it one. The Debian build starts in its
  # debugger, which the command file continues.
  timeout 60 script -qec "bochs -q -f '$work/bochsrc' -rc '$work/commands'" /dev/null \
    > "$work/bochs.out" 2>&1 < /dev/null || true
  grep -a -o 'DRIVE=[^[:cntrl:]]*' "$work/bochs.out" | sed "s/^/BIOS=bochs SETUP=$1 /" >> "$work/lines"
}

: > "$work/lines"
qemu writable -drive "if=floppy,index=0,format=raw,file=$work/a.img"
qemu protected -drive "if=floppy,index=0,format=raw,file=$work/a.img,readonly=on"
qemu empty -drive if=floppy,index=0
qemu absent -nodefaults
bochs_run writable "floppya: 1_44=$work/a.img, status=inserted, write_protected=0"
bochs_run protected "floppya: 1_44=$work/a.img, status=inserted, write_protected=1"
bochs_run empty "floppya: 1_44=$work/a.img, status=ejected"
bochs_run absent "floppya: type=none"

cat "$work/lines"
failures=0
if ! diff -u "$here/expected.txt" "$work/lines" > "$work/diff"; then
  echo "FAIL: the lines differ from tests/bios/expected.txt:"
  cat "$work/diff"
  failures=1
fi
if [ "$(md5sum < "$work/a.img")" != "$before" ]; then
  echo "FAIL: the floppy image changed"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "all BIOS checks passed"
exit "$failures"

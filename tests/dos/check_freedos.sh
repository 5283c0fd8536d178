#!/bin/sh
# MIVLO.COM on a real DOS kernel: FreeDOS, booted from a copy of its diskette under QEMU,
# headless, once for each DOS version the kernel reports (2.11, 3.10, 3.30 from a first line
# VERSION=x.yy in CONFIG.SYS, and its own 7.10). Each boot runs the cases of cases.sh on C:, a
# small hard disk, with the attributes that a directory entry keeps; a B: without a diskette;
# and the cases without room on A:, the boot diskette itself filled to its last cluster; then
# QEMU leaves through its debug-exit port.
# Usage: check_freedos.sh NATIVE-BUILD-DIR MIVLO.COM FAULT.COM
# FREEDOS_IMAGE names the boot diskette (freedos/README.md beside the project's design notes);
# without it the run is skipped, and fails under CI=true.
set -eu
build=$1
com=$2
fault_com=$3
here=$(cd "$(dirname "$0")/../.." && pwd)

image=${FREEDOS_IMAGE:-}
missing=
if [ -z "$image" ]; then
  missing='FREEDOS_IMAGE is not set'
elif [ ! -f "$image" ]; then
  missing="FREEDOS_IMAGE names no file ($image)"
elif ! command -v qemu-system-i386 > /dev/null; then
  missing='qemu-system-i386 is not installed'
fi
if [ -n "$missing" ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: FreeDOS under QEMU cannot run: $missing"
    exit 1
  fi
  echo "FreeDOS under QEMU skipped: $missing"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/tests/dos/cases.sh"
. "$here/tests/dos/verdict.sh"
: > "$work/failures"

# C: a hard disk of 16 cylinders, 16 heads and 63 sectors a track (7.9 MB) with one FAT12
# partition from sector 63, its table's cylinder, head and sector values those of that
# geometry, which the BIOS derives from them and the kernel checks. Every case but those
# without room, made once and copied for each boot. (On a hard disk, which has no BIOS drive
# test, a case costs a third of its time on a diskette.)
make_disk() {  # IMAGE
  truncate -s $((16 * 16 * 63 * 512)) "$1"
  # Active; first C0 H1 S1; type 01h (FAT12); last C15 H15 S63; from sector 63, 16,065 sectors.
  printf '\200\001\001\000\001\017\077\017\077\000\000\000\301\076\000\000' |
    dd of="$1" bs=1 seek=446 count=16 conv=notrunc status=none
  printf '\125\252' | dd of="$1" bs=1 seek=510 conv=notrunc status=none
  mkfs.fat -F 12 -g 16/63 -h 63 --offset 63 -i 4d495650 "$1" 8032 > /dev/null
}
disk=$work/c-template.img
make_disk "$disk"
partition=@@$((63 * 512))
image_c=$disk$partition
work_drive=c
bat=$work/RUN.BAT
: > "$bat"
place "$com" MIVLO.COM
place "$fault_com" FAULT.COM
prepare_common
prepare_table "$attribute_table"
# B: holds no diskette (see boot below). Where it is an empty drive, DOS's own read of it
# makes a critical error, which MIVLO.COM answers: the BIOS's verdict stands for the new file,
# and the old file's open fails. Where it is A:'s phantom, DOS is not asked at all.
run_line PB1 'MIVLO I01.RES B:NEW.RES'
run_line PB2 'MIVLO B:OLD.RES NEW.RES'

# A: the boot diskette: the batch that runs everything, a program that ends QEMU (mov al,10h;
# out 0F4h,al; int 20h: QEMU exits with status 10h * 2 + 1, 33, which no failure of its own
# gives), and the cases without room.
image_a=$work/a-template.img
cp "$image" "$image_a"
chmod u+w "$image_a"
mtype -i "$image_a" ::CONFIG.SYS > "$work/config.sys"
printf '\260\020\346\364\315\040' > "$work/QEXIT.COM"
place "$work/QEXIT.COM" A:QEXIT.COM
printf '@ECHO OFF\r\nC:\r\nCALL RUN.BAT\r\nVER /R > VER.TXT\r\nA:\\QEXIT\r\n' > "$work/autoexec"
place "$work/autoexec" A:AUTOEXEC.BAT
place "$all" A:OLD.RES
prepare_table "$full_table" A
place "$bat" RUN.BAT

# One boot for each version, as many at a time as there are processors: the images are its own.
boot() {  # VERSION
  boot_dir=$work/$1
  mkdir -p "$boot_dir"
  image_a=$boot_dir/a.img
  cp "$work/a-template.img" "$image_a"
  cp "$disk" "$boot_dir/c.img"
  if [ "$1" != 7.10 ]; then
    { printf 'VERSION=%s\r\n' "$1"; cat "$work/config.sys"; } > "$boot_dir/config"
    place "$boot_dir/config" A:CONFIG.SYS
  fi
  fill_image "$image_a" 0
  # B: an empty diskette drive at 2.11 and 7.10, where MIVLO.COM answers a critical error by
  # returning to itself and by Fail; at 3.10 and 3.30 no second drive, so that B: is the
  # phantom of A: of a one-drive PC, for which DOS would wait for the diskette to be changed.
  case $1 in
    2.11 | 7.10) drive_b='-drive if=floppy,index=1' ;;
    *) drive_b= ;;
  esac
  rc=0
  timeout 60 qemu-system-i386 -display none -no-reboot -m 16 -monitor none \
    -drive "file=$image_a,format=raw,if=floppy,index=0" $drive_b \
    -drive "file=$boot_dir/c.img,format=raw,if=ide,index=0" -boot a \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 > "$boot_dir/qemu.log" 2>&1 || rc=$?
  echo "$rc" > "$boot_dir/rc"
}
versions='2.11 3.10 3.30 7.10'
at_once=$(nproc 2> /dev/null || echo 1)
running=
for version in $versions; do
  boot "$version" &
  running="$running $!"
  set -- $running
  if [ "$#" -ge "$at_once" ]; then
    wait "$1"
    shift
    running="$*"
  fi
done
wait

for version in $versions; do
  label="FreeDOS $version"
  image_a=$work/$version/a.img
  image_c=$work/$version/c.img$partition
  rc=$(cat "$work/$version/rc")
  [ "$rc" = 33 ] ||
    fail "QEMU ended with status $rc, not through the debug-exit port (124: timeout): $(head -c 300 "$work/$version/qemu.log")"
  fetch VER.TXT "$work/ver" || : > "$work/ver"
  grep -q "DOS version $version" "$work/ver" || fail "the kernel did not report DOS $version"
  collect_status
  check_common
  check_table "$attribute_table" '' attributes
  case $version in
    2.11 | 7.10)
      expect PB1 PB1.TXT 'New File Other error (2: 32).' 1 'B: an empty drive, the new file'
      expect PB2 PB2.TXT 'Old File: Invalid Filename and/or Pathname.' 1 'B: an empty drive, the old file'
      ;;
    *)
      expect PB1 PB1.TXT 'New File Other error (1: 1).' 1 'B: a phantom, the new file'
      expect PB2 PB2.TXT 'Old File: Other error (1: 1).' 1 'B: a phantom, the old file'
      ;;
  esac
  check_table "$full_table" A
  check_leftovers A:
  check_image "$image_a" 'A:'
  check_image "$image_c" 'C:'
done

# --- Disks whose sectors for the new file take no write, or without room -------------------
# C: a small disk whose first free clusters, where DOS puts the new file, fail every write
# (QEMU's blkdebug), at the versions before DOS 3.1, which brought the answer Fail: the run
# must end with MIVLO.COM's message and status 1, the target and the file system as they were,
# and no DOS prompt left waiting for a key (the shell's next calls, then QEMU's exit, must run).
# Then D:, a second disk with exactly the room for the new file, which goes into a full
# subdirectory: the directory's growth by a cluster leaves too little, and the run is refused
# before a record is written. Last, a message whose standard output, a file on a full diskette
# in B:, takes nothing: it goes to standard error, the console, made the serial port (CTTY
# AUX), which QEMU writes to a file.
error_versions='2.11 3.00'
bpb() {  # IMAGE OFFSET SIZE: the little-endian number at OFFSET of the partition's boot sector
  od -An -tu$3 -j $((63 * 512 + $2)) -N $3 "$1" | tr -d ' '
}
error_boot() {  # VERSION
  boot_dir=$work/error-$1
  mkdir -p "$boot_dir"
  image_c=$boot_dir/c.img$partition
  make_disk "$boot_dir/c.img"
  place "$com" MIVLO.COM
  place "$all" I01.RES
  setup_file text && place "$work/setup" DE.RES
  # The cluster DOS gives the next file (it takes the lowest free one) and the seven after it,
  # 16 KB, more than the new file: every sector of them, from the data area's first sector
  # (after the reserved sectors, the FATs and the root directory) and the sectors a cluster has.
  printf x > "$boot_dir/probe"
  place "$boot_dir/probe" PROBE.BIN
  first=$(mshowfat -i "$image_c" ::PROBE.BIN | sed 's/.*<\([0-9]*\).*/\1/')
  mdel -i "$image_c" ::PROBE.BIN
  per_cluster=$(bpb "$boot_dir/c.img" 13 1)
  data=$(($(bpb "$boot_dir/c.img" 14 2) + $(bpb "$boot_dir/c.img" 16 1) * $(bpb "$boot_dir/c.img" 22 2) +
    $(bpb "$boot_dir/c.img" 17 2) * 32 / 512))
  : > "$boot_dir/blkdebug.conf"
  sector=$((63 + data + (first - 2) * per_cluster))
  for _ in $(seq $((8 * per_cluster))); do
    printf '[inject-error]\nevent = "write_aio"\nerrno = "5"\nsector = "%s"\n\n' "$sector" \
      >> "$boot_dir/blkdebug.conf"
    sector=$((sector + 1))
  done
  image_a=$boot_dir/a.img
  cp "$image" "$image_a"
  chmod u+w "$image_a"
  place "$work/QEXIT.COM" A:QEXIT.COM
  { printf 'VERSION=%s\r\n' "$1"; cat "$work/config.sys"; } > "$boot_dir/config"
  place "$boot_dir/config" A:CONFIG.SYS
  image_d=$boot_dir/d.img$partition
  make_disk "$boot_dir/d.img"
  mmd -i "$image_d" ::FULL
  mkdir -p "$boot_dir/entries"
  for i in $(seq 3 $(($(cluster_size "$image_d") / 32))); do printf x > "$boot_dir/entries/F$i"; done
  mcopy -i "$image_d" "$boot_dir/entries"/* ::FULL
  fill_image "$image_d" $((($(wc -c < "$new_file") + $(cluster_size "$image_d") - 1) /
    $(cluster_size "$image_d")))
  printf '%s\r\n' '@ECHO OFF' C: 'MIVLO I01.RES DE.RES > A:\DE.TXT' \
    'IF ERRORLEVEL 1 ECHO DE >> A:\STATUS.TXT' 'MIVLO I01.RES D:\FULL\NEW.RES > A:\DR.TXT' \
    'IF ERRORLEVEL 1 ECHO DR >> A:\STATUS.TXT' 'CTTY AUX' 'MIVLO I01.RES NODIR\X.RES > B:\MSG.TXT' \
    'CTTY CON' 'VER /R > A:\VER.TXT' 'A:\QEXIT' > "$boot_dir/autoexec"
  place "$boot_dir/autoexec" A:AUTOEXEC.BAT
  new_image "$boot_dir/b.img" 4d495651
  fill_image "$boot_dir/b.img" 0
  cp "$image_a" "$boot_dir/a-before.img"
  # The kernel's disk detection at boot, over blkdebug, now and then hangs before the batch
  # starts (seen at "InitDisk", never after): a boot that never reached MIVLO.COM is tried once
  # more. One whose batch started is judged as it ended.
  for attempt in 1 2; do
    cp "$boot_dir/a-before.img" "$image_a"
    rm -f "$boot_dir/com1.txt"
    rc=0
    timeout 30 qemu-system-i386 -display none -no-reboot -m 16 -monitor none \
      -serial "file:$boot_dir/com1.txt" -drive "file=$image_a,format=raw,if=floppy,index=0" \
      -drive "file=$boot_dir/b.img,format=raw,if=floppy,index=1" \
      -drive "file=blkdebug:$boot_dir/blkdebug.conf:$boot_dir/c.img,format=raw,if=ide,index=0" \
      -drive "file=$boot_dir/d.img,format=raw,if=ide,index=1" \
      -boot a -device isa-debug-exit,iobase=0xf4,iosize=0x04 > "$boot_dir/qemu.log" 2>&1 || rc=$?
    [ "$rc" = 124 ] && ! mdir -i "$image_a" ::DE.TXT > /dev/null 2>&1 || break
  done
  echo "$rc" > "$boot_dir/rc"
}
for version in $error_versions; do error_boot "$version"; done
for version in $error_versions; do
  label="FreeDOS $version, disks without room or that take no write"
  image_a=$work/error-$version/a.img
  image_c=$work/error-$version/c.img$partition
  image_d=$work/error-$version/d.img$partition
  rc=$(cat "$work/error-$version/rc")
  [ "$rc" = 33 ] ||
    fail "QEMU ended with status $rc, not through the debug-exit port (124: timeout, a DOS prompt waiting for a key?): $(head -c 300 "$work/error-$version/qemu.log")"
  fetch A:VER.TXT "$work/ver" || : > "$work/ver"
  # VER shows 3.00 as 3.0.
  grep -q "DOS version ${version%0}" "$work/ver" || fail "the kernel did not report DOS $version"
  collect_status A:STATUS.TXT
  expect DE A:DE.TXT 'Error writing header record.' 1 'the new file cannot be written'
  setup_file text
  fetch DE.RES "$work/got" && cmp -s "$work/got" "$work/setup" || fail 'the target is not as it was'
  check_leftovers ''
  check_image "$image_c" 'C:'
  expect DR A:DR.TXT 'Error writing header record.' 1 'room for the file, not for its full directory to grow'
  ! fetch 'D:FULL\NEW.RES' "$work/got" || fail 'room for the file, not for its directory: D:\FULL\NEW.RES exists'
  check_leftovers D:FULL
  check_image "$image_d" 'D:'
  # The shell's own line breaks aside.
  [ "$(tr -d '\r\n' < "$work/error-$version/com1.txt")" = 'New File: Invalid Pathname.' ] ||
    fail "a message standard output does not take: the console shows $(text_of "$work/error-$version/com1.txt")"
done

verdict FreeDOS "$(grep -c '' "$bat") batch lines at DOS 2.11, 3.10, 3.30 and 7.10; disks that take no write or lack room at $error_versions"

#!/bin/sh
# MIVLO.COM in DOSBox against the native build: the same version-1 inputs give the same output
# bytes, the same message bytes and the same exit status; then the command line, names DOS
# cannot take as files, device names, faults injected into single DOS calls, the
# replacement of the target on diskettes and drives that lack room, a folder mounted as A:,
# too little memory, and a folder drive as a host user who is not root. Headless sessions,
# each running a batch file of many cases.
# Usage: check_dos.sh NATIVE-BUILD-DIR MIVLO.COM FAULT.COM
set -eu
build=$1
com=$2
fault_com=$3
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
shared=
trap 'rm -rf "$work" ${shared:+"$shared"}' EXIT
. "$here/tests/dos/cases.sh"
. "$here/tests/dos/verdict.sh"
: > "$work/failures"

cat > "$work/dosbox.conf" <<'CONF'
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
CONF

# One session: C: the folder given, then the drives the "-c" options give, then RUN.BAT.
dosbox_session() {  # FOLDER [-c COMMAND]...
  session_folder=$1
  shift
  set -- -c "mount c \"$session_folder\"" "$@"
  HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf "$work/dosbox.conf" "$@" -c c: -c 'call RUN.BAT' -c exit \
    >> "$work/dosbox.log" 2>&1 || fail "DOSBox did not finish (see its log)"
}

# --- Session 1: C: a folder with the common cases; A: a diskette, B: none. -----------------
c="$work/c"
mkdir -p "$c"
folder_c=$c
image_a=$work/a.img
work_drive=c
bat=$c/RUN.BAT
: > "$bat"
cp "$com" "$c/MIVLO.COM"
cp "$fault_com" "$c/FAULT.COM"
new_image "$image_a" 4d49564c
prepare_common

# The wildcards once more on a diskette image, where DOSBox matches them in get-attributes,
# delete and rename.
wildcard_a=$(printf '%s\n' "$wildcard_table" | sed 's/^W/WA/; s/WILD\\/A:WILD\\/g')
place "$work/keep" 'A:WILD\KEEP.RES'
place "$all" 'A:WILD\WOLD.RES'
prepare_table "$wildcard_a"

place "$all" A:OLD.RES
# A file with the read-only attribute, which DOS keeps in the directory entry.
printf 'read-only' > "$work/locked"
place "$work/locked" A:LOCKED.RES
mattrib -i "$image_a" +r ::LOCKED.RES
# The tested sector: head 0, track 10, sector 1, that is 512-byte block 10 * 2 * 18.
dd if="$image_a" bs=512 skip=360 count=1 status=none > "$work/sector.before"
run_line FD1 'MIVLO A:OLD.RES A:NEW.RES'
run_line FD3 'MIVLO I01.RES A:LOCKED.RES'
# The temporary names' time from DOS, never from the BIOS's clock service (which DOSBox's own
# DOS never calls, so FAULT.COM sees only the program's calls).
run_line FD4 'FAULT 2C 1 T MIVLO.COM I01.RES CLOCK.RES'
# Last: DOSBox's status service keeps giving a failure on B: for A: too afterwards.
run_line FD2 'MIVLO I01.RES B:NEW.RES'

dosbox_session "$c" -c "imgmount a \"$image_a\" -t floppy"
label='DOSBox'
collect_status
check_common
check_wildcards "$wildcard_a" A:
expect FD1 FD1.TXT '' 0 'A: with a diskette'
fetch A:NEW.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'A: output bytes'
dd if="$image_a" bs=512 skip=360 count=1 status=none | cmp -s - "$work/sector.before" ||
  fail 'A: the tested sector changed'
# DOSBox's BIOS with no image in the drive: verify gives 04h, and the status service 01h
# after it gives 01h, so the read test of the new file names status 1.
expect FD2 FD2.TXT 'New File Other error (1: 1).' 1 'B: without a diskette'
expect FD3 FD3.TXT 'New File: Invalid Pathname.' 1 'read-only target'
expect FD4 FD4.TXT '' 0 'the time of day from DOS'
fetch CLOCK.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'the time of day from DOS: output bytes'
fetch A:LOCKED.RES "$work/got" && cmp -s "$work/got" "$work/locked" || fail 'read-only target: changed'
check_leftovers A:
check_image "$image_a" 'A:'
batch_lines=$(grep -c '' "$bat")

# --- Session 2: diskettes without room for the whole file. --------------------------------
# D: has no free cluster (DOSBox writes a new file's bytes over the root directory there and
# reports success), E: one cluster less than the file takes, F: exactly what it takes; G:
# exactly what it takes, the target in a full subdirectory, which must grow by a cluster for
# the new file's entry; H: a root directory with one free entry, where the new file's entry
# leaves none for the rename that puts it in place (DOSBox's adds the new name first).
room_table='
S1|text|E:NEW.RES|MIVLO E:OLD.RES E:NEW.RES|Error writing header record.|1|old|one cluster short of the whole file
S2|text|F:NEW.RES|MIVLO F:OLD.RES F:NEW.RES||0|new|room for the whole file and no more
S3|none|G:FULL\NEW.RES|MIVLO G:OLD.RES G:FULL\NEW.RES|Error writing header record.|1|none|room for the file, not for its full directory to grow
S4|none|H:NEW.RES|MIVLO H:OLD.RES H:NEW.RES|New File: Invalid Pathname.|1|none|one free entry in the root directory
'
full="$work/full"
mkdir -p "$full"
folder_c=$full
unset image_a
bat=$full/RUN.BAT
: > "$bat"
cp "$com" "$full/MIVLO.COM"
for drive in d e f g h; do
  eval "image_$drive=\$work/$drive.img"
  new_image "$work/$drive.img" 4d49564d
  place "$all" "$drive:OLD.RES"
done
cluster=$(cluster_size "$work/e.img")
clusters=$((($(wc -c < "$new_file") + cluster - 1) / cluster))
# G:FULL holds as many entries as its one cluster takes: ".", ".." and these files.
mkdir -p "$work/entries"
for i in $(seq 3 $((cluster / 32))); do printf x > "$work/entries/F$i"; done
mmd -i "$work/g.img" ::FULL
mcopy -i "$work/g.img" "$work/entries"/* ::FULL
# H:'s root directory: every entry but one taken (its size from the boot sector, offset 17).
rm -rf "$work/entries" && mkdir -p "$work/entries"
root_entries=$(od -An -tu2 -j 17 -N 2 "$work/h.img" | tr -d ' ')
for i in $(seq 3 "$root_entries"); do printf x > "$work/entries/R$i"; done
mcopy -i "$work/h.img" "$work/entries"/* ::
prepare_table "$full_table" D
prepare_table "$room_table"
fill_image "$work/d.img" 0
fill_image "$work/e.img" $((clusters - 1))
fill_image "$work/f.img" "$clusters"
fill_image "$work/g.img" "$clusters"
dosbox_session "$full" -c "imgmount d \"$work/d.img\" -t floppy" \
  -c "imgmount e \"$work/e.img\" -t floppy" -c "imgmount f \"$work/f.img\" -t floppy" \
  -c "imgmount g \"$work/g.img\" -t floppy" -c "imgmount h \"$work/h.img\" -t floppy"
label='DOSBox, diskettes without room'
collect_status
check_table "$full_table" D
check_table "$room_table"
for drive in d e f g h; do
  check_leftovers "$drive:"
  check_image "$work/$drive.img" "$(echo "$drive" | tr a-z A-Z):"
done
check_leftovers G:FULL

# --- Session 3: folder drives on a full host disk (tmpfs in a mount namespace). -----------
# D: has no byte left, E: 4 KB; DOSBox takes every write and the close there and reports
# success, so only reading the file back shows what is missing.
tmpfs_table='
T1|v1|D:OLD.RES|MIVLO D:OLD.RES D:OLD.RES|Error writing reference record.|1|old|a full host disk, both names one file
T2|v1|E:OLD.RES|MIVLO E:OLD.RES E:OLD.RES|Error writing reference record.|1|old|4 KB left on the host disk, both names one file
T3|none|D:NEW.RES|MIVLO D:OLD.RES D:NEW.RES|Error writing reference record.|1|none|a full host disk, a new target
'
label='DOSBox, full host disk'
host="$work/host"
mkdir -p "$host/c" "$host/d" "$host/e" "$host/mnt-d" "$host/mnt-e"
namespace=
for try in 'unshare -m' 'unshare -rm'; do
  if $try sh -c 'mount -t tmpfs -o size=4k tmpfs "$1"' sh "$host/mnt-d" 2> "$work/mount.err"; then
    namespace=$try
    break
  fi
done
if [ -z "$namespace" ]; then
  echo "SKIP: the full host disk cases: a tmpfs cannot be mounted here ($(head -n 1 "$work/mount.err"))"
else
  folder_c=$host/c folder_d=$host/d folder_e=$host/e
  bat=$host/c/RUN.BAT
  : > "$bat"
  cp "$com" "$host/c/MIVLO.COM"
  prepare_table "$tmpfs_table"
  # OLD.RES (13,480 bytes) takes four 4 KB pages: 16 KB leave none, 20 KB one.
  [ "$(wc -c < "$all")" -gt 12288 ] && [ "$(wc -c < "$all")" -le 16384 ] ||
    fail 'all-slots no longer takes four pages: the sizes below need a new look'
  cat > "$work/tmpfs.sh" <<'SH'
set -eu
host=$1
shift
mount -t tmpfs -o size=16k tmpfs "$host/mnt-d"
mount -t tmpfs -o size=20k tmpfs "$host/mnt-e"
cp -a "$host/d/." "$host/mnt-d/"
cp -a "$host/e/." "$host/mnt-e/"
"$@" || true
rm -rf "$host/d" "$host/e"
mkdir "$host/d" "$host/e"
cp -a "$host/mnt-d/." "$host/d/"
cp -a "$host/mnt-e/." "$host/e/"
SH
  HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $namespace sh "$work/tmpfs.sh" \
    "$host" timeout 60 dosbox -conf "$work/dosbox.conf" -c "mount c \"$host/c\"" \
    -c "mount d \"$host/mnt-d\"" -c "mount e \"$host/mnt-e\"" -c c: -c 'call RUN.BAT' -c exit \
    >> "$work/dosbox.log" 2>&1 || fail 'the DOSBox session on tmpfs did not run'
  collect_status
  check_table "$tmpfs_table"
  check_leftovers D:
  check_leftovers E:
fi

# --- Session 4: A: a folder mounted as a diskette drive; the memory DOS leaves. ------------
# DOSBox's BIOS has no drive behind such an A: (a read there gives the statuses of a drive
# without an image) while DOS gives its parameter block: it is used as DOS gives it. B:, not
# mounted, is no drive of DOS either: the BIOS's verdict stands (FD2 above).
label='DOSBox, A: a folder, low memory'
low="$work/low"
mkdir -p "$low/c" "$low/a"
folder_c=$low/c folder_a=$low/a
bat=$low/c/RUN.BAT
: > "$bat"
cp "$com" "$low/c/MIVLO.COM"
place "$all" I01.RES
place "$all" A:OLD.RES
folder_table='
FA1|none|A:NEW.RES|MIVLO A:OLD.RES A:NEW.RES||0|new|A: a folder, both files on it
FA2|text|A:OLDER.RES|MIVLO I01.RES A:OLDER.RES||0|new|A: a folder, an existing target
'
prepare_table "$folder_table"
# LOADFIX keeps all but about 21, 58 and 73 KB of the 633 KB free here (the first MEM of a
# session shows 1 KB less than every later one, hence one LOADFIX before it). 58 KB hold the
# program's data and stack but not its 64 KB segment, at whose top DOSBox puts the stack.
crlf 'LOADFIX -610 > NUL' 'LOADFIX -f > NUL' 'MEM > MEM1.TXT'
for low_case in LM1:610 LM2:575 LM3:560; do
  id=${low_case%:*}
  setup_file text && cp "$work/setup" "$work/before.$id" && place "$work/setup" "$id.RES"
  crlf "LOADFIX -${low_case#*:} > NUL"
  run_line "$id" "MIVLO I01.RES $id.RES"
  crlf 'LOADFIX -f > NUL'
done
crlf 'MEM > MEM2.TXT'
dosbox_session "$low/c" -c "mount a \"$low/a\" -t floppy"
collect_status
check_table "$folder_table"
low_memory='Mivlo needs 64 KB of free memory.\r\n'
expect LM1 LM1.TXT "$low_memory" 1 'about 21 KB free'
expect LM2 LM2.TXT "$low_memory" 1 'about 58 KB free'
expect LM3 LM3.TXT '' 0 'about 73 KB free'
for id in LM1 LM2; do
  fetch "$id.RES" "$work/got" && cmp -s "$work/got" "$work/before.$id" || fail "$id: the target changed"
done
fetch LM3.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'about 73 KB free: output bytes'
# DOS's memory as sound afterwards as before: MEM runs and shows the same.
fetch MEM1.TXT "$work/mem1" || : > "$work/mem1"
fetch MEM2.TXT "$work/mem2" || : > "$work/mem2"
grep -q 'free conventional' "$work/mem2" && cmp -s "$work/mem1" "$work/mem2" ||
  fail "DOS's memory changed: MEM showed $(tr -s ' \r\n' ' ' < "$work/mem1")," \
    "then $(tr -s ' \r\n' ' ' < "$work/mem2")"
check_leftovers ''
check_leftovers A:

# --- Session 5: a folder drive as a host user who is not root. -----------------------------
# DOS names are upper case: a file DOS renames gets the name DOS gives it, so a host file
# replaced on a folder drive comes out in upper case (the guide says so). A host file the user
# may not write shows no read-only attribute there, but DOS will not open it for writing: it is
# refused, untouched. Root may write it all the same, so the session runs as user 4002 (root
# switches to it; another user is one already), in a folder of its own outside $work.
label='DOSBox, a folder drive as a user who is not root'
as_user=
if [ "$(id -u)" = 0 ]; then
  as_user='setpriv --reuid=4002 --regid=4002 --clear-groups'
  $as_user true 2> "$work/setpriv.err" || as_user=unavailable
fi
if [ "$as_user" = unavailable ]; then
  echo "SKIP: the folder drive as a user who is not root: setpriv cannot switch to user 4002 here ($(head -n 1 "$work/setpriv.err"))"
else
  shared=$(mktemp -d)
  chmod 755 "$shared"
  mkdir -p "$shared/c"
  folder_c=$shared/c
  bat=$shared/c/RUN.BAT
  : > "$bat"
  cp "$com" "$shared/c/MIVLO.COM"
  cp "$work/dosbox.conf" "$shared/dosbox.conf"
  place "$all" I01.RES
  place "$all" same.res
  setup_file text
  place "$work/setup" new.res
  place "$work/setup" ro.res
  chmod 444 "$shared/c/ro.res"
  run_line HN1 'MIVLO I01.RES new.res'
  run_line HN2 'MIVLO same.res same.res'
  run_line HN3 'MIVLO I01.RES ro.res'
  [ "$(id -u)" != 0 ] || chown -R 4002:4002 "$shared"
  HOME="$shared" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 $as_user \
    dosbox -conf "$shared/dosbox.conf" -c "mount c \"$shared/c\"" -c c: -c 'call RUN.BAT' \
    -c exit >> "$work/dosbox.log" 2>&1 || fail "DOSBox did not finish (see its log)"
  collect_status
  expect HN1 HN1.TXT '' 0 'a lower-case host name'
  fetch NEW.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'a lower-case host name: NEW.RES is not the new file'
  [ ! -e "$shared/c/new.res" ] || fail 'a lower-case host name: new.res is still there'
  expect HN2 HN2.TXT '' 0 'the same lower-case file twice'
  fetch SAME.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'the same file twice: SAME.RES is not its version-2 form'
  expect HN3 HN3.TXT 'New File: Invalid Pathname.' 1 'a host file the user may not write'
  fetch ro.res "$work/got" && cmp -s "$work/got" "$work/setup" || fail 'a host file the user may not write: ro.res changed'
  [ "$(stat -c %a "$shared/c/ro.res")" = 444 ] || fail 'a host file the user may not write: its mode changed'
  check_leftovers ''
fi

verdict DOSBox "MIVLO.COM $(wc -c < "$com") bytes; $n inputs and $batch_lines batch lines in the main session"

#!/bin/sh
# MIVLO.COM in DOSBox against the native build: the same version-1 inputs give the same output
# bytes, the same message bytes and the same exit status; then the command line, the
# replacement of the target and diskettes as DOS sees them. One DOSBox session runs every case.
# Usage: check_dos.sh NATIVE-BUILD-DIR MIVLO.COM
set -eu
build=$1
com=$2
native="$(cd "$build" && pwd)/mivlo"
make_file="$(cd "$build" && pwd)/bench/make_bench_file"
here=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c="$work/c"
mkdir -p "$c" "$work/native"
cp "$com" "$c/MIVLO.COM"
crlf() { printf '%s\r\n' "$@" >> "$c/RUN.BAT"; }
: > "$c/RUN.BAT"

# --- Differential: every input converted by both builds. -----------------------------------
n=0
add_input() {
  n=$((n + 1))
  id=$(printf '%02d' "$n")
  cp "$1" "$c/I$id.RES"
  echo "$id $2" >> "$work/inputs"
  crlf "MIVLO I$id.RES O$id.RES > M$id.TXT" "if errorlevel 1 echo 1 > R$id.TXT"
}
for f in "$here"/fuzz/corpus/convert/*; do add_input "$f" "corpus $(basename "$f")"; done
"$make_file" "$work/big.res" 255
add_input "$work/big.res" "the largest file, 255 records per section"
all="$here/fuzz/corpus/convert/all-slots"
# Cuts inside the header, the general record and a record of every section.
for cut in 0 50 109 200 295 400 1200 2000 4000 6500 9000 12000; do
  head -c "$cut" "$all" > "$work/cut"
  add_input "$work/cut" "all-slots cut at $cut"
done

# --- The command line through DOS: each case's message and status. ----------------------
cp "$c/I01.RES" "$c/CL.RES"
crlf 'MIVLO /? > CL1.TXT' 'if errorlevel 1 echo 1 > CR1.TXT'
crlf 'MIVLO > CL2.TXT' 'if errorlevel 1 echo 1 > CR2.TXT'
crlf 'MIVLO CL.RES CLA.RES EXTRA > CL3.TXT' 'if errorlevel 1 echo 1 > CR3.TXT'
crlf 'MIVLO "CL.RES" "CLB.RES" > CL4.TXT' 'if errorlevel 1 echo 1 > CR4.TXT'
printf 'MIVLO\tCL.RES\t CLC.RES > CL5.TXT\r\nif errorlevel 1 echo 1 > CR5.TXT\r\n' >> "$c/RUN.BAT"
crlf 'MIVLO "NO SUCH.RES" CLD.RES > CL6.TXT' 'if errorlevel 1 echo 1 > CR6.TXT'
crlf 'MIVLO a\\"b c" > CL7.TXT' 'if errorlevel 1 echo 1 > CR7.TXT'
crlf 'MIVLO "/?" > CL8.TXT' 'if errorlevel 1 echo 1 > CR8.TXT'

# --- Replacement: an existing target, the same file twice (the read-only target is on A:). -
cp "$c/I01.RES" "$c/SAME.RES"
printf 'an earlier file' > "$c/OLDER.RES"
crlf 'MIVLO I01.RES OLDER.RES > RP1.TXT' 'if errorlevel 1 echo 1 > RR1.TXT'
crlf 'MIVLO SAME.RES SAME.RES > RP2.TXT' 'if errorlevel 1 echo 1 > RR2.TXT'

# --- Diskettes: A: a formatted image, B: nothing. ----------------------------------------
mkfs.fat -C -i 4d49564c "$work/a.img" 1440 > /dev/null
mcopy -i "$work/a.img" "$c/I01.RES" ::OLD.RES
# A file with the read-only attribute, which DOS keeps in the directory entry.
printf 'read-only' > "$work/locked"
mcopy -i "$work/a.img" "$work/locked" ::LOCKED.RES
mattrib -i "$work/a.img" +r ::LOCKED.RES
# The tested sector: head 0, track 10, sector 1, that is 512-byte block 10 * 2 * 18.
dd if="$work/a.img" bs=512 skip=360 count=1 status=none > "$work/sector.before"
crlf 'MIVLO A:OLD.RES A:NEW.RES > FD1.TXT' 'if errorlevel 1 echo 1 > FR1.TXT'
crlf 'MIVLO I01.RES A:LOCKED.RES > FD3.TXT' 'if errorlevel 1 echo 1 > FR3.TXT'
# Last: DOSBox's status service keeps giving a failure on B: for A: too afterwards.
crlf 'MIVLO I01.RES B:NEW.RES > FD2.TXT' 'if errorlevel 1 echo 1 > FR2.TXT'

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
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$work/dosbox.conf" \
  -c "mount c \"$c\"" -c "imgmount a \"$work/a.img\" -t floppy" -c "c:" -c "call RUN.BAT" -c exit \
  > "$work/dosbox.log" 2>&1

# A second session: a diskette with room for only part of the largest output. The write
# fails inside a record; the old target stays and no temporary file is left.
full="$work/full"
mkdir -p "$full"
cp "$com" "$full/MIVLO.COM"
mkfs.fat -C -i 4d49564d "$work/full.img" 1440 > /dev/null
mcopy -i "$work/full.img" "$all" ::OLD.RES
printf 'the only copy' > "$work/target"
mcopy -i "$work/full.img" "$work/target" ::NEW.RES
free=$(mdir -i "$work/full.img" :: | grep "bytes free" | tr -dc 0-9)
head -c $((free - 6000)) /dev/zero > "$work/filler"
mcopy -i "$work/full.img" "$work/filler" ::FILLER.BIN
free=$(mdir -i "$work/full.img" :: | grep "bytes free" | tr -dc 0-9)
printf 'MIVLO A:OLD.RES A:NEW.RES > FULL.TXT\r\nif errorlevel 1 echo 1 > FULLRC.TXT\r\n' > "$full/RUN.BAT"
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$work/dosbox.conf" \
  -c "mount c \"$full\"" -c "imgmount a \"$work/full.img\" -t floppy" -c "c:" -c "call RUN.BAT" \
  -c exit >> "$work/dosbox.log" 2>&1
# The record that crosses the free space: header 120 and general 348 bytes, then nine records
# of each section in file order.
failing=$(awk -v free="$free" 'BEGIN {
  end = 468; if (free < 120) { print "header"; exit } if (free < end) { print "general"; exit }
  split("objective|High School|college|military|employer|reference", name, "|")
  split("210 86 161 127 592 290", size, " ")
  for (s = 1; s <= 6; s++) for (i = 0; i < 9; i++) { end += size[s]; if (end > free) { print name[s]; exit } }
  print "none" }')

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# DOSBox's shell sets up a redirection before it tests the condition, so the file always
# exists: only its content tells.
status_of() { if grep -q 1 "$c/$1" 2> /dev/null; then echo 1; else echo 0; fi; }
# The exact bytes of a message file, as a quoted string.
text_of() { od -An -c "$1" | tr -s ' \n' ' '; }
expect() {  # file, expected message (printf format), status file, expected status, what
  printf "$2" > "$work/expected"
  cmp -s "$c/$1" "$work/expected" || fail "$5: message $(text_of "$c/$1"), expected $(text_of "$work/expected")"
  [ "$(status_of "$3")" = "$4" ] || fail "$5: status $(status_of "$3"), expected $4"
}

while read -r id what; do
  (cd "$work/native" && cp "$c/I$id.RES" in.res && rm -f out.res &&
    { rc=0; "$native" in.res out.res > msg || rc=$?; echo "$rc" > rc; })
  cmp -s "$c/M$id.TXT" "$work/native/msg" ||
    fail "$what: message $(text_of "$c/M$id.TXT"), native $(text_of "$work/native/msg")"
  [ "$(status_of "R$id.TXT")" = "$(cat "$work/native/rc")" ] || fail "$what: exit status differs"
  if [ -f "$work/native/out.res" ]; then
    cmp -s "$c/O$id.RES" "$work/native/out.res" || fail "$what: output bytes differ"
  else
    [ ! -e "$c/O$id.RES" ] || fail "$what: MIVLO.COM made an output the native build did not"
  fi
done < "$work/inputs"

usage='Usage:  Mivlo oldres newres'
expect CL1.TXT 'Mivlo oldres newres\r\n  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.' CR1.TXT 1 '/?'
expect CL2.TXT "$usage" CR2.TXT 1 'no arguments'
expect CL3.TXT "$usage" CR3.TXT 1 'three arguments'
expect CL4.TXT '' CR4.TXT 0 'quoted names'
cmp -s "$c/CLB.RES" "$c/O01.RES" || fail 'quoted names: output bytes'
expect CL5.TXT '' CR5.TXT 0 'names between tabs'
cmp -s "$c/CLC.RES" "$c/O01.RES" || fail 'names between tabs: output bytes'
expect CL6.TXT 'Old File: Invalid Filename and/or Pathname.' CR6.TXT 1 'a quoted name with a blank'
expect CL7.TXT "$usage" CR7.TXT 1 'backslashes before a quote: one argument'
expect CL8.TXT 'Mivlo oldres newres\r\n  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.' CR8.TXT 1 'quoted /?'

expect RP1.TXT '' RR1.TXT 0 'existing target'
cmp -s "$c/OLDER.RES" "$c/O01.RES" || fail 'existing target: not replaced by the new bytes'
expect RP2.TXT '' RR2.TXT 0 'the same file twice'
cmp -s "$c/SAME.RES" "$c/O01.RES" || fail 'the same file twice: not its version-2 form'
leftover=$(cd "$c" && ls | grep -i '^MIV.*\.TMP$' || true)
[ -z "$leftover" ] || fail "temporary files left: $leftover"

expect FD1.TXT '' FR1.TXT 0 'A: with a diskette'
mcopy -i "$work/a.img" ::NEW.RES "$work/a-new.res" 2> /dev/null || fail 'A: no NEW.RES on the diskette'
[ ! -f "$work/a-new.res" ] || cmp -s "$work/a-new.res" "$c/O01.RES" || fail 'A: output bytes'
dd if="$work/a.img" bs=512 skip=360 count=1 status=none | cmp -s - "$work/sector.before" ||
  fail 'A: the tested sector changed'
# DOSBox's BIOS with no image in the drive: verify gives 04h, and the status service 01h
# after it gives 01h, so the read test of the new file names status 1.
expect FD2.TXT 'New File Other error (1: 1).' FR2.TXT 1 'B: without a diskette'
expect FD3.TXT 'New File: Invalid Pathname.' FR3.TXT 1 'read-only target'
[ "$(mtype -i "$work/a.img" ::LOCKED.RES)" = 'read-only' ] || fail 'read-only target: changed'
leftover=$(mdir -b -i "$work/a.img" :: | grep -i 'MIV.*TMP' || true)
[ -z "$leftover" ] || fail "temporary files left on A: $leftover"

expect_full() {
  printf 'Error writing %s record.' "$failing" > "$work/expected"
  cmp -s "$full/FULL.TXT" "$work/expected" ||
    fail "nearly full diskette ($free bytes free): message $(text_of "$full/FULL.TXT"), expected $(text_of "$work/expected")"
  grep -q 1 "$full/FULLRC.TXT" || fail 'nearly full diskette: status 0'
  [ "$(mtype -i "$work/full.img" ::NEW.RES)" = 'the only copy' ] || fail 'nearly full diskette: target changed'
  leftover=$(mdir -b -i "$work/full.img" :: | grep -i 'MIV.*TMP' || true)
  [ -z "$leftover" ] || fail "nearly full diskette: temporary file left: $leftover"
}
expect_full

echo "MIVLO.COM: $(wc -c < "$com") bytes; $n inputs and $(grep -c '' "$c/RUN.BAT") batch lines in one DOSBox session"
if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all DOS checks passed"

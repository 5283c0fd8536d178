# The MS-DOS cases that DOSBox and the FreeDOS kernel both run, and how their results are
# checked. Sourced by check_dos.sh and check_freedos.sh, which set:
#   here       the repository          work   a scratch directory
#   build      the native build        com    MIVLO.COM      fault_com  FAULT.COM (fault.S)
# and, for each drive a case names, folder_X (a host folder) or image_X (a disk image, with
# @@OFFSET for a partition), with work_drive the letter of the current drive.

native="$(cd "$build" && pwd)/mivlo"
make_file="$(cd "$build" && pwd)/bench/make_bench_file"
all="$here/fuzz/corpus/convert/all-slots"

# --- Drives as the host sees them --------------------------------------------------------

drive_of() {  # [X:]NAME: the drive's letter, lower case
  case $1 in
    ?:*) printf %s "$1" | cut -c1 | tr A-Z a-z ;;
    *) printf %s "$work_drive" ;;
  esac
}
name_of() {  # [X:]NAME: the name on its drive, with forward slashes
  printf %s "${1#?:}" | tr '\\' /
}
folder_of() { eval "printf %s \"\${folder_$(drive_of "$1"):-}\""; }
image_of() { eval "printf %s \"\${image_$(drive_of "$1"):-}\""; }

# The file's bytes into DEST; false when there is no such file.
# Shell functions share their variables: those of the helpers here begin with an underscore.
fetch() {
  rm -f "$2"
  _folder=$(folder_of "$1")
  if [ -n "$_folder" ]; then
    [ -f "$_folder/$(name_of "$1")" ] && cp "$_folder/$(name_of "$1")" "$2"
  else
    mcopy -n -i "$(image_of "$1")" "::$(name_of "$1")" "$2" 2> /dev/null
  fi
}

# Puts a file on a drive before the run (an image: before it is mounted).
place() {  # SOURCE [X:]NAME
  _folder=$(folder_of "$2")
  if [ -n "$_folder" ]; then
    mkdir -p "$(dirname "$_folder/$(name_of "$2")")"
    cp "$1" "$_folder/$(name_of "$2")"
  else
    _dir=$(dirname "$(name_of "$2")")
    [ "$_dir" = . ] || mmd -D s -i "$(image_of "$2")" "::$_dir" 2> /dev/null || true
    mcopy -o -i "$(image_of "$2")" "$1" "::$(name_of "$2")"
  fi
}

# The names in a directory of a drive, upper case, one a line (hidden files included).
listing() {  # [X:]DIR
  _folder=$(folder_of "$1")
  if [ -n "$_folder" ]; then
    ls -A "$_folder/$(name_of "$1")"
  else
    mdir -b -a -i "$(image_of "$1")" "::$(name_of "$1")" 2> /dev/null | sed 's|/$||; s|.*/||'
  fi | tr a-z A-Z
}

# An image's attributes of a file as mattrib shows them, blanks removed: "A", "ASH", "AR".
attributes() {  # [X:]NAME
  mattrib -i "$(image_of "$1")" "::$(name_of "$1")" | sed 's/::.*//' | tr -d ' '
}

# --- Diskette images ---------------------------------------------------------------------

new_image() {  # IMAGE SERIAL
  rm -f "$1"
  mkfs.fat -C -i "$2" "$1" 1440 > /dev/null
}

cluster_size() {  # IMAGE: in bytes
  minfo -i "$1" | awk '/^sector size:/ { s = $3 } /^cluster size:/ { c = $3 } END { print s * c }'
}

# Fills an image until CLUSTERS free clusters are left.
fill_image() {  # IMAGE CLUSTERS
  _free=$(mdir -i "$1" :: | grep "bytes free" | tr -dc 0-9)
  _filler=$((_free - $2 * $(cluster_size "$1")))
  [ "$_filler" -gt 0 ] || return 0
  head -c "$_filler" /dev/zero > "$1.filler"
  mcopy -i "$1" "$1.filler" ::FILLER.BIN
  rm -f "$1.filler"
}

# --- Reporting ---------------------------------------------------------------------------

fail() {
  printf '%s\n' "FAIL${label:+ [$label]}: $*"
  echo x >> "$work/failures"
}
text_of() { od -An -c "$1" | tr -s ' \n' ' '; }
# The batch files note each case that ended with status 1 in STATUS.TXT (the shell opens a
# redirection before it tests the condition, so one file that only grows is used).
collect_status() {  # after a run: its STATUS.TXT ([X:]NAME)
  fetch "${1:-STATUS.TXT}" "$work/status" || : > "$work/status"
}
status_of() {  # ID
  if tr -d '\r ' < "$work/status" | grep -qx "$1"; then
    echo 1
  else
    echo 0
  fi
}
expect() {  # ID, message file ([X:]NAME), expected message (printf format), status, what
  printf "$3" > "$work/expected"
  fetch "$2" "$work/got" || : > "$work/got"
  cmp -s "$work/got" "$work/expected" ||
    fail "$5: message $(text_of "$work/got"), expected $(text_of "$work/expected")"
  [ "$(status_of "$1")" = "$4" ] || fail "$5: status $(status_of "$1"), expected $4"
}
crlf() { printf '%s\r\n' "$@" >> "$bat"; }
run_line() {  # ID COMMAND [MESSAGE FILE]: one case of a batch file
  crlf "$2 > ${3:-$1.TXT}" "if errorlevel 1 echo $1 >> STATUS.TXT"
}

# --- Tables ------------------------------------------------------------------------------
# One case a row: ID|SETUP|FILE|COMMAND|MESSAGE|STATUS|AFTER|WHAT
#   SETUP  what FILE holds before the run: text (the words "old target"), v1 (the all-slots
#          version-1 file), long (20,000 bytes "x", more than the new file), none (no such
#          file); then mattrib flags
#   AFTER  what FILE holds afterwards: old (as before), new (the native build's version-2 form
#          of all-slots), none (no such file)

# A wildcard names no file: refused where that file is opened, nothing changed in WILD\
# (KEEP.RES and WOLD.RES, checked after the table).
wildcard_table='
W1|||MIVLO WILD\WOLD.RES WILD\*.RES|New File: Invalid Pathname.|1||a * in the new name
W2|||MIVLO WILD\WOLD.RES WILD\*.*|New File: Invalid Pathname.|1||*.* as the new name
W3|||MIVLO WILD\WOLD.RES WILD\WOLD.RE?|New File: Invalid Pathname.|1||a ? in the new name
W4|||MIVLO WILD\*.RES WILD\WNEW.RES|Old File: Invalid Filename and/or Pathname.|1||a * in the old name
W5|||MIVLO WILD\WOLD.RE? WILD\WOLD.RES|Old File: Invalid Filename and/or Pathname.|1||a ? in the old name
W6|||MIVLO WILD\WOLD.RES ?\WNEW.RES|New File: Invalid Pathname.|1||a ? in a directory
'

# What DOS calls a device is one; every other name is a file.
device_table='
D1|long|COM5.RES|MIVLO I01.RES COM5.RES||0|new|an existing COM5.RES, longer than the new file
D2|none|LPT4.RES|MIVLO I01.RES LPT4.RES||0|new|a new LPT4.RES
D3|none|COM9|MIVLO I01.RES COM9||0|new|a new COM9
D4|none|NUL|MIVLO I01.RES NUL||0|none|NUL, a device
D5|none|NUL.RES|MIVLO I01.RES NUL.RES||0|none|NUL.RES, the same device
'

# Faults injected by FAULT.COM into one DOS call (function, which call, what happens). The
# first delete (41h) and the third close (3Eh) are those of the empty file that shows the
# directory's spare entry; the second close before it, of the target opened for writing.
fault_table='
F1|text|FT1.RES|FAULT 56 1 F MIVLO.COM I01.RES FT1.RES|New File: Invalid Pathname.|1|old|the first rename fails
F2|text|FT2.RES|FAULT 56 2 F MIVLO.COM I01.RES FT2.RES|New File: Invalid Pathname.|1|old|the second rename fails
F3|text|FT3.RES|FAULT 41 2 F MIVLO.COM I01.RES FT3.RES|New File: Invalid Pathname.|1|old|the delete fails
F4|v1|FT4.RES|FAULT 56 1 F MIVLO.COM FT4.RES FT4.RES|New File: Invalid Pathname.|1|old|both names one file, the first rename fails
F5|none|FT5.RES|FAULT 56 1 F MIVLO.COM I01.RES FT5.RES|New File: Invalid Pathname.|1|none|a new target, the rename fails
F6|text|FT6.RES|FAULT 56 1 C MIVLO.COM I01.RES FT6.RES||1|new|Ctrl-C at the first rename
F7|text|FT7.RES|FAULT 56 2 C MIVLO.COM I01.RES FT7.RES||1|new|Ctrl-C at the second rename
F8|v1|FT8.RES|FAULT 41 2 C MIVLO.COM FT8.RES FT8.RES||1|new|both names one file, Ctrl-C at the delete
F9|text|FT9.RES|FAULT 40 3 C MIVLO.COM I01.RES FT9.RES||1|old|Ctrl-C while writing
F10|text|FT10.RES|FAULT 40 1 L MIVLO.COM I01.RES FT10.RES|Error writing reference record.|1|old|a write reported as done, none made
F11|text|FT11.RES|FAULT 40 5 Z MIVLO.COM I01.RES FT11.RES|Error writing reference record.|1|old|a write of other bytes
F12|none|FT12.RES|FAULT 40 9 L MIVLO.COM I01.RES FT12.RES|Error writing reference record.|1|none|a new target, a write reported as done, none made
F13|text|FT13.RES|FAULT 40 1 V MIVLO.COM I01.RES FT13.RES|verify on, then off|0|new|VERIFY on while writing, off again
F14|text|FT14.RES|FAULT 40 1 W MIVLO.COM I01.RES FT14.RES|verify on, then on|0|new|VERIFY on while writing, left on
F15|text|FT15.RES|FAULT 40 1 V FAULT.COM 40 3 C MIVLO.COM I01.RES FT15.RES|verify on, then off|1|old|VERIFY off again after Ctrl-C
F16|text|FT16.RES|FAULT 40 2 E MIVLO.COM I01.RES FT16.RES|Error writing general record.|1|old|a critical error in a write
F17|text|FT17.RES|FAULT 3E 4 F MIVLO.COM I01.RES FT17.RES|Error writing reference record.|1|old|the close of the new file fails
F18|text|FT18.RES|FAULT 33 1 F FAULT.COM 40 2 E MIVLO.COM I01.RES FT18.RES|Error writing general record.|1|old|a critical error in a write, the version of the kernel not told
'

# Hidden and system attributes carried over, archive set, read-only refused (an image's
# attributes: FreeDOS only, as DOSBox sets none on its images).
attribute_table='
A1|text +h|HID.RES|MIVLO I01.RES HID.RES||0|new|a hidden target|AH
A2|text +s|SYS.RES|MIVLO I01.RES SYS.RES||0|new|a system target|AS
A3|text +h +s|HS.RES|MIVLO I01.RES HS.RES||0|new|a hidden system target|ASH
A4|text -a|ARC.RES|MIVLO I01.RES ARC.RES||0|new|a target without the archive bit|A
A5|text +r|RO.RES|MIVLO I01.RES RO.RES|New File: Invalid Pathname.|1|old|a read-only target|AR
A6|text +h|HF.RES|FAULT 41 2 F MIVLO.COM I01.RES HF.RES|New File: Invalid Pathname.|1|old|a hidden target, the delete fails|AH
'

# A drive X: without room for the whole file: refused before a file is made.
full_table='
N1|text|X:NEW.RES|MIVLO X:OLD.RES X:NEW.RES|Error writing header record.|1|old|no room, an existing target
N2|v1|X:COM5.RES|MIVLO X:COM5.RES X:COM5.RES|Error writing header record.|1|old|no room, both names COM5.RES
N3|none|X:NEW2.RES|MIVLO X:OLD.RES X:NEW2.RES|Error writing header record.|1|none|no room, a new target
'

rows() {  # TABLE [DRIVE]: its rows, X: made DRIVE:
  printf '%s\n' "$1" | grep -v '^$' | sed "s/X:/${2:-X}:/g"
}

setup_file() {  # SETUP: the content named by a table's SETUP column
  case $1 in
    text*) printf 'old target' > "$work/setup" ;;
    v1*) cp "$all" "$work/setup" ;;
    long*) head -c 20000 /dev/zero | tr '\0' x > "$work/setup" ;;
  esac
}

# Puts each row's FILE in place and its line in the batch file $bat.
prepare_table() {  # TABLE [DRIVE]
  rows "$1" "${2:-}" > "$work/rows"
  while IFS='|' read -r id setup file command message status after what extra; do
    if [ "${setup%% *}" != none ] && [ -n "$setup" ]; then
      setup_file "$setup"
      cp "$work/setup" "$work/before.$id"
      place "$work/setup" "$file"
      flags=${setup#* }
      [ "$flags" = "$setup" ] || mattrib -i "$(image_of "$file")" $flags "::$(name_of "$file")"
    fi
    run_line "$id" "$command"
  done < "$work/rows"
}

check_table() {  # TABLE [DRIVE] [attributes]: every row's message, status and FILE
  rows "$1" "${2:-}" > "$work/rows"
  while IFS='|' read -r id setup file command message status after what extra; do
    printf '%s' "$message" > "$work/expected"
    fetch "$id.TXT" "$work/got" || : > "$work/got"
    cmp -s "$work/got" "$work/expected" ||
      fail "$what: message $(text_of "$work/got"), expected $(text_of "$work/expected")"
    [ "$(status_of "$id")" = "$status" ] || fail "$what: status $(status_of "$id"), expected $status"
    [ -z "$file" ] && continue
    case $after in
      old) fetch "$file" "$work/got" && cmp -s "$work/got" "$work/before.$id" ||
        fail "$what: $file is not as it was" ;;
      new) fetch "$file" "$work/got" && cmp -s "$work/got" "$new_file" ||
        fail "$what: $file is not the new file" ;;
      none) ! fetch "$file" "$work/got" || fail "$what: $file exists" ;;
    esac
    if [ "${3:-}" = attributes ] && [ "$(attributes "$file")" != "$extra" ]; then
      fail "$what: attributes $(attributes "$file"), expected $extra"
    fi
  done < "$work/rows"
}

# No temporary file and no old file set aside is left in a directory.
check_leftovers() {  # [X:]DIR
  _left=$(listing "$1" | grep '^MIV.*\.\(TMP\|OLD\)$' || true)
  [ -z "$_left" ] || fail "left in ${1:-the current directory}: $(echo $_left)"
}

# An image's file system (a partition: IMAGE@@OFFSET) as fsck.fat finds it: undamaged.
check_image() {  # IMAGE WHAT
  _file=${1%@@*}
  if [ "$_file" != "$1" ]; then
    dd if="$_file" of="$work/partition" bs=512 skip=$((${1##*@@} / 512)) status=none
    _file=$work/partition
  fi
  fsck.fat -n "$_file" > "$work/fsck" 2>&1 ||
    fail "$2: the file system is damaged: $(tail -n 3 "$work/fsck" | tr '\n' ' ')"
}

# --- The cases every DOS runs on its current drive ---------------------------------------

# Writes the inputs, the batch file $bat and the native build's answers.
prepare_common() {
  # The differential: every input converted by both builds.
  n=0
  : > "$work/inputs"
  add_input() {
    n=$((n + 1))
    id=$(printf '%02d' "$n")
    place "$1" "DIFF\\I$id.RES"
    echo "$id $2" >> "$work/inputs"
    run_line "M$id" "MIVLO DIFF\\I$id.RES DIFF\\O$id.RES" "DIFF\\M$id.TXT"
    mkdir -p "$work/native/$id"
    (cd "$work/native/$id" && cp "$1" in.res &&
      { rc=0; "$native" in.res out.res > msg || rc=$?; echo "$rc" > rc; })
  }
  for f in "$here"/fuzz/corpus/convert/*; do add_input "$f" "corpus $(basename "$f")"; done
  "$make_file" "$work/big.res" 255
  add_input "$work/big.res" "the largest file, 255 records per section"
  # Cuts inside the header, the general record and a record of every section.
  for cut in 0 50 109 200 295 400 1200 2000 4000 6500 9000 12000; do
    head -c "$cut" "$all" > "$work/cut"
    add_input "$work/cut" "all-slots cut at $cut"
  done
  new_file=$work/native/01/out.res
  cmp -s "$all" "$work/native/01/in.res" || { echo "all-slots is not the first input" >&2; exit 1; }
  place "$all" I01.RES

  # The command line through DOS.
  run_line CL1 'MIVLO /?'
  run_line CL2 'MIVLO'
  run_line CL3 'MIVLO I01.RES CLA.RES EXTRA'
  run_line CL4 'MIVLO "I01.RES" "CLB.RES"'
  printf 'MIVLO\tI01.RES\t CLC.RES > CL5.TXT\r\nif errorlevel 1 echo CL5 >> STATUS.TXT\r\n' >> "$bat"
  run_line CL6 'MIVLO "NO SUCH.RES" CLD.RES'
  run_line CL7 'MIVLO a\\"b c"'
  run_line CL8 'MIVLO "/?"'

  # Replacement: an existing target, the same file twice.
  setup_file text && place "$work/setup" OLDER.RES
  place "$all" SAME.RES
  run_line RP1 'MIVLO I01.RES OLDER.RES'
  run_line RP2 'MIVLO SAME.RES SAME.RES'

  printf keep > "$work/keep"
  place "$work/keep" 'WILD\KEEP.RES'
  place "$all" 'WILD\WOLD.RES'
  prepare_table "$wildcard_table"
  prepare_table "$device_table"
  prepare_table "$fault_table"
}

check_wildcards() {  # TABLE [X:]: the table, then nothing changed in WILD
  check_table "$1"
  listing "${2:-}WILD" | sort | tr '\n' ' ' > "$work/got"
  [ "$(cat "$work/got")" = "KEEP.RES WOLD.RES " ] ||
    fail "wildcards: ${2:-}WILD holds $(cat "$work/got"), expected KEEP.RES WOLD.RES"
  fetch "${2:-}WILD\\KEEP.RES" "$work/got" && cmp -s "$work/got" "$work/keep" ||
    fail "wildcards: ${2:-}WILD\\KEEP.RES changed"
  fetch "${2:-}WILD\\WOLD.RES" "$work/got" && cmp -s "$work/got" "$all" ||
    fail "wildcards: ${2:-}WILD\\WOLD.RES changed"
}

check_common() {
  while read -r id what; do
    fetch "DIFF\\M$id.TXT" "$work/got" || : > "$work/got"
    cmp -s "$work/got" "$work/native/$id/msg" ||
      fail "$what: message $(text_of "$work/got"), native $(text_of "$work/native/$id/msg")"
    [ "$(status_of "M$id")" = "$(cat "$work/native/$id/rc")" ] || fail "$what: exit status differs"
    if [ -f "$work/native/$id/out.res" ]; then
      fetch "DIFF\\O$id.RES" "$work/got" && cmp -s "$work/got" "$work/native/$id/out.res" ||
        fail "$what: output bytes differ"
    else
      ! fetch "DIFF\\O$id.RES" "$work/got" ||
        fail "$what: MIVLO.COM made an output the native build did not"
    fi
  done < "$work/inputs"

  help='Mivlo oldres newres\r\n  Updates a version 1.x ZLW data file to a version 2.x ZLW data file.'
  usage='Usage:  Mivlo oldres newres'
  expect CL1 CL1.TXT "$help" 1 '/?'
  expect CL2 CL2.TXT "$usage" 1 'no arguments'
  expect CL3 CL3.TXT "$usage" 1 'three arguments'
  expect CL4 CL4.TXT '' 0 'quoted names'
  fetch CLB.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'quoted names: output bytes'
  expect CL5 CL5.TXT '' 0 'names between tabs'
  fetch CLC.RES "$work/got" && cmp -s "$work/got" "$new_file" || fail 'names between tabs: output bytes'
  expect CL6 CL6.TXT 'Old File: Invalid Filename and/or Pathname.' 1 'a quoted name with a blank'
  expect CL7 CL7.TXT "$usage" 1 'backslashes before a quote: one argument'
  expect CL8 CL8.TXT "$help" 1 'quoted /?'

  expect RP1 RP1.TXT '' 0 'existing target'
  fetch OLDER.RES "$work/got" && cmp -s "$work/got" "$new_file" ||
    fail 'existing target: not replaced by the new bytes'
  expect RP2 RP2.TXT '' 0 'the same file twice'
  fetch SAME.RES "$work/got" && cmp -s "$work/got" "$new_file" ||
    fail 'the same file twice: not its version-2 form'

  check_wildcards "$wildcard_table"
  check_table "$device_table"
  check_table "$fault_table"
  check_leftovers ''
  check_leftovers DIFF
}

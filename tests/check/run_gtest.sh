#!/bin/sh
# Runs one GoogleTest program with its output in a log, and appends what it found to the
# summary: a line of counts, the reasons tests were skipped, the failed tests and where the log
# is; on failure it shows the first failed tests' output.
# Usage: run_gtest.sh NAME DIR SUMMARY-FILE WHAT PROGRAM [argument ...]
#   WHAT says what runs, after "NAME: running"; the log and the XML report go in DIR.
set -u
name=$1
dir=$(cd "$2" && pwd)
summary=$3
what=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
log="$dir/$name.log"
rm -f "$dir/$name.xml"
echo "$name: running $what"
"$@" --gtest_output="xml:$dir/$name.xml" > "$log" 2>&1
status=$?
awk -v suite="$name" -f "$here/junit.awk" "$dir/$name.xml" >> "$summary"
if [ "$status" -ne 0 ]; then
  grep -A 20 '^\[ RUN' "$log" | grep -B 20 -m 5 '^\[  FAILED' | head -n 100
  echo "    log: $log" >> "$summary"
  echo "$name failed: see $log" >&2
fi
exit "$status"

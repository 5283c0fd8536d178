#!/bin/sh
# Runs one check script with its output in a log, and appends a line for it to the summary: the
# script as one suite, passed, failed or skipped, with its own last line; on failure its FAIL
# lines and where the log is.
# Usage: run_script.sh NAME SUMMARY-FILE LOG SCRIPT [argument ...]
set -u
name=$1
summary=$2
log=$3
script=$4
shift 4
echo "$name: running $(basename "$script")"
sh "$script" "$@" > "$log" 2>&1
status=$?
last=$(tail -n 1 "$log")
if [ "$status" -ne 0 ]; then
  counts="0 passed, 1 failed, 0 skipped"
elif echo "$last" | grep -q skipped; then
  counts="0 passed, 0 failed, 1 skipped"
else
  counts="1 passed, 0 failed, 0 skipped"
fi
{
  echo "$name: $counts ($last)"
  [ "$status" -ne 0 ] && echo "    log: $log"
} >> "$summary"
if [ "$status" -ne 0 ]; then
  grep -E '^FAIL' "$log" | head -n 60
  echo "$name failed: see $log" >&2
fi
exit "$status"

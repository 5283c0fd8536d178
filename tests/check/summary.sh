#!/bin/sh
# Prints the summary of a check run: each suite's lines, the suites of other systems that it
# did not run, and a last line "N passed, M failed" (", K skipped" when tests were skipped).
# Usage: summary.sh SUMMARY-FILE [NOT-RUN-LINE ...]
set -u
summary=$1
shift
echo
echo "==== summary"
cat "$summary"
for line in "$@"; do echo "not run here: $line"; done
awk '/^[^ ]/ && match($0, /: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped/) {
       split(substr($0, RSTART + 2, RLENGTH - 2), f, " "); p += f[1]; x += f[3]; s += f[5] }
     / FAILED|: did not run/ { bad = 1 }
     END { if (bad && x == 0) x = 1
           printf "%d passed, %d failed", p, x; if (s > 0) printf ", %d skipped", s; printf "\n" }' \
  "$summary"

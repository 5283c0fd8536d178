#!/bin/sh
# Runs check targets one after another, each adding its lines to one summary, and prints the
# summary at the end; a step that failed before it could add a line (its build failed) is
# named there as having not run. Exit status 1 when any step failed.
# Usage: run_checks.sh SUMMARY-FILE "NAME make-target" ... -- "NOT-RUN-LINE" ...
set -u
summary=$1
shift
: > "$summary"
status=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  name=${1%% *}
  target=${1#* }
  shift
  before=$(wc -l < "$summary")
  if ! ${MAKE:-make} --no-print-directory $target SUMMARY_FILE="$summary"; then
    status=1
    [ "$(wc -l < "$summary")" -eq "$before" ] &&
      echo "$name: did not run (it stopped before its tests: see above)" >> "$summary"
  fi
done
[ $# -gt 0 ] && shift
sh "$(dirname "$0")/summary.sh" "$summary" "$@"
exit "$status"

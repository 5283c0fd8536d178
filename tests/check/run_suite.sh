#!/bin/sh
# Runs one CTest suite with its output in a log, and appends what it found to the summary: a
# line of counts, the reasons tests were skipped, the failed tests and where the log is.
# Usage: run_suite.sh NAME BUILD-DIR SUMMARY-FILE [ctest arguments]
set -u
name=$1
dir=$(cd "$2" && pwd)
summary=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
log="$dir/$name.log"
junit="$dir/$name.junit.xml"
rm -f "$junit"
echo "$name: running the tests in $dir"
(cd "$dir" && ctest --output-on-failure --output-junit "$junit" "$@") > "$log" 2>&1
status=$?
if [ -f "$junit" ]; then
  awk -v suite="$name" -f "$here/junit.awk" "$junit" > "$dir/$name.summary"
else
  echo "$name: did not run" > "$dir/$name.summary"
  status=1
fi
[ "$status" -ne 0 ] && echo "    log: $log" >> "$dir/$name.summary"
cat "$dir/$name.summary" >> "$summary"
if [ "$status" -ne 0 ]; then
  # Loud: the failed tests' own output, then the counts and where the whole log is.
  [ -f "$junit" ] && awk -f "$here/failures.awk" "$junit" | head -n 200
  [ -f "$junit" ] || tail -n 40 "$log"
  cat "$dir/$name.summary"
fi
exit "$status"

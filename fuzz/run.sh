#!/bin/sh
# Runs each fuzz target for a while on a scratch copy of its corpus; a finding is kept in
# fuzz/findings/TARGET/ (to be committed with the fix, so that it replays in every build)
# and fails the run. With SUMMARY set to a file, appends one line for the targets to it.
set -eu
build=$1
seconds=$2
summary=${SUMMARY:-/dev/null}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
passed=0
failed=0
details=
# Every target built from a fuzz/fuzz_NAME.cpp, as fuzz/CMakeLists.txt finds them.
for source in fuzz/fuzz_*.cpp; do
  target=${source#fuzz/fuzz_}
  target=${target%.cpp}
  mkdir -p "$work/$target" "fuzz/findings/$target"
  dict=
  [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" $dict -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="fuzz/findings/$target/" "$work/$target" "fuzz/corpus/$target" \
      > "$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    status=1
    failed=$((failed + 1))
    details="$details    FAILED: fuzz_$target, finding in fuzz/findings/$target/
"
  else
    passed=$((passed + 1))
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  echo "  ${runs:-no} inputs"
  details="$details    fuzz_$target: ${runs:-no} inputs in ${seconds} s
"
  rmdir "fuzz/findings/$target" 2>/dev/null || true
done
rmdir fuzz/findings 2>/dev/null || true
printf 'fuzz: %d passed, %d failed, 0 skipped (FUZZ_SECONDS=%s each)\n%s' "$passed" "$failed" \
  "$seconds" "$details" >> "$summary"
exit $status

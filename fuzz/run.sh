#!/bin/sh
# Runs each fuzz target for a while on a scratch copy of its corpus; a finding is kept in
# fuzz/findings/TARGET/ (to be committed with the fix, so that it replays in every build)
# and fails the run.
set -eu
build=$1
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in convert command_tail drive; do
  mkdir -p "$work/$target" "fuzz/findings/$target"
  dict=
  [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" $dict -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="fuzz/findings/$target/" "$work/$target" "fuzz/corpus/$target" \
      > "$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|Done)' "$work/$target.log" || true
  rmdir "fuzz/findings/$target" 2>/dev/null || true
done
rmdir fuzz/findings 2>/dev/null || true
exit $status

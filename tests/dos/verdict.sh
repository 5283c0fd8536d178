# How check_dos.sh and check_freedos.sh end, once their cases are checked: a line of what ran,
# then how many checks failed (exit status 1) or that all passed, the last line run_script.sh
# shows in the summary. Sourced after cases.sh, whose fail() writes $work/failures.

# shellcheck disable=SC2154 # work is the sourcing script's scratch directory
verdict() {  # SYSTEM WHAT-RAN
  _failures=$(grep -c '' "$work/failures" || true)
  echo "$1: $2"
  if [ "$_failures" -gt 0 ]; then
    echo "$_failures failed"
    exit 1
  fi
  echo "all $1 checks passed"
}

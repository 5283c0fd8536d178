#!/bin/sh
# Compares `mivlo old new` with copying the same file, on files of 0, 64 and 255 records per
# section (the last is the largest version-1 file, 373,870 bytes, with the largest output):
#   instructions  valgrind's callgrind, mivlo against `cp old copy` (deterministic)
#   wall time     median of alternating runs, mivlo against `dd ... conv=fsync`: both leave
#                 the new file on stable storage
#   peak memory   GNU time's maximum resident set size, mivlo against cp (median of 5)
# then what mivlo-show costs on the largest file, as text and as JSON, beside the conversion
# of the same file: instructions, wall time (alternating runs, its output to /dev/null) and
# peak memory. The instruction counts of both views must be those docs/performance.md states,
# within a tenth of a million (the precision it gives them to): a change that makes either cost
# more or less fails here until docs/performance.md says so.
# Usage: bench/run.sh BUILD-DIR [RUNS]
set -eu
build=$1
runs=${2:-101}

need=
command -v valgrind >/dev/null 2>&1 || need="$need valgrind"
[ -x /usr/bin/time ] || need="$need time"
if [ -n "$need" ]; then
  echo "installing:$need"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
fi

readme=$(cd "$(dirname "$0")/.." && pwd)/docs/performance.md
mivlo=$(cd "$build" && pwd)/mivlo
show=$(cd "$build" && pwd)/mivlo-show
tools=$(cd "$build/bench" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kb() {
  for i in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null; done | sort -n | sed -n 3p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-9s %9s | %10s %10s %5s | %8s %8s %5s | %7s %7s %5s\n' \
  records old-bytes "mivlo Ir" "cp Ir" ratio "mivlo us" "dd us" ratio "mivlo KB" "cp KB" ratio
for n in 0 64 255; do
  "$tools/make_bench_file" old.res "$n"
  size=$(wc -c < old.res)
  "$mivlo" old.res new.res
  ir_m=$(instructions "$mivlo" old.res new.res)
  ir_c=$(instructions cp old.res copy.res)
  set -- $("$tools/alternate" "$runs" "$mivlo" old.res new.res -- \
    dd if=old.res of=copy.res bs=1M conv=fsync status=none)
  t_m=$1 t_d=$2
  kb_m=$(peak_kb "$mivlo" old.res new.res)
  kb_c=$(peak_kb cp old.res copy.res)
  printf '%-9s %9s | %10s %10s %5s | %8s %8s %5s | %7s %7s %5s\n' "$n/section" "$size" \
    "$ir_m" "$ir_c" "$(ratio "$ir_m" "$ir_c")" "$t_m" "$t_d" "$(ratio "$t_m" "$t_d")" \
    "$kb_m" "$kb_c" "$(ratio "$kb_m" "$kb_c")"
  eval "ir_$n=$ir_m t_$n=$t_m kb_$n=$kb_m"
done
echo
echo "targets on the largest file: instructions <= 0.50 x cp, wall time <= 1.00 x dd conv=fsync,"
echo "peak memory <= 0.50 x cp"
echo "growth of mivlo from 0 to 64 to 255 records per section:"
echo "  instructions: $ir_0 -> $ir_64 -> $ir_255 ($(ratio $((ir_255 - ir_0)) 1530) per record read)"
echo "  wall time us: $t_0 -> $t_64 -> $t_255"
echo "  peak KB:      $kb_0 -> $kb_64 -> $kb_255"

# old.res is now the largest file, of 255 records per section.
echo
echo "mivlo-show on the largest file, beside its conversion (goal: within 10 x its wall time):"
# "`mivlo-show` on the largest file ...: 7.3 million instructions and 1,582 µs for the text
# (...), 17.4 million and 2,840 µs for the JSON": the figures docs/performance.md gives, in
# millions.
stated=$(tr '\n' ' ' < "$readme" | sed -n 's/.*`mivlo-show` on the largest file[^:]*: \([0-9.]*\) million instructions and [0-9,]* µs for the text[^,]*, \([0-9.]*\) million and .*/\1 \2/p')
set -- $stated
stated_text=${1:-none} stated_json=${2:-none}
untrue=
for mode in text json; do
  set -- "$show" old.res
  [ "$mode" = json ] && set -- "$show" --json old.res
  ir_s=$(instructions "$@")
  kb_s=$(peak_kb "$@")
  times=$("$tools/alternate" "$runs" "$@" -- "$mivlo" old.res new.res)
  t_s=${times% *} t_c=${times#* }
  printf '  %-4s %10s Ir (%s x mivlo), %6s us (%s x mivlo'"'"'s %s us), %6s KB (%s x mivlo)\n' \
    "$mode" "$ir_s" "$(ratio "$ir_s" "$ir_255")" "$t_s" "$(ratio "$t_s" "$t_c")" "$t_c" \
    "$kb_s" "$(ratio "$kb_s" "$kb_255")"
  stated=$stated_text
  [ "$mode" = json ] && stated=$stated_json
  if ! awk -v n="$ir_s" -v s="$stated" 'BEGIN { d = n / 1e6 - s; exit !(s != "none" && d <= 0.1 && d >= -0.1) }'; then
    echo "  docs/performance.md states $stated million instructions for the $mode, measured $ir_s"
    untrue=1
  fi
done
if [ -n "$untrue" ]; then
  echo "the figures of mivlo-show in docs/performance.md are not those measured: update them" >&2
  exit 1
fi

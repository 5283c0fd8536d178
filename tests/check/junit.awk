# Counts the test cases of a JUnit file, as CTest (--output-junit) or GoogleTest
# (--gtest_output=xml) writes it, and prints one summary line, then a line per reason for
# skipping with how many tests it skipped, then the names of the failed tests.
# Usage: awk -v suite=NAME -f junit.awk FILE
function text(s) {
  gsub(/&apos;/, "'", s); gsub(/&quot;/, "\"", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
  gsub(/&amp;/, "\\&", s)
  return s
}
function flush_case() {
  if (!open_case) return
  if (failed_case) { failed++; failures[++nfail] = case_name }
  else if (skipped_case) { skipped++; reason = why == "" ? "(no reason given)" : text(why); count[reason]++ }
  else passed++
  open_case = 0
}
/<testcase / {
  flush_case()
  open_case = 1; failed_case = 0; skipped_case = 0; why = ""; want_reason = 0
  match($0, /name="[^"]*"/); case_name = substr($0, RSTART + 6, RLENGTH - 7)
  if ($0 ~ /status="fail"/) failed_case = 1
  if ($0 ~ /status="notrun"/ || $0 ~ /status="disabled"/ || $0 ~ /result="skipped"/) skipped_case = 1
  if ($0 ~ /\/>[ \t]*$/) flush_case()
  next
}
/<failure/ { failed_case = 1 }
/<skipped message=/ && match($0, /&#x0A;[^"]*"/) { why = substr($0, RSTART + 6, RLENGTH - 7) }
want_reason { if (why == "") why = $0; want_reason = 0 }
/: Skipped$/ { want_reason = 1 }
/<\/testcase>/ { flush_case() }
END {
  flush_case()
  printf "%s: %d passed, %d failed, %d skipped\n", suite, passed, failed, skipped
  for (r in count) printf "    skipped %d: %s\n", count[r], r
  for (i = 1; i <= nfail; i++) printf "    FAILED: %s\n", failures[i]
}

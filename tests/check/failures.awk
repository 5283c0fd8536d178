# Prints the output of each failed test case of a CTest JUnit file, at most 40 lines each.
# Usage: awk -f failures.awk FILE
/<testcase / { failed = $0 ~ /status="fail"/; match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
failed && /<system-out>/ { printing = 1; lines = 0; print "---- " name; sub(/.*<system-out>/, "") }
printing { gsub(/&apos;/, "'"); gsub(/&lt;/, "<"); gsub(/&gt;/, ">"); gsub(/&quot;/, "\""); gsub(/&amp;/, "\\&") }
printing && /<\/system-out>/ { sub(/<\/system-out>.*/, ""); if ($0 != "") print; printing = 0; next }
printing { if (++lines <= 40) print; else if (lines == 41) print "    (more in the log)" }

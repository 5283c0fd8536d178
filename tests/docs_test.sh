#!/bin/sh
# Keeps the README honest where that is cheap: every message its tables and lists give is a
# text the program has, and every make target it names exists.
# Usage: docs_test.sh SOURCE-DIR
set -eu
root=$1
readme="$root/README.md"
status=0

# The first quoted text of each row of the Messages table, and each drive text; a trailing
# "N)." stands for the status number.
section=$(sed -n '/^## Messages/,/^## Exit status/p' "$readme")
messages=$( (echo "$section" | sed -n 's/^| `\([^`]*\)`.*/\1/p'
  echo "$section" | sed -n '/^Drive texts:/,/^$/p' | grep -o '`[^`]*`' | tr -d '`') |
  sed 's/N)\.$//')
[ -n "$messages" ] || { echo "no messages found in $readme"; exit 1; }
echo "$messages" | while IFS= read -r message; do
  if ! grep -rqF -- "\"$message" "$root/src"; then
    echo "README message not in the program: $message"
    exit 1
  fi
done || status=1

# Every `make TARGET` the README quotes or shows as a command.
for target in $(grep -ohE '(`|^    )make [a-z][a-z-]*' "$readme" | awk '{print $2}' | sort -u); do
  grep -qE "^$target:" "$root/Makefile" || { echo "make $target: no such target"; status=1; }
done
exit $status

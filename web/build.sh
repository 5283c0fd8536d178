#!/bin/sh
# make web: the page, in OUT (build-web/):
#   mivlo.wasm        the conversion and mivlo-show's JSON view (src/platform/web/ and the
#                     portable code), built for WebAssembly without a C library's system calls
#   index.html, mivlo-module.js, page.js   the page as served, which fetches mivlo.wasm
#   mivlo.html        the same page as one file, script and module inside: opened from disk
#                     or served, it needs nothing else
#
#   sh web/build.sh OUT VERSION
# Needs clang++, wasm-ld (lld), the WebAssembly C library's headers and libc.a (wasi-libc) and
# libc++'s headers for it (libc++-14-dev-wasm32), python3.
set -eu

[ "$#" -eq 2 ] || { echo "usage: build.sh OUT VERSION" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
version=$2
libc=/usr/lib/wasm32-wasi/libc.a
for need in clang++:clang wasm-ld:lld python3:python3; do
  command -v "${need%%:*}" > /dev/null ||
    { echo "make web needs ${need%%:*}: install ${need#*:}" >&2; exit 1; }
done
[ -f "$libc" ] || { echo "make web needs $libc: install wasi-libc" >&2; exit 1; }
[ -d /usr/include/wasm32-wasi/c++/v1 ] ||
  { echo "make web needs libc++'s headers for WebAssembly: install libc++-14-dev-wasm32" >&2
    exit 1; }

# The portable sources (src/portable.txt), mivlo-show's views and the page's own folder: the
# exports and the runtime. The conversion runs on the in-memory system.
sources=
while read -r line; do
  case $line in '#'* | '') continue ;; esac
  sources="$sources $line"
done < "$src/src/portable.txt"
for source in "$src"/src/show/*.cpp "$src"/src/platform/web/*.cpp; do
  sources="$sources ${source#"$src/"}"
done
# Object names are kept free of blanks, whatever the checkout's path: they are a word list.
mkdir -p "$out/obj"
cd "$out/obj"
objects=
for source in $sources; do
  object=$(echo "$source" | tr / _).o
  clang++ --target=wasm32-wasi -std=c++20 -Os -fno-exceptions -fno-rtti -ffunction-sections \
    -fdata-sections -Wall -Wextra -Werror -I"$src/src" -I"$src/src/platform/web" \
    -DMIVLO_VERSION="\"$version\"" -c "$src/$source" -o "$object"
  objects="$objects $object"
done
# mivlo-show's output buffers take about 50 KB of stack: 256 KB leaves room to spare, and the
# stack comes first in memory, so that running past its end traps instead of overwriting the
# module's data. The C library gives memcpy and the string functions, nothing that calls the
# system.
# shellcheck disable=SC2086
wasm-ld $objects "$libc" --no-entry --gc-sections --strip-all --stack-first \
  -z stack-size=262144 -o "$out/mivlo.wasm"

python3 "$src/web/assemble.py" "$src/web" "$out" "$version"

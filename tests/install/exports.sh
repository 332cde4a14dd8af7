#!/bin/sh
# Checks that a shared library exports exactly the functions that its public headers declare
# with <NAME>_API: every one of them, and no other symbol of any kind (no data, no template
# instance, no internal function). The C functions keep their plain names.
# Usage: exports.sh LIBRARY HEADER_DIR NAME
set -eu
library=$1
header_dir=$2
name=$3
macro=$(echo "$name" | tr 'a-z' 'A-Z')_API
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Declared: the name before the first parenthesis of every line that starts with the macro; a
# C++ declaration's name is in the namespace `name`.
for header in "$header_dir"/*.h; do
  case $header in
    *_c.h) prefix="" ;;
    *) prefix="$name::" ;;
  esac
  sed -n "s/^$macro [^(]*[ *]\([A-Za-z_][A-Za-z_0-9]*\)(.*/$prefix\1/p" "$header"
done | sort -u > "$work/declared"
# Exported: every defined dynamic symbol, demangled, without its parameter list.
nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt | sed 's/(.*//' | sort -u \
  > "$work/exported"
[ -s "$work/declared" ] || { echo "FAIL: no $macro declaration in $header_dir"; exit 1; }
if ! cmp -s "$work/declared" "$work/exported"; then
  echo "FAIL: $(basename "$library") exports other symbols than its headers declare"
  echo "(< declared only, > exported only)"
  diff "$work/declared" "$work/exported" || true
  exit 1
fi
# The C functions are exported under their own names, not mangled.
grep -v :: "$work/declared" > "$work/c_names" || true
nm -D --defined-only "$library" | awk '{ print $3 }' | grep -v '^_Z' | sort > "$work/plain"
cmp -s "$work/c_names" "$work/plain" || { echo "FAIL: C names differ"; diff "$work/c_names" "$work/plain"; exit 1; }
echo "$(basename "$library"): exports the $(wc -l < "$work/declared") functions of its headers"

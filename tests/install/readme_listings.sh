#!/bin/sh
# The README's C++, C and CMake listings are the files of examples/library, byte for byte, so
# that what the README shows is what the install tests build and run.
# Usage: readme_listings.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for pair in cpp:clauses.cc c:clause.c cmake:CMakeLists.txt; do
  language=${pair%%:*}
  file=$source_dir/examples/library/${pair#*:}
  awk -v fence="\`\`\`$language" '
    $0 == fence { on = 1; blocks++; next }
    on && $0 == "```" { on = 0; next }
    on { print }
    END { if (blocks != 1) { print "expected one block, found " blocks + 0 > "/dev/stderr"; exit 1 } }
  ' "$source_dir/README.md" > "$work/listing" || { echo "FAIL: README, $language listing"; exit 1; }
  if cmp -s "$work/listing" "$file"; then
    echo "ok   README $language listing is $file"
  else
    echo "FAIL README $language listing differs from $file"
    diff "$file" "$work/listing" || true
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ]

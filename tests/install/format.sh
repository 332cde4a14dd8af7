#!/bin/sh
# Checks that the C and C++ sources of the tree are laid out as its .clang-format says: the files
# git tracks (every *.c, *.cc, *.h and *.hh below SOURCE_DIR, build folders aside, outside a git
# checkout). Prints each file that differs with the first places where it does; exits with 77
# (skipped) when clang-format is not installed.
# Usage: format.sh SOURCE_DIR [CLANG_FORMAT]
set -eu
source_dir=$1
clang_format=${2:-clang-format}
command -v "$clang_format" > /dev/null 2>&1 || { echo "clang-format is not installed"; exit 77; }
cd "$source_dir"

patterns="*.c *.cc *.h *.hh"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  # shellcheck disable=SC2086
  files=$(git ls-files -- $patterns)
else
  files=$(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.h' \
    -o -name '*.hh' \) -print | sed 's|^\./||' | sort)
fi
[ -n "$files" ] || { echo "FAIL: no C or C++ source in $source_dir"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
count=0
failed=0
for file in $files; do
  count=$((count + 1))
  if ! "$clang_format" --style=file --dry-run --Werror "$file" > /dev/null 2> "$log"; then
    echo "FAIL $file differs from .clang-format:"
    grep -E '^[^ ].*: error:' "$log" | head -n 3 | sed 's/^/     /'
    failed=$((failed + 1))
  fi
done
echo "$count files checked, $failed differ; clang-format -i FILE... lays them out"
[ "$failed" -eq 0 ]

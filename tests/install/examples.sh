#!/bin/sh
# Keeps the bundled examples true: runs PROGRAM on every DIR/*.in and compares its standard
# output with DIR/*.out byte for byte; standard error must stay empty and the status be 0.
# Usage: examples.sh PROGRAM DIR
set -eu
program=$1
dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seen=0
failed=0
for input in "$dir"/*.in; do
  [ -e "$input" ] || break
  expected=${input%.in}.out
  status=0
  "$program" < "$input" > "$work/out" 2> "$work/err" || status=$?
  if ! cmp -s "$work/out" "$expected"; then
    echo "FAIL $input: the answer differs from $expected"
    echo "  expected: $(od -c "$expected" | head -n 5)"
    echo "  actual:   $(od -c "$work/out" | head -n 5)"
    failed=$((failed + 1))
  elif [ "$status" -ne 0 ] || [ -s "$work/err" ]; then
    echo "FAIL $input: status $status, standard error: $(cat "$work/err")"
    failed=$((failed + 1))
  fi
  seen=$((seen + 1))
done

# A glob that matched nothing, or a directory emptied by mistake, must not pass.
if [ "$seen" -lt 3 ]; then
  echo "FAIL: only $seen examples in $dir"
  exit 1
fi
echo "$seen examples checked in $dir, $failed failed"
[ "$failed" -eq 0 ]

#!/bin/sh
# Sets up the machine, builds the release binaries and runs both validators on the bundled
# examples, printing each input next to the validator's answer.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
for input in examples/ordval/*.in; do
  echo "== ordval < $input"
  build/release/ordval/ordval < "$input" || true
done
for input in examples/seqval/*.in; do
  echo "== seqval < $input"
  build/release/seqval/seqval < "$input" || true
  echo
done

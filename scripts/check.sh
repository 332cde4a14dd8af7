#!/bin/sh
# The whole test suite: GCC and Clang builds with warnings as errors, every test under both, and
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer; then every command of the
# README, which builds presets of its own and so runs once, outside those three.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs=$(nproc)
for preset in dev clang asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== README commands"
sh tests/install/readme_commands.sh

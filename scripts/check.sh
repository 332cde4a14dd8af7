#!/bin/sh
# The whole test suite: GCC and Clang builds with warnings as errors, every test under both, and
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer; each fuzz target for a
# minute under both sanitizers; then every command of the README, which builds presets of its own
# and so runs once, outside those three.
# With --quick, only the first step: the GCC build and its tests, the check for a change.
set -eu
cd "$(dirname "$0")/.."
presets="dev clang asan"
case ${1:-} in
  --quick) presets=dev ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
sh scripts/setup.sh
jobs=$(nproc)
for preset in $presets; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
if [ "$presets" = dev ]; then exit 0; fi
echo "== fuzz"
# Each fuzz target for a bounded time under ASan and UBSan, both at once, from the seeds (the
# end-to-end cases and sample inputs) and the saved findings; new inputs go to a scratch corpus.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# Each program's run and its results as data; seqval_diff compares seqval's two parsers. Every
# target starts from its program's seeds.
targets="ordval seqval ordval_explain seqval_explain seqval_diff"
pids=""
for target in $targets; do
  program=${target%%_*}
  out=build/fuzz/fuzz/run-$target
  rm -rf "$out"
  mkdir -p "$out/corpus"
  build/fuzz/fuzz/cases_to_seeds "$out/seeds" tests/e2e/$program/*.cases examples/$program/*.in >/dev/null
  set -- "$out/corpus" "$out/seeds"
  [ -d fuzz/regressions/$program ] && set -- "$@" fuzz/regressions/$program
  build/fuzz/fuzz/${target}_fuzz -max_total_time=60 -max_len=1024 -timeout=60 \
    -dict=fuzz/$program.dict -artifact_prefix="$out/" "$@" >"$out/log" 2>&1 &
  pids="$pids $!:$target"
done
failed=""
for entry in $pids; do
  wait "${entry%%:*}" || failed="$failed ${entry#*:}"
done
for target in $targets; do
  tail -n 1 build/fuzz/fuzz/run-$target/log | sed "s/^/$target: /"
done
if [ -n "$failed" ]; then
  for program in $failed; do
    echo "fuzzing $program found a problem: build/fuzz/fuzz/run-$program/log" >&2
    grep -A 30 -E '^==[0-9]+==|property failed' build/fuzz/fuzz/run-$program/log | head -60 >&2
  done
  exit 1
fi
echo "== README commands"
sh tests/install/readme_commands.sh

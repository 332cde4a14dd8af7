#!/bin/sh
# Builds the release binaries, generates the workloads and prints one table of ratios, each
# from timings taken in this run (hyperfine medians): start-up against /bin/true, seqval
# throughput and peak memory against `wc -w`, and how the time grows when the input doubles.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

bin=build/release
work=$bin/bench-workloads
mkdir -p "$work"
"$bin/bench/gen_workloads" "$work"
ordval=$bin/ordval/ordval
seqval=$bin/seqval/seqval
csv=$work/hyperfine.csv

# median RUNS COMMAND: the median wall time of COMMAND, in seconds.
median() {
  runs=$1
  shift
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" "$@" >/dev/null 2>&1
  awk -F, 'NR == 2 { print $4 }' "$csv"
}

# peak_kb COMMAND: the peak resident memory of COMMAND in KiB.
peak_kb() {
  /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1
}

printf '%-44s %12s %12s %8s %6s  %s\n' goal measured baseline ratio limit verdict
row() {  # row GOAL A B LIMIT: the ratio A/B against LIMIT
  awk -v g="$1" -v a="$2" -v b="$3" -v l="$4" 'BEGIN {
    r = a / b
    printf "%-44s %12.6f %12.6f %8.3f %6.2f  %s\n", g, a, b, r, l, (r <= l ? "ok" : "OVER")
  }'
}

# startup PROGRAM INPUT: prints the medians of PROGRAM and of /bin/true on INPUT, in seconds.
# Start-up takes a few milliseconds and drifts with the machine's load, so the two alternate in
# seven rounds of 100 runs, and the round with the median ratio is the one reported.
startup() {
  for round in 1 2 3 4 5 6 7; do
    prog=$(median 100 "$1 < $2")
    base=$(median 100 "/bin/true < $2")
    echo "$prog $base" | awk '{ print $1 / $2, $1, $2 }'
  done | sort -g | sed -n 4p | cut -d ' ' -f 2,3
}
set -- $(startup "$ordval" "$work/ordval_startup.in")
row "start-up ordval vs /bin/true" "$1" "$2" 1.0
set -- $(startup "$seqval" "$work/seqval_startup.in")
row "start-up seqval vs /bin/true" "$1" "$2" 1.0

wc_t=$(median 5 "LC_ALL=C wc -w < $work/seqval_mixed.in")
row "seqval 40 MB mixed clause vs wc -w" "$(median 5 "$seqval < $work/seqval_mixed.in")" "$wc_t" 2.0
size_kb=$(( $(wc -c < "$work/seqval_mixed.in") / 1024 ))
row "seqval peak memory / input size (KiB)" "$(peak_kb "$seqval < $work/seqval_mixed.in")" "$size_kb" 3.0

for shape in atoms args nesting chain continuations; do
  one=$(median 5 "$seqval < $work/seqval_${shape}_1.in")
  two=$(median 5 "$seqval < $work/seqval_${shape}_2.in")
  row "seqval $shape, doubled input" "$two" "$one" 2.2
done

one=$(median 15 "$ordval < $work/ordval_pairs_1.in")
two=$(median 15 "$ordval < $work/ordval_pairs_2.in")
row "ordval fresh pairs, K 20000 -> 40000" "$two" "$one" 2.3
for chain in down up down_eq up_eq; do
  one=$(median 3 "$ordval < $work/ordval_chain_${chain}_1.in")
  two=$(median 3 "$ordval < $work/ordval_chain_${chain}_2.in")
  row "ordval chain $chain, 2000 -> 4000 operators" "$two" "$one" 4.5
done

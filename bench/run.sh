#!/bin/sh
# Builds the release binaries, generates the workloads and prints one table of ratios, each
# from timings taken in this run (hyperfine medians): start-up against /bin/true, a --each batch
# against as many separate runs, seqval throughput and peak memory against `wc -w`, and how the
# time grows when the input doubles.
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

# paired ROUNDS RUNS A B: times command A and then command B, RUNS runs each (medians), in
# ROUNDS alternating rounds, and prints the two times of the round whose ratio A/B is the median.
# The machine's speed drifts over seconds, so a ratio is taken from timings made side by side.
paired() {
  rounds=$1 runs=$2
  shift 2
  i=0
  while [ "$i" -lt "$rounds" ]; do
    a=$(median "$runs" "$1")
    b=$(median "$runs" "$2")
    echo "$a $b" | awk '{ print $1 / $2, $1, $2 }'
    i=$((i + 1))
  done | sort -g | sed -n "$(((rounds + 1) / 2))p" | cut -d ' ' -f 2,3
}

# Start-up takes a few milliseconds, so each round runs it 100 times.
set -- $(paired 7 100 "$ordval < $work/ordval_startup.in" "/bin/true < $work/ordval_startup.in")
row "start-up ordval vs /bin/true" "$1" "$2" 1.0
set -- $(paired 7 100 "$seqval < $work/seqval_startup.in" "/bin/true < $work/seqval_startup.in")
row "start-up seqval vs /bin/true" "$1" "$2" 1.0

# A batch of 100,000 small clauses in one run against 100,000 separate runs, each costing what
# one run of one clause costs.
set -- $(paired 5 10 "$seqval --each < $work/seqval_batch.in" "$seqval < $work/seqval_startup.in")
row "seqval --each 100000 clauses vs 100000 runs" "$1" "$(awk -v b="$2" 'BEGIN { print b * 100000 }')" 0.02
# The same batch against reading its bytes: a quarter of its clauses are rejected, which costs
# about what an accepted one does.
set -- $(paired 5 10 "$seqval --each < $work/seqval_batch.in" "LC_ALL=C wc -w < $work/seqval_batch.in")
row "seqval --each 100000 clauses vs wc -w" "$1" "$2" 4.0
# --explain against the same run without it: over the batch, a quarter of whose clauses are
# diagnosed, and on one 4 MB clause whose error is found at its end. The diagnostics go to a
# file of their own, as a caller keeps them apart from the answers.
set -- $(paired 5 10 "$seqval --each --explain < $work/seqval_batch.in 2>$work/explain.err" \
  "$seqval --each < $work/seqval_batch.in")
row "seqval --each --explain vs --each, batch" "$1" "$2" 1.3
set -- $(paired 3 3 "$seqval --explain < $work/seqval_mixed_at_end.in 2>$work/explain.err" \
  "$seqval < $work/seqval_mixed_at_end.in")
row "seqval --explain vs plain, 4 MB mixed at end" "$1" "$2" 1.3
# A 50 MB line that fails at its first byte: --explain keeps none of it, as the run without it.
long_bad=$work/seqval_long_bad_line.in
{ printf '\001'; head -c 50000000 /dev/zero | tr '\000' a; printf '\np\n'; } > "$long_bad"
row "seqval --each --explain peak / --each, 50 MB bad line" \
  "$(peak_kb "$seqval --each --explain < $long_bad 2>/dev/null")" "$(peak_kb "$seqval --each < $long_bad")" 1.5

# The same batch through the Python package, in one interpreter: the time that the checks take
# there (the script times its own loop, a median of 5 passes, without the interpreter's start)
# against seqval --each over the batch, and against 100,000 separate runs. Alternating rounds,
# the round of the median ratio, as paired does.
python_batch() {
  PYTHONPATH=$bin/python /usr/bin/python3 bench/python_batch.py "$work/seqval_batch.in" 5
}
if [ -e "$bin/python/ordseqval/__init__.py" ]; then
  set -- $(i=0; while [ "$i" -lt 5 ]; do
    a=$(python_batch)
    b=$(median 10 "$seqval --each < $work/seqval_batch.in")
    echo "$a $b" | awk '{ print $1 / $2, $1, $2 }'
    i=$((i + 1))
  done | sort -g | sed -n 3p | cut -d ' ' -f 2,3)
  row "python check_clause 100000 vs seqval --each" "$1" "$2" 3.0
  single=$(median 10 "$seqval < $work/seqval_startup.in")
  row "python check_clause 100000 vs 100000 runs" "$1" \
    "$(awk -v b="$single" 'BEGIN { print b * 100000 }')" 0.02
fi

# The mixed clause, and a second mix of long names, deep nesting and many variables.
for mix in mixed deep; do
  set -- $(paired 5 3 "$seqval < $work/seqval_$mix.in" "LC_ALL=C wc -w < $work/seqval_$mix.in")
  row "seqval 40 MB $mix clause vs wc -w" "$1" "$2" 2.0
  size_kb=$(( $(wc -c < "$work/seqval_$mix.in") / 1024 ))
  row "seqval $mix peak memory / input size (KiB)" "$(peak_kb "$seqval < $work/seqval_$mix.in")" "$size_kb" 1.5
done

for shape in atoms args nesting chain continuations; do
  set -- $(paired 5 5 "$seqval < $work/seqval_${shape}_2.in" "$seqval < $work/seqval_${shape}_1.in")
  row "seqval $shape, doubled input" "$1" "$2" 2.2
done

set -- $(paired 5 15 "$ordval < $work/ordval_pairs_2.in" "$ordval < $work/ordval_pairs_1.in")
row "ordval fresh pairs, K 20000 -> 40000" "$1" "$2" 2.3
for chain in down up down_eq up_eq; do
  set -- $(paired 7 3 "$ordval < $work/ordval_chain_${chain}_2.in" \
    "$ordval < $work/ordval_chain_${chain}_1.in")
  row "ordval chain $chain, 2000 -> 4000 operators" "$1" "$2" 4.5
done
# The JSON answer of the 4,000-operator chain against its report, each written in full.
set -- $(paired 5 3 "$ordval --format=json < $work/ordval_chain_down_2.in" \
  "$ordval < $work/ordval_chain_down_2.in")
row "ordval --format=json vs text, chain of 4000" "$1" "$2" 1.5

# Diagnosing the failed lines against the plain run, with 2% of 20,000 lines failing; and the
# library's check as data against the check as text, on the same lines (Google Benchmark).
failing=$work/ordval_two_percent_failing.in
set -- $(paired 5 5 "$ordval --explain < $failing 2>/dev/null" "$ordval < $failing")
row "ordval --explain vs plain, 2% of 20000 failing" "$1" "$2" 1.3
"$bin/bench/ordval_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > "$work/ordval_bench.csv"
set -- $(awk -F, '/_median"?,/ { gsub(/"/, "", $1); t[$1] = $4 } END {
  print t["BM_check_signature/20000_median"], t["BM_check/20000_median"] }' "$work/ordval_bench.csv")
row "ordval check_signature vs check, 2% of 20000 failing" "$1" "$2" 1.3

# The shapes whose report is large next to their input. A doubled shape may take at most 1.25
# times the growth of its input plus output bytes, and its peak memory may be at most twice its
# input plus output bytes, plus 64 MiB.
bytes() {  # bytes WORKLOAD: input plus output bytes
  echo $(($(wc -c < "$1") + $("$ordval" < "$1" | wc -c)))
}
for shape in class_line class_line_failing class_lines class_merge class_group_below \
  group_below_class class_group_above group_above_class class_over_chain class_under_chain \
  class_under_chain_lines chain_cycles chain_eq_cycles chain_cycles_then collide wide \
  wide_cycles chain_reversals class_cycles long_eq_cycles ladder_cycles chain_then_wide; do
  one=$work/ordval_${shape}_1.in two=$work/ordval_${shape}_2.in
  b1=$(bytes "$one") b2=$(bytes "$two")
  # Five rounds of three runs: no shape takes more than a second or two a run, and the quick
  # ones need the runs to rise above the machine's jitter.
  set -- $(paired 5 3 "$ordval < $two" "$ordval < $one")
  row "ordval $shape, doubled" "$1" "$2" "$(awk -v a="$b2" -v b="$b1" 'BEGIN { print 1.25 * a / b }')"
  row "ordval $shape, peak KiB / budget KiB" "$(peak_kb "$ordval < $two")" \
    "$((2 * b2 / 1024 + 65536))" 1.0
done
# A failing line that moves the square of its names: its time follows what it moves, but its
# memory must stay within the budget.
takes=$work/ordval_class_takes_members_2.in
row "ordval class_takes_members, peak KiB / budget" "$(peak_kb "$ordval < $takes")" \
  "$((2 * $(bytes "$takes") / 1024 + 65536))" 1.0
# A million failing lines after a class of 100: memory stays what the table needs.
fail=$work/ordval_fail_million.in
row "ordval million failing lines, peak KiB / budget" "$(peak_kb "$ordval < $fail")" \
  "$((2 * $(bytes "$fail") / 1024 + 65536))" 1.0
# --explain keeps no input for its diagnoses, and holds them past a bound on disk: it needs at
# most 64 MiB more than the run without it, on the failing lines and on lines that all pass.
for in in "$fail" "$work/ordval_small_lines.in"; do
  extra=$(( $(peak_kb "$ordval --explain < $in 2>/dev/null") - $(peak_kb "$ordval < $in") ))
  row "ordval --explain extra peak KiB / 64 MiB, $(basename "$in")" "$extra" 65536 1.0
done

# Ordinary files against reading and writing them: ordval over its input against `wc -w` over that
# input and its report, paired; and the peak memory of the many small lines.
for file in small_lines long_chain; do
  in=$work/ordval_$file.in io=$work/ordval_$file.io
  cat "$in" > "$io"
  "$ordval" < "$in" >> "$io"
  set -- $(paired 5 3 "$ordval < $in" "LC_ALL=C wc -w < $io")
  row "ordval $file vs wc -w over input and report" "$1" "$2" 3.0
done
small=$work/ordval_small_lines.in
row "ordval small lines, peak KiB / budget" "$(peak_kb "$ordval < $small")" \
  "$((2 * $(bytes "$small") / 1024 + 65536))" 1.0

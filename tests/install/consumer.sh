#!/bin/sh
# Builds two programs of other projects against an installed tree, the way their users would,
# and compares their answers with those of the installed programs:
#   tests/install/consumer  both libraries, through find_package or pkg-config; checks every
#                           example in one process, and runs as the program on standard streams;
#   examples/library        the README's example, one clause per line.
# Usage: consumer.sh cmake|pkg-config ROOT BINDIR LIBDIR SOURCE_DIR WORK
#   ROOT is the installed prefix, BINDIR and LIBDIR are relative to it.
# Environment: CXX, CMAKE, CMAKE_GENERATOR, CMAKE_MAKE_PROGRAM, BUILD_TYPE.
set -eu
mode=$1
root=$2
bindir=$3
libdir=$4
source_dir=$5
work=$6
# The public headers must compile cleanly in a caller's strictest warning setting.
flags="-Wall -Wextra -Wpedantic -Werror"

rm -rf "$work"
mkdir -p "$work"

case $mode in
  cmake)
    for project in tests/install/consumer examples/library; do
      name=$(basename "$project")
      "$CMAKE" -S "$source_dir/$project" -B "$work/$name" -G "$CMAKE_GENERATOR" \
        -DCMAKE_MAKE_PROGRAM="$CMAKE_MAKE_PROGRAM" -DCMAKE_CXX_COMPILER="$CXX" \
        -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work/$name.log"
      "$CMAKE" --build "$work/$name" >> "$work/$name.log"
    done
    consumer=$work/consumer/consumer
    clauses=$work/library/clauses
    ;;
  pkg-config)
    # Only the installed tree's .pc files are visible.
    export PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig"
    export PKG_CONFIG_PATH=""
    for package in ordval seqval; do
      [ "$(pkg-config --modversion "$package")" = "$(sed -n 's/^Version: //p' \
          "$PKG_CONFIG_LIBDIR/$package.pc")" ]
    done
    # shellcheck disable=SC2046,SC2086
    "$CXX" -std=c++17 $flags $(pkg-config --cflags ordval seqval) \
      -o "$work/consumer.bin" "$source_dir/tests/install/consumer/main.cc" \
      $(pkg-config --libs ordval seqval)
    # shellcheck disable=SC2046,SC2086
    "$CXX" -std=c++17 $flags $(pkg-config --cflags seqval) \
      -o "$work/clauses.bin" "$source_dir/examples/library/clauses.cc" $(pkg-config --libs seqval)
    consumer=$work/consumer.bin
    clauses=$work/clauses.bin
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

# Inputs: the examples, one that takes ordval's fatal path, and an empty one.
mkdir -p "$work/in"
printf '[a > b]\n' > "$work/in/ordval_no_end_line"
: > "$work/in/ordval_empty"
: > "$work/in/seqval_empty"

failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

for program in ordval seqval; do
  installed=$root/$bindir/$program
  set -- "$source_dir/examples/$program"/*.in "$work/in/${program}_"*
  # The installed program, once per input.
  : > "$work/p.out"
  : > "$work/p.err"
  max=0
  for input in "$@"; do
    status=0
    "$installed" < "$input" > "$work/one.out" 2> "$work/one.err" || status=$?
    cat "$work/one.out" >> "$work/p.out"
    cat "$work/one.err" >> "$work/p.err"
    [ "$status" -gt "$max" ] && max=$status

    # The library through run_fds, as the program.
    status_fds=0
    "$consumer" "$program" < "$input" > "$work/fd.out" 2> "$work/fd.err" || status_fds=$?
    cmp -s "$work/fd.out" "$work/one.out" || fail "$program run_fds stdout differs on $input"
    cmp -s "$work/fd.err" "$work/one.err" || fail "$program run_fds stderr differs on $input"
    [ "$status_fds" -eq "$status" ] || fail "$program run_fds status $status_fds, not $status, on $input"
  done
  # The library through check, every input in one process.
  status=0
  "$consumer" "$program" "$@" > "$work/c.out" 2> "$work/c.err" || status=$?
  cmp -s "$work/c.out" "$work/p.out" || fail "$program check: stdout differs over $# inputs"
  cmp -s "$work/c.err" "$work/p.err" || fail "$program check: stderr differs over $# inputs"
  [ "$status" -eq "$max" ] || fail "$program check: status $status, not $max"
  [ "$program" = seqval ] || [ "$max" -eq 2 ] || fail "ordval: no input took the fatal path"
  echo "$program: $# inputs compared"

  # A read error: standard input is a directory.
  status=0
  "$installed" < / > "$work/p.out" 2> "$work/p.err" || status=$?
  status_fds=0
  "$consumer" "$program" < / > "$work/fd.out" 2> "$work/fd.err" || status_fds=$?
  [ "$status" -eq 2 ] || fail "$program: status $status on a directory"
  cmp -s "$work/fd.out" "$work/p.out" || fail "$program run_fds stdout differs on a directory"
  cmp -s "$work/fd.err" "$work/p.err" || fail "$program run_fds stderr differs on a directory"
  [ "$status_fds" -eq 2 ] || fail "$program run_fds: status $status_fds on a directory"
done

# The README's example: one answer per line, each the program's answer to that line alone.
: > "$work/lines"
: > "$work/expected"
for input in "$source_dir"/examples/seqval/*.in; do
  IFS= read -r line < "$input" || true
  printf '%s\n' "$line" >> "$work/lines"
  printf '%s' "$line" | "$root/$bindir/seqval" >> "$work/expected"
  echo >> "$work/expected"
done
"$clauses" < "$work/lines" > "$work/clauses.out"
cmp -s "$work/clauses.out" "$work/expected" || fail "examples/library/clauses.cc answers differ"
echo "clauses: $(wc -l < "$work/lines") lines compared"

[ "$failed" -eq 0 ]

#!/bin/sh
# Builds programs of other projects against an installed tree, the way their users would, and
# compares their answers with those of the installed programs:
#   tests/install/consumer  both libraries, through find_package or pkg-config, linked once with
#                           the static libraries and once with the shared ones: main.cc through
#                           the C++ interface checks every example in one process and runs as
#                           the program on standard streams; main.c through the C interface
#                           (built by tests/install/consumer_c, a project in C alone) builds
#                           the programs' answers from the results' data; both write
#                           every field of the results, the same from either interface;
#   examples/library        the README's example, one clause per line.
# Usage: consumer.sh cmake|pkg-config ROOT BINDIR LIBDIR SOURCE_DIR WORK
#   ROOT is the installed prefix, BINDIR and LIBDIR are relative to it.
# Environment: CC, CXX, CMAKE, CMAKE_GENERATOR, CMAKE_MAKE_PROGRAM, BUILD_TYPE.
set -eu
mode=$1 root=$2 bindir=$3 libdir=$4 source_dir=$5 work=$6
# shellcheck source=tests/install/common.sh
. "$(dirname "$0")/common.sh"
# The public headers must compile cleanly in a caller's strictest warning setting.
flags="-Wall -Wextra -Wpedantic -Werror"

rm -rf "$work"
mkdir -p "$work"

case $mode in
  cmake)
    for project in tests/install/consumer tests/install/consumer_c examples/library; do
      name=$(basename "$project")
      "$CMAKE" -S "$source_dir/$project" -B "$work/$name" -G "$CMAKE_GENERATOR" \
        -DCMAKE_MAKE_PROGRAM="$CMAKE_MAKE_PROGRAM" -DCMAKE_C_COMPILER="${CC:-cc}" \
        -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work/$name.log" &&
        "$CMAKE" --build "$work/$name" >> "$work/$name.log" ||
        { cat "$work/$name.log"; echo "FAIL: $project does not build"; exit 1; }
    done
    for kind in static shared; do
      ln -s "$work/consumer/consumer_$kind" "$work/consumer_$kind"
      ln -s "$work/consumer_c/c_consumer_$kind" "$work/c_consumer_$kind"
    done
    clauses=$work/library/clauses
    ;;
  pkg-config)
    # Only the installed tree's .pc files are visible.
    export PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig"
    export PKG_CONFIG_PATH=""
    for package in ordval seqval ordval-static seqval-static; do
      [ "$(pkg-config --modversion "$package")" = "$(sed -n 's/^Version: //p' \
          "$PKG_CONFIG_LIBDIR/$package.pc")" ]
    done
    # The shared libraries are found where they lie, as an installed program finds them in the
    # loader's path.
    rpath="-Wl,-rpath,$root/$libdir"
    # shellcheck disable=SC2046,SC2086
    "$CXX" -std=c++17 $flags $(pkg-config --cflags ordval-static seqval-static) \
      -o "$work/consumer_static" "$source_dir/tests/install/consumer/main.cc" \
      $(pkg-config --libs ordval-static seqval-static)
    # shellcheck disable=SC2046,SC2086
    "$CXX" -std=c++17 $flags $(pkg-config --cflags ordval seqval) \
      -o "$work/consumer_shared" "$source_dir/tests/install/consumer/main.cc" \
      $(pkg-config --libs ordval seqval) $rpath
    # shellcheck disable=SC2046,SC2086
    "${CC:-cc}" $flags $(pkg-config --cflags ordval-static seqval-static) \
      -o "$work/c_consumer_static" "$source_dir/tests/install/consumer/main.c" \
      $(pkg-config --libs ordval-static seqval-static)
    # shellcheck disable=SC2046,SC2086
    "${CC:-cc}" $flags $(pkg-config --cflags ordval seqval) \
      -o "$work/c_consumer_shared" "$source_dir/tests/install/consumer/main.c" \
      $(pkg-config --libs ordval seqval) $rpath
    # shellcheck disable=SC2046,SC2086
    "$CXX" -std=c++17 $flags $(pkg-config --cflags seqval) \
      -o "$work/clauses.bin" "$source_dir/examples/library/clauses.cc" $(pkg-config --libs seqval) \
      $rpath
    clauses=$work/clauses.bin
    # The README's C example, accepted and failed clauses.
    # shellcheck disable=SC2046,SC2086
    "${CC:-cc}" $flags -o "$work/clause.bin" "$source_dir/examples/library/clause.c" \
      $(pkg-config --cflags --libs seqval) $rpath
    [ "$("$work/clause.bin")" = "p(x1) => q(x1)" ] || fail "examples/library/clause.c: $("$work/clause.bin")"
    case $("$work/clause.bin" "p(X) => q(X, ]") in
      "1:14: "?*) ;;
      *) fail "examples/library/clause.c on an error: $("$work/clause.bin" "p(X) => q(X, ]")" ;;
    esac
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

# The static consumers hold the libraries; the shared ones load them from the tree.
major=$(sed -n 's/^Version: \([0-9]*\).*/\1/p' "$root/$libdir/pkgconfig/ordval.pc")
for consumer in consumer c_consumer; do
  for name in ordval seqval; do
    ! ldd "$work/${consumer}_static" | grep -q "lib$name\.so" ||
      fail "${consumer}_static loads lib$name.so"
    ldd "$work/${consumer}_shared" | grep -q "lib$name\.so\.$major => $root/$libdir/" ||
      fail "${consumer}_shared does not load lib$name.so.$major from $root/$libdir"
  done
done

# Inputs: the examples, one that takes ordval's fatal path, empty ones, and errors of every kind
# away from the first line and column.
mkdir -p "$work/in"
printf '[a > b]\n' > "$work/in/ordval_no_end_line"
: > "$work/in/ordval_empty"
: > "$work/in/seqval_empty"
printf '[a > b]\n[b > a]\n[c > =]\n[c = d e]\n[d > ]\n[f > xor]\n[]\n[g > h]\n' \
  > "$work/in/ordval_errors"
printf 'p(X) =>\\\n  q(X, )\n' > "$work/in/seqval_syntax_error"
printf 'p(X) => q(X)\n r(%%)\n' > "$work/in/seqval_followed"
printf 'p(X) => q(\001)\n' > "$work/in/seqval_lexical_error"

# as_program PROGRAM CONSUMER INPUT WHAT: CONSUMER, given PROGRAM and INPUT on standard input
# (WHAT names it), writes what the installed PROGRAM writes and ends with the same status, which
# is left in status.
as_program() {
  status=0
  "$root/$bindir/$1" < "$3" > "$work/one.out" 2> "$work/one.err" || status=$?
  status_fds=0
  "$2" "$1" < "$3" > "$work/fd.out" 2> "$work/fd.err" || status_fds=$?
  cmp -s "$work/fd.out" "$work/one.out" || fail "$1 run_fds stdout differs on $4"
  cmp -s "$work/fd.err" "$work/one.err" || fail "$1 run_fds stderr differs on $4"
  [ "$status_fds" -eq "$status" ] || fail "$1 run_fds status $status_fds, not $status, on $4"
}

# in_one_process PROGRAM CONSUMER INPUT...: CONSUMER, given PROGRAM and every INPUT, writes in
# one process what the installed PROGRAM writes run once per input, and ends with the highest of
# those statuses, which is left in max.
in_one_process() {
  program=$1 consumer=$2
  shift 2
  : > "$work/p.out"
  : > "$work/p.err"
  max=0
  for input in "$@"; do
    status=0
    "$root/$bindir/$program" < "$input" >> "$work/p.out" 2>> "$work/p.err" || status=$?
    if [ "$status" -gt "$max" ]; then max=$status; fi
  done
  status=0
  "$consumer" "$program" "$@" > "$work/c.out" 2> "$work/c.err" || status=$?
  what="$program $(basename "$consumer")"
  cmp -s "$work/c.out" "$work/p.out" || fail "$what: stdout differs over $# inputs"
  cmp -s "$work/c.err" "$work/p.err" || fail "$what: stderr differs over $# inputs"
  [ "$status" -eq "$max" ] || fail "$what: status $status, not $max"
  echo "$what: $# inputs compared"
}

# The C++ consumers: the library through run_fds, as the program, on each input and on a read
# error (standard input is a directory); through check, every input in one process.
for kind in static shared; do
  consumer=$work/consumer_$kind
  for program in ordval seqval; do
    set -- "$source_dir/examples/$program"/*.in "$work/in/${program}_"*
    for input in "$@"; do
      as_program "$program" "$consumer" "$input" "$input"
    done
    in_one_process "$program" "$consumer" "$@"
    [ "$program" = seqval ] || [ "$max" -eq 2 ] || fail "ordval: no input took the fatal path"
    as_program "$program" "$consumer" / "a directory"
    [ "$status" -eq 2 ] || fail "$program: status $status on a directory"
  done
done

# The C consumers: the programs' answers built from the results' data, every input of a program
# in one process; every field of every result, the same as through the C++ interface.
for kind in static shared; do
  for program in ordval seqval; do
    set -- "$source_dir/examples/$program"/*.in "$work/in/${program}_"*
    in_one_process "$program" "$work/c_consumer_$kind" "$@"

    "$work/consumer_$kind" --details "$program" "$@" > "$work/cxx.details"
    "$work/c_consumer_$kind" --details "$program" "$@" > "$work/c.details" ||
      fail "$program c_consumer_$kind --details failed"
    cmp -s "$work/cxx.details" "$work/c.details" ||
      { fail "$program c_consumer_$kind: the C results differ from the C++ ones"
        diff "$work/cxx.details" "$work/c.details" | head -n 20; }
    if [ "$kind" = static ]; then
      cp "$work/c.details" "$work/$program.details"
    else
      cmp -s "$work/c.details" "$work/$program.details" ||
        fail "$program: the shared library's results differ from the static one's"
    fi
  done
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

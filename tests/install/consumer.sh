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

failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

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

# The consumer CONSUMER against the installed programs, on every input.
compare_with_programs() {
  consumer=$1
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
    echo "$program, $(basename "$consumer"): $# inputs compared"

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
}
for kind in static shared; do
  compare_with_programs "$work/consumer_$kind"
done

# The C consumers: the programs' answers built from the results' data, every input of a program
# in one process; every field of every result, the same as through the C++ interface.
for kind in static shared; do
  for program in ordval seqval; do
    set -- "$source_dir/examples/$program"/*.in "$work/in/${program}_"*
    : > "$work/p.out"
    : > "$work/p.err"
    max=0
    for input in "$@"; do
      status=0
      "$root/$bindir/$program" < "$input" >> "$work/p.out" 2>> "$work/p.err" || status=$?
      [ "$status" -gt "$max" ] && max=$status
    done
    status=0
    "$work/c_consumer_$kind" "$program" "$@" > "$work/c.out" 2> "$work/c.err" || status=$?
    cmp -s "$work/c.out" "$work/p.out" || fail "$program c_consumer_$kind: stdout differs"
    cmp -s "$work/c.err" "$work/p.err" || fail "$program c_consumer_$kind: stderr differs"
    [ "$status" -eq "$max" ] || fail "$program c_consumer_$kind: status $status, not $max"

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
    echo "$program, c_consumer_$kind: $# inputs compared"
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

#!/bin/sh
# Installs the build tree with `cmake --install` under DESTDIR with a chosen prefix, checks what
# lands where (and that nothing else does), and runs the installed programs on the examples.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR DESTDIR PREFIX BINDIR LIBDIR INCLUDEDIR MANDIR
# Environment: CMAKE.
set -eu
build_dir=$1
source_dir=$2
destdir=$3
prefix=$4
bindir=$5
libdir=$6
includedir=$7
mandir=$8
here=$(dirname "$0")

rm -rf "$destdir"
DESTDIR=$destdir "$CMAKE" --install "$build_dir" --prefix "$prefix" > /dev/null
root=$destdir$prefix

# Exactly these files, nothing more (the internal headers in particular stay out).
cat > "$destdir.expected" <<LIST
$bindir/ordval
$bindir/seqval
$includedir/ordval/ordval.h
$includedir/seqval/seqval.h
$libdir/cmake/validators/validators-config-version.cmake
$libdir/cmake/validators/validators-config.cmake
$libdir/cmake/validators/validators-targets-BUILD.cmake
$libdir/cmake/validators/validators-targets.cmake
$libdir/libordval.a
$libdir/libseqval.a
$libdir/pkgconfig/ordval.pc
$libdir/pkgconfig/seqval.pc
$mandir/man1/ordval.1.gz
$mandir/man1/seqval.1.gz
LIST
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" | tr 'A-Z' 'a-z')
sed -i "s/BUILD/${build_type:-noconfig}/" "$destdir.expected"
sort -o "$destdir.expected" "$destdir.expected"
(cd "$root" && find . -type f | sed 's|^\./||' | sort) > "$destdir.actual"
if ! cmp -s "$destdir.expected" "$destdir.actual"; then
  echo "FAIL: installed files differ from the expected list"
  diff "$destdir.expected" "$destdir.actual" || true
  exit 1
fi
if [ "$(cd "$destdir" && find . -type f | wc -l)" -ne "$(wc -l < "$destdir.expected")" ]; then
  echo "FAIL: files installed outside $prefix"
  exit 1
fi

for program in ordval seqval; do
  [ -x "$root/$bindir/$program" ] || { echo "FAIL: $program is not executable"; exit 1; }
  gzip -dc "$root/$mandir/man1/$program.1.gz" | cmp -s - "$source_dir/docs/$program.1" ||
    { echo "FAIL: the installed manual page of $program is not docs/$program.1"; exit 1; }
  sh "$here/examples.sh" "$root/$bindir/$program" "$source_dir/examples/$program"
done

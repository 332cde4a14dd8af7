#!/bin/sh
# Installs the build tree with `cmake --install` under DESTDIR with a chosen prefix, checks what
# lands where (and that nothing else does), and runs the installed programs on the examples.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR DESTDIR PREFIX BINDIR LIBDIR INCLUDEDIR MANDIR
#        DATAROOTDIR
# Environment: CMAKE.
set -eu
build_dir=$1 source_dir=$2 destdir=$3 prefix=$4 bindir=$5 libdir=$6 includedir=$7 mandir=$8
datarootdir=$9
here=$(dirname "$0")
# shellcheck source=tests/install/common.sh
. "$here/common.sh"
project_facts

rm -rf "$destdir"
DESTDIR=$destdir "$CMAKE" --install "$build_dir" --prefix "$prefix" > /dev/null
root=$destdir$prefix

# Exactly these files and links, nothing more (the internal headers in particular stay out).
{
  for name in ordval seqval; do
    cat <<LIST
$bindir/$name
$includedir/$name/$name.h
$includedir/$name/${name}_c.h
$includedir/$name/version.h
$libdir/lib$name.a
$libdir/lib$name.so
$libdir/lib$name.so.$major
$libdir/lib$name.so.$version
$libdir/pkgconfig/$name.pc
$libdir/pkgconfig/$name-static.pc
$mandir/man1/$name.1.gz
LIST
  done
  for file in config-version config targets-BUILD targets; do
    echo "$libdir/cmake/$project/$project-$file.cmake"
  done
  for package in "$project" "$project-dev"; do
    echo "$datarootdir/doc/$package/changelog.gz"
    echo "$datarootdir/doc/$package/copyright"
  done
} > "$destdir.expected"
build_type=$(cache CMAKE_BUILD_TYPE | tr 'A-Z' 'a-z')
sed -i "s/BUILD/${build_type:-noconfig}/" "$destdir.expected"
sort -o "$destdir.expected" "$destdir.expected"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$destdir.actual"
if ! cmp -s "$destdir.expected" "$destdir.actual"; then
  echo "FAIL: installed files differ from the expected list"
  diff "$destdir.expected" "$destdir.actual" || true
  exit 1
fi
if [ "$(cd "$destdir" && find . -type f -o -type l | wc -l)" -ne "$(wc -l < "$destdir.expected")" ]; then
  echo "FAIL: files installed outside $prefix"
  exit 1
fi

check_programs "$root/$bindir" "$root/$mandir" "$source_dir"
for program in ordval seqval; do
  # The links of the shared library: the name that the linker takes, to the one that programs
  # load (the SONAME), to the file.
  [ "$(readlink "$root/$libdir/lib$program.so")" = "lib$program.so.$major" ] &&
    [ "$(readlink "$root/$libdir/lib$program.so.$major")" = "lib$program.so.$version" ] ||
    { echo "FAIL: the links of lib$program.so"; exit 1; }
  sh "$here/exports.sh" "$root/$libdir/lib$program.so.$major" "$root/$includedir/$program" \
    "$program"
done
sh "$here/licence.sh" "$source_dir" "$project" "$version" \
  "$root/$datarootdir/doc/$project" "$root/$datarootdir/doc/$project-dev"
[ "$failed" -eq 0 ]

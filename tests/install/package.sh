#!/bin/sh
# Builds the Debian packages of the build tree with cpack: the runtime package (the programs and
# the shared libraries) and the -dev package (headers, static libraries, CMake and pkg-config
# files). Checks their control fields and contents, unpacks both with dpkg -x into a scratch
# root, and uses what they hold there: the programs on the examples, the shared libraries as
# the loader sees them, and programs of other projects built against the libraries.
# Usage: package.sh BUILD_DIR SOURCE_DIR WORK
# Environment: CPACK, and what consumer.sh needs.
set -eu
build_dir=$1 source_dir=$2 work=$3
here=$(dirname "$0")
# shellcheck source=tests/install/common.sh
. "$here/common.sh"
project_facts
arch=$(dpkg --print-architecture)

rm -rf "$work"
mkdir -p "$work"
"$CPACK" --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
runtime=$work/out/${project}_${version}_$arch.deb
dev=$work/out/${project}-dev_${version}_$arch.deb
found=$(cd "$work/out" && LC_ALL=C ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')
[ "$found" = "$(basename "$dev") $(basename "$runtime") " ] ||
  { echo "FAIL: expected $(basename "$runtime") and $(basename "$dev"), found: $found"; exit 1; }

for deb in "$runtime" "$dev"; do
  echo "== $(basename "$deb")"
  dpkg-deb --info "$deb"
  echo "== contents"
  dpkg-deb --contents "$deb"
done

field() { dpkg-deb --field "$1" "$2"; }
for deb in "$runtime" "$dev"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: version $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$deb: architecture"
  case $(field "$deb" Maintainer) in
    *?' <'?*@?*'>') ;;
    *) fail "$deb: maintainer field '$(field "$deb" Maintainer)'" ;;
  esac
done
[ "$(field "$runtime" Package)" = "$project" ] || fail "runtime package name $(field "$runtime" Package)"
[ "$(field "$dev" Package)" = "$project-dev" ] || fail "-dev package name $(field "$dev" Package)"
case ", $(field "$dev" Depends), " in
  *", $project (= $version), "*) ;;
  *) fail "$project-dev does not depend on $project (= $version): $(field "$dev" Depends)" ;;
esac

# What goes where: the programs and the shared libraries (not their link for the linker) in the
# runtime package; headers, static libraries, the link and the build files in the -dev package.
paths() { dpkg-deb --contents "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
paths "$runtime" > "$work/runtime.paths"
paths "$dev" > "$work/dev.paths"
libdir=$(sed -n 's|^\(usr/lib/.*\)/libordval\.so\..*|\1|p' "$work/runtime.paths" | head -n 1)
[ -n "$libdir" ] || { echo "FAIL: no shared library in the runtime package"; exit 1; }
case $libdir in
  usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)") ;;
  *) fail "the libraries are in $libdir, not in the multiarch directory" ;;
esac
expect_in() {  # expect_in LIST-FILE PACKAGE PATH...
  list=$1 package=$2
  shift 2
  for path in "$@"; do
    grep -qx "$path" "$list" || fail "$package lacks $path"
  done
}
expect_not_in() {  # expect_not_in LIST-FILE PACKAGE PATTERN...
  list=$1 package=$2
  shift 2
  for pattern in "$@"; do
    ! grep -q "$pattern" "$list" || fail "$package holds $(grep "$pattern" "$list" | head -n 1)"
  done
}
for name in ordval seqval; do
  expect_in "$work/runtime.paths" "$project" usr/bin/$name usr/share/man/man1/$name.1.gz \
    "$libdir/lib$name.so.$major" "$libdir/lib$name.so.$version"
  expect_in "$work/dev.paths" "$project-dev" "usr/include/$name/$name.h" \
    "usr/include/$name/${name}_c.h" "usr/include/$name/version.h" "$libdir/lib$name.a" \
    "$libdir/lib$name.so" "$libdir/pkgconfig/$name.pc" "$libdir/pkgconfig/$name-static.pc"
done
expect_in "$work/dev.paths" "$project-dev" "$libdir/cmake/$project/$project-config.cmake"
for package in "$project" "$project-dev"; do
  list=$work/runtime.paths
  [ "$package" = "$project" ] || list=$work/dev.paths
  expect_in "$list" "$package" "usr/share/doc/$package/copyright" \
    "usr/share/doc/$package/changelog.gz"
done
expect_not_in "$work/runtime.paths" "$project" '^usr/include/' '\.a$' '\.so$' '/cmake/' '\.pc$'
expect_not_in "$work/dev.paths" "$project-dev" '^usr/bin/' '\.so\.[0-9]' '/man/'
expect_not_in "$work/runtime.paths" "$project" '^usr/local/' '^usr/lib/[^/]*\.so'

# The loader's cache is refreshed by a trigger; the shlibs file lets packages built against the
# libraries depend on this one.
dpkg-deb --info "$runtime" triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "$project activates no ldconfig trigger"
for name in ordval seqval; do
  dpkg-deb --info "$runtime" shlibs | grep -qx "lib$name $major $project (= $version)" ||
    fail "the shlibs file lacks lib$name"
done

dpkg -x "$runtime" "$work/root"
dpkg -x "$dev" "$work/root"
root=$work/root/usr
lib=$work/root/$libdir

# Everything shipped is stripped of its symbol table and debugging information.
for file in "$root/bin/ordval" "$root/bin/seqval" "$lib"/lib*.so.*.*; do
  sections=$(readelf --section-headers --wide "$file")
  case $sections in
    *" .symtab "* | *" .debug_"*) fail "$file is not stripped" ;;
  esac
done

# The shared libraries: named by their SONAME, exporting only their public interface, and
# every library they need found by the loader.
for name in ordval seqval; do
  so=$lib/lib$name.so.$major
  soname=$(readelf --dynamic "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
  [ "$soname" = "lib$name.so.$major" ] || fail "lib$name: SONAME $soname"
  ! ldd "$so" | grep -q 'not found' || fail "lib$name: $(ldd "$so" | grep 'not found')"
  sh "$here/exports.sh" "$so" "$root/include/$name" "$name" || failed=$((failed + 1))
done

# The dependencies are dpkg-shlibdeps's: the packages of the shared libraries that the programs
# and the libraries load.
needed=$(for file in "$root/bin/ordval" "$root/bin/seqval" "$lib"/lib*.so.*.*; do
  readelf --dynamic "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
done | sort -u)
depends=$(field "$runtime" Depends)
echo "shared libraries loaded: ${needed:-none}; Depends: ${depends:-none}"
for library in $needed; do
  case $library in
    libc.so.* | libm.so.*) package=libc6 ;;
    libstdc++.so.*) package=libstdc++6 ;;
    libgcc_s.so.*) package=libgcc-s1 ;;
    *) package="" ;;
  esac
  if [ -z "$package" ]; then
    [ -n "$depends" ] || fail "$library is loaded but Depends is empty"
    continue
  fi
  case " $depends" in
    *" $package "* | *" $package,"* | *" $package") ;;
    *) fail "$library is loaded but Depends lacks $package: $depends" ;;
  esac
done

check_programs "$root/bin" "$root/share/man" "$source_dir"
sh "$here/licence.sh" "$source_dir" "$project" "$version" \
  "$root/share/doc/$project" "$root/share/doc/$project-dev"
sh "$here/consumer.sh" cmake "$root" bin "${libdir#usr/}" "$source_dir" "$work/consumer"
# The Python module through the packaged shared libraries, against the packaged programs. A
# sanitizer build's libraries need the sanitizer runtime in the process, which Python lacks.
if [ "$(cache ORDSEQVAL_SANITIZE)" != ON ]; then
  PYTHONDONTWRITEBYTECODE=1 ORDVAL_PROGRAM=$root/bin/ordval SEQVAL_PROGRAM=$root/bin/seqval \
    EXAMPLES_DIR=$source_dir/examples ORDSEQVAL_LIBRARY_PATH=$lib EXPECTED_VERSION=$version \
    python3 "$source_dir/examples/python/test_ordseqval.py" 2> "$work/python.log" ||
    { cat "$work/python.log"; fail "the Python module on the packaged libraries"; }
fi

[ "$failed" -eq 0 ]

#!/bin/sh
# Builds the Debian packages of the build tree with cpack: the runtime package (the programs and
# the shared libraries) and the -dev package (headers, static libraries, CMake and pkg-config
# files). Checks their control fields and contents, unpacks both with dpkg -x into a scratch
# root, and uses what they hold there: the programs on the examples, the shared libraries as
# the loader sees them, and programs of other projects built against the libraries. When the
# build has the Python package, a third Debian package holds it: unpacked alone into a root of
# its own, the package's tests run against it there with nothing else on the module path.
# Usage: package.sh BUILD_DIR SOURCE_DIR WORK
# Environment: CPACK, and what consumer.sh needs; PYTHON_PACKAGE (the Python package's name)
# and PYTHON (the interpreter it is built for) when the build has it.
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
python_deb=""
debs="$runtime $dev"
[ -z "${PYTHON_PACKAGE:-}" ] || {
  python_deb=$work/out/${PYTHON_PACKAGE}_${version}_$arch.deb
  debs="$debs $python_deb"
}
found=$(cd "$work/out" && LC_ALL=C ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')
expected=$(for deb in $debs; do basename "$deb"; done | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "$expected" ] || { echo "FAIL: expected $expected, found: $found"; exit 1; }

for deb in $debs; do
  echo "== $(basename "$deb")"
  dpkg-deb --info "$deb"
  echo "== contents"
  dpkg-deb --contents "$deb"
done

field() { dpkg-deb --field "$1" "$2"; }
for deb in $debs; do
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
    python3 "$source_dir/examples/c_api/test_ordseqval_c.py" 2> "$work/python.log" ||
    { cat "$work/python.log"; fail "the ctypes module on the packaged libraries"; }
fi

if [ -n "$python_deb" ]; then
  echo "== the Python package"
  [ "$(field "$python_deb" Package)" = "$PYTHON_PACKAGE" ] ||
    fail "Python package name $(field "$python_deb" Package)"
  [ "$(field "$python_deb" Section)" = python ] || fail "$PYTHON_PACKAGE: section"
  # It depends on the interpreter's minor version that its module was built for, and on the
  # libraries that the module loads; on no other package of this project.
  python_version=$("$PYTHON" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  depends=$(field "$python_deb" Depends)
  for package in "python3 (>= $python_version~)" "python3 (<< " libc6 libstdc++6; do
    case ", $depends" in
      *", $package"*) ;;
      *) fail "$PYTHON_PACKAGE: Depends lacks $package: $depends" ;;
    esac
  done
  case $depends in *"$project"*) fail "$PYTHON_PACKAGE depends on $depends" ;; esac
  paths "$python_deb" > "$work/python.paths"
  site=usr/lib/python3/dist-packages/ordseqval
  suffix=$("$PYTHON" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
  expect_in "$work/python.paths" "$PYTHON_PACKAGE" "$site/__init__.py" "$site/_types.py" \
    "$site/py.typed" "$site/_core.pyi" "$site/_core$suffix" \
    "usr/share/doc/$PYTHON_PACKAGE/copyright" "usr/share/doc/$PYTHON_PACKAGE/changelog.gz"
  expect_not_in "$work/python.paths" "$PYTHON_PACKAGE" '^usr/bin/' '^usr/include/' '\.so\.[0-9]' \
    '^usr/local/' '__pycache__'
  python_root=$work/python-root
  dpkg -x "$python_deb" "$python_root"
  module=$python_root/$site/_core$suffix
  case $(readelf --section-headers --wide "$module") in
    *" .symtab "* | *" .debug_"*) fail "$module is not stripped" ;;
  esac
  exported=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }')
  [ "$exported" = PyInit__core ] || fail "the module exports more than its entry point: $exported"
  ! ldd "$module" | grep -q 'not found' || fail "the module: $(ldd "$module" | grep 'not found')"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=$python_root/usr/lib/python3/dist-packages \
    ORDSEQVAL_SOURCE_DIR=$source_dir EXPECTED_VERSION=$version \
    ORDSEQVAL_EXPECTED_DIR=$python_root/usr/lib/python3/dist-packages \
    "$PYTHON" -m pytest -q -p no:cacheprovider --rootdir "$source_dir/python/tests" \
    "$source_dir/python/tests" > "$work/pytest.log" 2>&1 ||
    { cat "$work/pytest.log"; fail "the Python package's tests on the unpacked package"; }
  tail -n 1 "$work/pytest.log"
fi

[ "$failed" -eq 0 ]

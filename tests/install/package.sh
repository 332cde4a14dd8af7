#!/bin/sh
# Builds the Debian package of the build tree with cpack, checks its control fields and contents,
# unpacks it with dpkg -x into a scratch root, and runs what it holds: the programs on the
# examples, and programs of other projects built against its libraries.
# Usage: package.sh BUILD_DIR SOURCE_DIR WORK
# Environment: CPACK, and what consumer.sh needs.
set -eu
build_dir=$1
source_dir=$2
work=$3
here=$(dirname "$0")

rm -rf "$work"
mkdir -p "$work"
"$CPACK" --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
set -- "$work/out"/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "FAIL: expected one .deb in $work/out, found: $*"
  exit 1
fi
deb=$1
echo "== $(basename "$deb")"
dpkg-deb --info "$deb" control
echo "== contents"
dpkg-deb --contents "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
[ "$(field Package)" = validators ] || { echo "FAIL: package name $(field Package)"; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "FAIL: version $(field Version), not $version"; exit 1; }
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || { echo "FAIL: architecture"; exit 1; }
case $(field Maintainer) in
  *?' <'?*@?*'>') ;;
  *) echo "FAIL: maintainer field '$(field Maintainer)'"; exit 1 ;;
esac

dpkg -x "$deb" "$work/root"
root=$work/root/usr

# The dependencies are dpkg-shlibdeps's: the packages of the shared libraries that the programs
# load, and none for programs linked statically.
needed=$(for program in ordval seqval; do
  readelf --dynamic "$root/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
done | sort -u)
depends=$(field Depends)
echo "shared libraries loaded: ${needed:-none}; Depends: ${depends:-none}"
if [ -z "$needed" ]; then
  [ -z "$depends" ] || { echo "FAIL: static programs, yet Depends: $depends"; exit 1; }
else
  for library in $needed; do
    case $library in
      libc.so.* | libm.so.*) package=libc6 ;;
      libstdc++.so.*) package=libstdc++6 ;;
      libgcc_s.so.*) package=libgcc-s1 ;;
      *) package="" ;;
    esac
    if [ -z "$package" ]; then
      [ -n "$depends" ] || { echo "FAIL: $library is loaded but Depends is empty"; exit 1; }
      continue
    fi
    case " $depends" in
      *" $package "* | *" $package,"* | *" $package") ;;
      *) echo "FAIL: $library is loaded but Depends lacks $package: $depends"; exit 1 ;;
    esac
  done
fi

for program in ordval seqval; do
  gzip -dc "$root/share/man/man1/$program.1.gz" | cmp -s - "$source_dir/docs/$program.1" ||
    { echo "FAIL: the packaged manual page of $program is not docs/$program.1"; exit 1; }
  sh "$here/examples.sh" "$root/bin/$program" "$source_dir/examples/$program"
done
libdir=$(cd "$root" && dirname "$(find . -name libordval.a | sed 's|^\./||')")
sh "$here/consumer.sh" cmake "$root" bin "$libdir" "$source_dir" "$work/consumer"

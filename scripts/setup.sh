#!/bin/sh
# Installs, through the system package manager, whatever this machine lacks to build, test and
# benchmark the validators. Installs nothing when everything is already there.
set -eu

# command-or-file:package pairs; the first field is checked, the second installed when missing.
need="
bison:bison
re2c:re2c
hyperfine:hyperfine
cmake:cmake
ninja:ninja-build
g++:g++
clang++:clang
/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev
/usr/include/gtest/gtest.h:libgtest-dev
/usr/include/benchmark/benchmark.h:libbenchmark-dev
/usr/bin/time:time
mandoc:mandoc
pkg-config:pkgconf
dpkg-shlibdeps:dpkg-dev
lintian:lintian
python3:python3
"

missing=""
for pair in $need; do
  probe=${pair%%:*}
  package=${pair#*:}
  case $probe in
    /*) [ -e "$probe" ] && continue ;;
    *) command -v "$probe" >/dev/null 2>&1 && continue ;;
  esac
  missing="$missing $package"
done

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

#!/bin/sh
# Installs, through the system package manager, whatever this machine lacks to build, test and
# benchmark the validators. Installs nothing when everything is already there.
set -eu

# command-or-file:package pairs; the first field is checked, the second installed when missing.
# Python is Debian's own, /usr/bin/python3, with its packages: the Python package is built for it
# (pybind11, setuptools, wheel, build) and tested with it (venv, pytest, mypy, and jsonschema for
# the JSON answers, which the fuzz targets read with nlohmann's parser). vim reads the
# diagnostics into its quickfix list. valgrind counts the instructions of the cost check where
# the processor's counter is not offered.
need="
bison:bison
hyperfine:hyperfine
cmake:cmake
ninja:ninja-build
g++:g++
clang++:clang
clang-format:clang-format
/usr/include/gtest/gtest.h:libgtest-dev
/usr/include/benchmark/benchmark.h:libbenchmark-dev
/usr/bin/time:time
mandoc:mandoc
pkg-config:pkgconf
dpkg-shlibdeps:dpkg-dev
lintian:lintian
/usr/bin/python3:python3
/usr/bin/python3-config:python3-dev
/usr/include/pybind11/pybind11.h:pybind11-dev
/usr/share/doc/python3-venv:python3-venv
/usr/lib/python3/dist-packages/setuptools/__init__.py:python3-setuptools
/usr/lib/python3/dist-packages/wheel/__init__.py:python3-wheel
/usr/lib/python3/dist-packages/build/__init__.py:python3-build
/usr/lib/python3/dist-packages/pytest/__init__.py:python3-pytest
/usr/lib/python3/dist-packages/mypy/__init__.py:python3-mypy
/usr/lib/python3/dist-packages/jsonschema/__init__.py:python3-jsonschema
/usr/include/nlohmann/json.hpp:nlohmann-json3-dev
/usr/bin/vim.basic:vim
valgrind:valgrind
"

updated=""
install() {
  echo "setup: installing $*"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  [ -n "$updated" ] || $sudo apt-get update -qq
  updated=yes
  $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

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
# shellcheck disable=SC2086
[ -z "$missing" ] || install $missing

# libFuzzer's runtime lies where clang looks for its own runtimes, named with the architecture
# or, in the per-target layout of newer releases, without it; it comes in the package of clang's
# major version.
runtime_dir=$(clang --print-runtime-dir)
if [ ! -e "$runtime_dir/libclang_rt.fuzzer-$(uname -m).a" ] &&
   [ ! -e "$runtime_dir/libclang_rt.fuzzer.a" ]; then
  install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi

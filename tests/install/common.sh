# Sourced by the install and package tests, never run on its own: counting failures, the build
# tree's cache, and the checks that an installed tree and an unpacked package share. The caller
# sets here (the directory of these scripts) and build_dir (the build tree) where it uses them.
# shellcheck shell=sh disable=SC2034,SC2154

# fail MESSAGE: reports a failed check and counts it; a script ends on [ "$failed" -eq 0 ].
failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

# cache NAME: the value of NAME in the CMake cache of the build tree BUILD_DIR ($build_dir).
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }

# project_facts: the build tree's project name, version and major version into project,
# version and major.
project_facts() {
  project=$(cache CMAKE_PROJECT_NAME)
  version=$(cache CMAKE_PROJECT_VERSION)
  major=${version%%.*}
}

# check_programs BIN_DIR MAN_DIR SOURCE_DIR: each installed program gives the examples'
# answers and says its name and version, and its manual page is its template of docs/ filled in
# for this version.
# Needs project and version.
check_programs() {
  for program in ordval seqval; do
    [ -x "$1/$program" ] || fail "$program is not executable"
    sh "$here/man_page.sh" "$2/man1/$program.1.gz" "$3/docs/$program.1.in" "$project" "$version"
    sh "$here/examples.sh" "$1/$program" "$3/examples/$program"
    [ "$("$1/$program" --version)" = "$program $version" ] ||
      fail "$program --version says $("$1/$program" --version), not $program $version"
  done
}

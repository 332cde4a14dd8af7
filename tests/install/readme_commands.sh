#!/bin/sh
# Runs every command of the README's ```sh blocks, in order, as one shell session from the top of
# the source tree, so that none of them can rot. Left out are the suite itself,
# `sh scripts/check.sh`, which runs this script, and its first step alone,
# `sh scripts/check.sh --quick`, which the suite has just run. HOME is a scratch directory under
# build/, so that what the README installs into "$HOME/.local" stays in the build tree.
set -eu
cd "$(dirname "$0")/../.."
work=build/readme
rm -rf "$work"
mkdir -p "$work/home"

awk '
  /^```sh$/ { on = 1; next }
  on && /^```$/ { on = 0; next }
  on && $1 == "sh" && $2 == "scripts/check.sh" { if ($3 != "--quick") skipped++; next }
  on { print }
  END { if (skipped != 1) { print "expected the suite command once, found " skipped + 0 > "/dev/stderr"; exit 1 } }
' README.md > "$work/commands.sh"
if [ ! -s "$work/commands.sh" ]; then
  echo "FAIL: no commands in README.md" >&2
  exit 1
fi

HOME=$PWD/$work/home sh -eux "$work/commands.sh"
echo "README commands: all ran"

#!/bin/sh
# An editor reads the --explain diagnostics: vim, with its default 'errorformat', puts every one
# of them in its quickfix list at the right file, line and column, for files named as a user
# names them (in the folder, in a subfolder, by an absolute path).
# usage: quickfix.sh ordval|seqval PROGRAM
set -eu
which=$1
program=$2
vim=$(command -v vim.basic || command -v vim || true)
if [ -z "$vim" ]; then
  echo "vim is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub
if [ "$which" = ordval ]; then
  printf '[a > b]\n[b > a]\n[a > ]\n[]\n' > one.prec
  printf '\n[c # d]\n[= > c]\n[]\n' > sub/two.prec
  printf '[e f > g]\n[g > e]\n' > "$work/three.prec"
  files="one.prec sub/two.prec $work/three.prec"
  options=--explain
else
  printf 'p(a + b * c)\n' > one.cl
  printf 'p\n\nq(#)\nr(\n' > sub/two.cl
  printf 'p => q => r\n' > "$work/three.cl"
  files="one.cl sub/two.cl $work/three.cl"
  options="--explain --each"
fi
# shellcheck disable=SC2086
"$program" $options $files >/dev/null 2>errors.txt || true

# What each diagnostic says: FILE:LINE:COLUMN, then that the entry is valid.
grep -E '^[^:]+:[0-9]+:[0-9]+: (error|note): ' errors.txt | sed -E 's/^([^:]+:[0-9]+:[0-9]+):.*/\1:1/' > expected.txt
"$vim" -u NONE -N -i NONE -es -c 'set errorformat&' -c 'cgetfile errors.txt' \
  -c 'call writefile(map(filter(getqflist(), "v:val.valid"), "bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col . \":\" . v:val.valid"), "quickfix.txt")' \
  -c 'qa!' </dev/null
count=$(wc -l < expected.txt)
if [ "$count" -lt 4 ]; then
  echo "too few diagnostics to check ($count):" >&2
  cat errors.txt >&2
  exit 1
fi
if ! diff expected.txt quickfix.txt >&2; then
  echo "vim's quickfix list differs from the diagnostics above (< diagnostics, > quickfix)" >&2
  cat errors.txt >&2
  exit 1
fi
echo "vim's quickfix list holds all $count diagnostics at their file, line and column"

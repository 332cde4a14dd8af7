#!/bin/sh
# Runs the shell transcripts of a document and compares what each command prints, standard error
# included, with the lines shown after it, byte for byte.
# Usage: transcripts.sh readme|man FILE SOURCE_DIR BIN_DIR...
#   readme: the ```console blocks of a Markdown file;
#   man:    the .EX/.EE displays of a manual page, with the roff escapes used there (\e \- \(aq
#           \(dq \(ga \(ti \(ha \&) turned back into characters.
# In a transcript, a line "$ COMMAND" is run by sh in SOURCE_DIR with the BIN_DIRs first in PATH;
# the lines up to the next "$ " line or the end of the block are what it must print.
set -eu
mode=$1
file=$2
source_dir=$3
shift 3
path=""
for dir in "$@"; do path="$path$dir:"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $mode in
  readme)
    cp "$file" "$work/text"
    start='^```console$'
    end='^```$'
    ;;
  man)
    # \e first becomes a byte that roff text never holds, so that the other escapes cannot be
    # made out of it; a backslash left afterwards is an escape this script does not know.
    mark=$(printf '\001')
    sed -e "s/\\\\e/$mark/g" -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' \
        -e 's/\\(ga/`/g' -e 's/\\(ti/~/g' -e 's/\\(ha/^/g' -e 's/\\&//g' "$file" > "$work/raw"
    if awk '/^\.EX$/ { on = 1; next } /^\.EE$/ { on = 0 } on && /\\/ { bad = 1; print }
            END { exit !bad }' "$work/raw"; then
      echo "FAIL: unknown roff escape in a display of $file"
      exit 1
    fi
    sed "s/$mark/\\\\/g" "$work/raw" > "$work/text"
    start='^\.EX$'
    end='^\.EE$'
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

# Splits the transcripts into N.cmd and N.expected files; prints the number of commands.
count=$(awk -v dir="$work" -v start="$start" -v end="$end" '
  $0 ~ start { on = 1; next }
  on && $0 ~ end { on = 0; next }
  !on { next }
  /^\$ / {
    n++
    printf "%s\n", substr($0, 3) > (dir "/" n ".cmd")
    printf "" > (dir "/" n ".expected")
    next
  }
  n == 0 { print "FAIL: output before any command: " $0 > "/dev/stderr"; exit 1 }
  { print > (dir "/" n ".expected") }
  END { print n + 0 }' "$work/text")

if [ "$count" -eq 0 ]; then
  echo "FAIL: no transcript in $file"
  exit 1
fi

failed=0
n=1
while [ "$n" -le "$count" ]; do
  command=$(cat "$work/$n.cmd")
  (cd "$source_dir" && PATH="$path$PATH" LC_ALL=C sh -c "$command") > "$work/$n.actual" 2>&1 || true
  if cmp -s "$work/$n.actual" "$work/$n.expected"; then
    printf 'ok   $ %s\n' "$command"
  else
    printf 'FAIL $ %s\n' "$command"
    diff "$work/$n.expected" "$work/$n.actual" | sed 's/^/     /' || true
    failed=$((failed + 1))
  fi
  n=$((n + 1))
done
echo "$count commands run from $file, $failed failed"
[ "$failed" -eq 0 ]

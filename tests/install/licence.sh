#!/bin/sh
# Checks the documentation directories of the packages: each holds a copyright file in Debian's
# machine-readable format whose licence text is LICENSE's, and the Debian changelog whose latest
# entry is this package at this version.
# Usage: licence.sh SOURCE_DIR PROJECT VERSION DOC_DIR...
set -eu
source_dir=$1
project=$2
version=$3
shift 3

# LICENSE without its title and copyright line, as the copyright file's licence paragraph
# holds it: every line indented by one space, an empty line written " .".
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '1{/^$/d}' |
  sed -e 's/^$/./' -e 's/^/ /' > "$work/expected"

for dir in "$@"; do
  copyright=$dir/copyright
  [ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    { echo "FAIL: $copyright does not name the machine-readable format"; exit 1; }
  grep -qx "Upstream-Name: $project" "$copyright" ||
    { echo "FAIL: $copyright lacks Upstream-Name: $project"; exit 1; }
  grep -qx "Copyright: $holder" "$copyright" ||
    { echo "FAIL: $copyright lacks Copyright: $holder"; exit 1; }
  # The text of the stand-alone licence paragraph, after the second "License: Expat".
  awk 'seen { print } /^License: Expat$/ { if (++n == 2) seen = 1 }' "$copyright" > "$work/text"
  if ! cmp -s "$work/text" "$work/expected"; then
    echo "FAIL: the licence text of $copyright is not LICENSE's"
    diff "$work/expected" "$work/text" || true
    exit 1
  fi

  gzip -dc "$dir/changelog.gz" > "$work/changelog"
  got="$(dpkg-parsechangelog -l "$work/changelog" -S Source) $(dpkg-parsechangelog -l "$work/changelog" -S Version)"
  [ "$got" = "$project $version" ] ||
    { echo "FAIL: the latest entry of $dir/changelog.gz is $got, not $project $version"; exit 1; }
done

#!/bin/sh
# Checks an installed, compressed manual page: it is its template of docs/ (NAME.1.in) with the
# project's name and version put in its header line, and nothing else changed.
# Usage: man_page.sh INSTALLED_GZ SOURCE_PAGE PROJECT VERSION
set -eu
installed=$1
source_page=$2
project=$3
version=$4

text=$(gzip -dc "$installed")
expected=$(sed -e "s/@PROJECT_NAME@/$project/g" -e "s/@PROJECT_VERSION@/$version/g" "$source_page")
[ "$text" = "$expected" ] ||
  { echo "FAIL: $installed is not $source_page with the project's name and version"; exit 1; }
# The header's fourth field, where man(1) shows the source of the page.
header=$(printf '%s\n' "$text" | sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "\([^"]*\)".*/\1/p')
[ "$header" = "$project $version" ] ||
  { echo "FAIL: $installed says '$header' in its header, not '$project $version'"; exit 1; }

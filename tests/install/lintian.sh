#!/bin/sh
# Runs lintian on the Debian packages in DIR: no errors; the warnings are printed. Exits with 77
# (skipped) when lintian is not installed.
# Usage: lintian.sh DIR
set -eu
dir=$1
command -v lintian > /dev/null 2>&1 || { echo "lintian is not installed"; exit 77; }
status=0
# --no-tag-display-limit: every instance of a tag is shown; lintian's status is 1 on errors.
lintian --no-tag-display-limit --display-info "$dir"/*.deb > "$dir/lintian.log" 2>&1 || status=$?
cat "$dir/lintian.log"
if grep -q '^E: ' "$dir/lintian.log" || [ "$status" -ne 0 ]; then
  echo "FAIL: lintian reports errors (status $status)"
  exit 1
fi
echo "lintian: $(grep -c '^W: ' "$dir/lintian.log" || true) warnings, no errors"

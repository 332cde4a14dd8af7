#!/bin/sh
# Checks with readelf that each program given is a hardened executable: position-independent,
# full RELRO (a GNU_RELRO segment and immediate binding), a non-executable stack, built with the
# stack protector (it calls __stack_chk_fail) and, when the build's compile commands are given,
# that every unit of the named targets was compiled with _FORTIFY_SOURCE=2, optimisation and the
# stack protector.
#
#   hardening.sh [--compile-commands FILE TARGET...  --] PROGRAM...
#
# Prints one line per program and property; exits 1 when any property is missing.
set -eu

commands=""
targets=""
if [ "${1:-}" = "--compile-commands" ]; then
  commands=$2
  shift 2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    targets="$targets $1"
    shift
  done
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--compile-commands FILE TARGET... --] PROGRAM..." >&2; exit 2; }

status=0
report() {  # program property ok|missing detail
  printf '%-10s %-16s %s%s\n' "$(basename "$1")" "$2" "$3" "${4:+ ($4)}"
  [ "$3" = ok ] || status=1
}

for program in "$@"; do
  header=$(readelf -hW "$program")
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  symbols=$(readelf -sW "$program")

  if printf '%s\n' "$header" | grep -Eq '^ *Type: +DYN' &&
     printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).*PIE'; then
    report "$program" pie ok
  else
    report "$program" pie missing "$(printf '%s\n' "$header" | grep -E '^ *Type:' | sed 's/^ *//')"
  fi

  if printf '%s\n' "$segments" | grep -q 'GNU_RELRO'; then
    report "$program" relro ok
  else
    report "$program" relro missing "no GNU_RELRO segment"
  fi

  if printf '%s\n' "$dynamic" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW'; then
    report "$program" bind-now ok
  else
    report "$program" bind-now missing "lazy binding: RELRO is only partial"
  fi

  if printf '%s\n' "$segments" | grep -E 'GNU_STACK' | grep -Eq ' RW +0x'; then
    report "$program" nx-stack ok
  else
    report "$program" nx-stack missing "$(printf '%s\n' "$segments" | grep -E 'GNU_STACK' | tr -s ' ')"
  fi

  if printf '%s\n' "$symbols" | grep -q '__stack_chk_fail'; then
    report "$program" stack-protector ok
  else
    report "$program" stack-protector missing "no reference to __stack_chk_fail"
  fi

  # Calls glibc could check at run time show up as __*_chk symbols; a program may have none.
  fortified=$(printf '%s\n' "$symbols" | grep -Eo '__[a-z_]+_chk\b' | grep -v __stack_chk | sort -u | tr '\n' ' ')
  printf '%-10s %-16s %s\n' "$(basename "$program")" fortified-calls "${fortified:-none}"
done

if [ -n "$commands" ]; then
  for target in $targets; do
    units=$(grep -E '"command"' "$commands" | grep -F "/CMakeFiles/$target.dir/" || true)
    if [ -z "$units" ]; then
      report "$target" compile-flags missing "no compile commands"
    elif printf '%s\n' "$units" | grep -v -- '-D_FORTIFY_SOURCE=2' | grep -q .; then
      report "$target" compile-flags missing "a unit without -D_FORTIFY_SOURCE=2"
    elif printf '%s\n' "$units" | grep -Ev -- ' -O[123s] ' | grep -q .; then
      report "$target" compile-flags missing "a unit without optimisation"
    elif printf '%s\n' "$units" | grep -v -- '-fstack-protector-strong' | grep -q .; then
      report "$target" compile-flags missing "a unit without -fstack-protector-strong"
    else
      report "$target" compile-flags ok "$(printf '%s\n' "$units" | wc -l | tr -d ' ') units"
    fi
  done
fi

exit $status

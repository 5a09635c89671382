#!/usr/bin/env bash
# Checks that a program carries the hardening of a Debian package:
# hardening-check's PIE, stack protector, fortified functions, RELRO and
# immediate binding, and, where the program has its debug information (the
# build folder's, not the stripped one a package installs), that each of our
# own compilation units was compiled with the stack protector, stack clash
# and control-flow protection.
#
# Control-flow protection is checked that way, not by hardening-check, which
# looks for the IBT and SHSTK property in the program's notes: the linker
# keeps it only when every object linked in has it, and the start files of
# Debian 12's C library (Scrt1.o, crti.o, crtn.o) have not, so no program
# linked there has it (/usr/bin/ls neither). Stack clash protection shows in
# the code only where a frame is large or variable, so hardening-check may
# call it unknown; the compiler's record says whether it was asked for.
# Usage: check_hardening.sh PROGRAM
set -euo pipefail
program=$1
# hardening-check reads the English of readelf and objdump.
export LC_ALL=C

hardening-check --nocfprotection "$program" || {
  echo "check_hardening.sh: hardening-check fails on $program" >&2
  exit 1
}

# Our units are the C++20 ones; the compiler records its switches in each.
producers=$(readelf --debug-dump=info "$program" 2>/dev/null | grep -a 'DW_AT_producer' |
  grep -a -- '-std=c++20' || true)
if [ -z "$producers" ]; then
  echo "check_hardening.sh: no debug information in $program; the compiler's switches not checked"
  exit 0
fi
units=$(wc -l <<<"$producers")
for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection=full; do
  missing=$(grep -a -c -v -- " $flag" <<<"$producers" || true)
  if [ "$missing" -ne 0 ]; then
    echo "check_hardening.sh: $missing of $units compilation units built without $flag" >&2
    exit 1
  fi
done
echo "check_hardening.sh: $units compilation units built with the stack protector, stack clash and control-flow protection"

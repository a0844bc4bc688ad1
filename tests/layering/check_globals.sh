#!/usr/bin/env bash
# The run owns its state: the program's libraries define no writable
# variable with external linkage in the program's namespace. Prints each one
# found in the given static libraries; fails if there is any.
set -u
[ $# -gt 0 ] || { echo "usage: check_globals.sh <library.a>..." >&2; exit 2; }
found=$(for lib in "$@"; do
  # Global ('g') and unique ('u') objects in a writable section; vtables and
  # type information sit in .data.rel.ro, which is read-only once loaded.
  objdump -t -C "$lib" | awk '$2 ~ /^[gu]$/ && $4 ~ /^\.(data|bss|tdata|tbss)/ && $4 !~ /^\.data\.rel\.ro/' |
    grep -F ' zephanor::' | sed "s|^|$(basename "$lib"): |"
done)
if [ -n "$found" ]; then
  echo "writable variables with external linkage:"
  echo "$found"
  exit 1
fi
echo "no writable variable with external linkage in $# libraries"

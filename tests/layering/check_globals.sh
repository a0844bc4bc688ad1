#!/usr/bin/env bash
# The run owns its state: the program's libraries define no writable
# variable with external linkage in the program's namespace, and no function
# keeps a static variable that can change (a hidden global, such as a screen
# every caller reaches). Prints each one found in the given static libraries;
# fails if there is any.
set -u
[ $# -gt 0 ] || { echo "usage: check_globals.sh <library.a>..." >&2; exit 2; }
# Objects in a writable section; vtables, type information and constants
# made before the program runs sit in .data.rel.ro or .rodata.
writable() {
  objdump -t -C "$1" | awk '$4 ~ /^\.(data|bss|tdata|tbss)/ && $4 !~ /^\.data\.rel\.ro/'
}
external=$(for lib in "$@"; do
  # Global ('g') and unique ('u') objects.
  writable "$lib" | awk '$2 ~ /^[gu]$/' | grep -F ' zephanor::' | sed "s|^|$(basename "$lib"): |"
done)
# A function's own static is named after the function: "F(args)::name". The
# guard variable that comes with one initialised at its first call is left
# out; the static itself is named.
local_statics=$(for lib in "$@"; do
  writable "$lib" | grep -F ' zephanor::' | grep -v ' guard variable for ' |
    sed 's/(anonymous namespace)//g' | grep -E '\)( const)?::' | sed "s|^|$(basename "$lib"): |"
done)
status=0
if [ -n "$external" ]; then
  echo "writable variables with external linkage:"
  echo "$external"
  status=1
fi
if [ -n "$local_statics" ]; then
  echo "static variables of functions in a writable section:"
  echo "$local_statics"
  status=1
fi
[ "$status" = 0 ] && echo "no writable variable with external linkage and no changeable function static in $# libraries"
exit "$status"

#!/usr/bin/env bash
# Keeps the libraries a stack: every #include in src/ must name a library at
# or below the includer's own, and only src/platform/ may include operating
# system headers. Prints each include that breaks a rule; fails if any does.
set -u
src=${1:?usage: check_layers.sh <src dir>}
layers=(core screen platform dosfs store console config message driver)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

# C++ and C standard library headers a library outside platform/ may use.
is_standard() {
  case "$1" in
    *.h) case "$1" in
           assert.h|ctype.h|errno.h|float.h|limits.h|math.h|stddef.h|stdint.h|stdio.h|stdlib.h|string.h|time.h) return 0 ;;
           gtest/*|gmock/*|benchmark/*) return 0 ;;
           *) return 1 ;;
         esac ;;
    */*) return 1 ;;
    *) return 0 ;;
  esac
}

bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  lib=${rel%%/*}
  own=$(rank "$lib")
  if [ "$own" -lt 0 ]; then
    echo "$rel: not in a known library (${layers[*]})"
    bad=1
    continue
  fi
  test_file=0
  case "$rel" in *_test.cc|*/test_*.h) test_file=1 ;; esac
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/[^\"]+\" ]]; then
      target=${BASH_REMATCH[1]}
      other=$(rank "$target")
      if [ "$other" -lt 0 ] || [ "$other" -gt "$own" ]; then
        echo "$rel: includes ${line#*#include } from $target, above $lib"
        bad=1
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [ "$lib" != platform ] && [ "$test_file" = 0 ] && ! is_standard "$header"; then
        echo "$rel: includes the system header <$header>; only platform/ talks to the system"
        bad=1
      fi
    fi
  done <"$file"
done < <(find "$src" -name '*.h' -o -name '*.cc' | sort)

if [ "$bad" = 0 ]; then
  echo "layers: every include runs down the stack ${layers[*]}"
fi
exit "$bad"

#!/usr/bin/env bash
# Keeps the libraries a stack: every #include in src/ must name a library at
# or below the includer's own, and only src/platform/ may include operating
# system headers or the headers of its halves (platform/posix/,
# platform/win32/). Only the halves ask which system they are built for: no
# #if on the operating system anywhere else. Prints each line that breaks a
# rule; fails if any does.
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

# The macros that tell one system from another (and the build's choice of
# the POSIX fallbacks).
system_macro='(_WIN32|_WIN64|WIN32|__MINGW32__|__MINGW64__|__CYGWIN__|__linux__|__linux|__gnu_linux__|__APPLE__|__MACH__|__unix__|__unix|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|__ANDROID__|__GLIBC__|_POSIX_[A-Z_]+|ZEPHANOR_POSIX_FALLBACKS)'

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
  half=0
  case "$rel" in platform/posix/*|platform/win32/*) half=1 ;; esac
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/[^\"]+\" ]]; then
      target=${BASH_REMATCH[1]}
      other=$(rank "$target")
      if [ "$other" -lt 0 ] || [ "$other" -gt "$own" ]; then
        echo "$rel: includes ${line#*#include } from $target, above $lib"
        bad=1
      elif [[ $line =~ \"platform/(posix|win32)/ ]] && [ "$lib" != platform ]; then
        echo "$rel: includes ${line#*#include } from a system's half; only platform/ reaches into its halves"
        bad=1
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [ "$lib" != platform ] && [ "$test_file" = 0 ] && ! is_standard "$header"; then
        echo "$rel: includes the system header <$header>; only platform/ talks to the system"
        bad=1
      fi
    fi
    if [ "$half" = 0 ] && [[ $line =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)[[:space:]].*$system_macro ]]; then
      echo "$rel: asks which system it is built for (${line#"${line%%[![:space:]]*}"}); only platform/posix/ and platform/win32/ do"
      bad=1
    fi
  done <"$file"
done < <(find "$src" -name '*.h' -o -name '*.cc' | sort)

if [ "$bad" = 0 ]; then
  echo "layers: every include runs down the stack ${layers[*]}; only the halves ask for the system"
fi
exit "$bad"

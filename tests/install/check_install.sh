#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks the tree, the manual
# page, the installed program and, where the tools exist, the Debian package.
# Usage: check_install.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
fi

# Exactly these files, nothing else (no test binaries, libraries or headers).
expected=(
  usr/bin/zephanor
  usr/share/doc/zephanor/NOFORMAT.CTL
  usr/share/doc/zephanor/QORM.CFG
  usr/share/doc/zephanor/README.md
  usr/share/doc/zephanor/REMOVE.CTL
  usr/share/man/man1/zephanor.1
)
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$scratch/expected.list"
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/tree.list"
diff -u "$scratch/expected.list" "$scratch/tree.list" || fail "installed tree differs from the expected files"

[ -x "$root/usr/bin/zephanor" ] || fail "usr/bin/zephanor is not executable"
cmp -s "$source/doc/zephanor.1" "$root/usr/share/man/man1/zephanor.1" || fail "manual page differs from doc/zephanor.1"
for f in README.md:README.md demo/QORM.CFG:QORM.CFG demo/NOFORMAT.CTL:NOFORMAT.CTL demo/REMOVE.CTL:REMOVE.CTL; do
  cmp -s "$source/${f%%:*}" "$root/usr/share/doc/zephanor/${f##*:}" || fail "${f##*:} differs from ${f%%:*}"
done

# The installed program runs on its own: the version screen ends with code 0.
status=0
(cd "$scratch" && env -u ZEPHANOR ZEPHANOR_SCREEN=transcript "$root/usr/bin/zephanor" /V \
   </dev/null >"$scratch/version.out" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/version.out" >&2; fail "installed zephanor /V exited with $status"; }
grep -q 'ZEPHANOR\.EXE' "$scratch/version.out" || fail "installed zephanor /V shows no banner"

if command -v man >/dev/null; then
  page=$root/usr/share/man/man1/zephanor.1
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot format the page"
  [ -z "$warnings" ] || fail "man warnings: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -b >"$scratch/page.txt"
  for word in /C= /N= /W= /DEBUG /V '/?' HELP ZEPHANOR_DRIVE_ ZEPHANOR_SCREEN NO_COLOR TERM \
              QORM.CFG NOFORMAT.CTL REMOVE.CTL ZEPHANOR.LOG ZEPHANOR.SEM 'TEMP.$$$' 'EXIT STATUS'; do
    grep -qF -- "$word" "$scratch/page.txt" || fail "manual page does not mention $word"
  done
else
  echo "man not found: manual page not checked"
fi

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  if ! cpack -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
  fi
  debs=("$scratch"/pkg/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
  deb=${debs[0]}
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort >"$scratch/deb.list"
  diff -u "$scratch/tree.list" "$scratch/deb.list" || fail "package files differ from the installed tree"
  [ "$(dpkg-deb -f "$deb" Package)" = zephanor ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Section)" = mail ] || fail "package section"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "ZEPHANOR developers <zephanor@localhost>" ] || fail "maintainer"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no libc6 dependency: shared library dependencies not computed"
else
  echo "cpack, dpkg-deb or dpkg-shlibdeps not found: Debian package not checked"
fi
echo "install checks passed"

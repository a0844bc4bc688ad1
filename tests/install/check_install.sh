#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks the tree, the manual
# page, the installed program with the sample setup and, where the tools
# exist, the Debian package and lintian's verdict on it. A check left out for
# a missing tool that .ci/run installs makes the test end as skipped (77),
# not passed.
# Usage: check_install.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
skipped=0
skip() { echo "SKIPPED: $*"; skipped=1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install failed"
fi

# Exactly these files, nothing else (no test binaries, libraries or headers).
examples=(qorm-fragment.cfg zephanor-run zephanor.cron zephanor.service zephanor.timer
          zephanor.logrotate)
expected=(
  usr/bin/zephanor
  usr/share/doc/zephanor/NOFORMAT.CTL
  usr/share/doc/zephanor/QORM.CFG
  usr/share/doc/zephanor/README.md
  usr/share/doc/zephanor/REMOVE.CTL
  usr/share/doc/zephanor/changelog.Debian.gz
  usr/share/doc/zephanor/copyright
  "${examples[@]/#/usr/share/doc/zephanor/examples/}"
  usr/share/lintian/overrides/zephanor
  usr/share/man/man1/zephanor.1.gz
)
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$scratch/expected.list"
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/tree.list"
diff -u "$scratch/expected.list" "$scratch/tree.list" || fail "installed tree differs from the expected files"

[ -x "$root/usr/bin/zephanor" ] || fail "usr/bin/zephanor is not executable"
doc=$root/usr/share/doc/zephanor
cmp -s "$source/doc/zephanor.1" <(gzip -dc "$root/usr/share/man/man1/zephanor.1.gz") \
  || fail "manual page differs from doc/zephanor.1"
for f in README.md:README.md demo/QORM.CFG:QORM.CFG demo/NOFORMAT.CTL:NOFORMAT.CTL \
         demo/REMOVE.CTL:REMOVE.CTL packaging/debian/copyright:copyright; do
  cmp -s "$source/${f%%:*}" "$doc/${f##*:}" || fail "${f##*:} differs from ${f%%:*}"
done
for f in "${examples[@]}"; do
  cmp -s "$source/packaging/examples/$f" "$doc/examples/$f" || fail "examples/$f differs"
done
gzip -dc "$doc/changelog.Debian.gz" | head -n 1 | grep -qF "zephanor ($(sed -n 's/^project(zephanor VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")-1)" \
  || fail "changelog.Debian.gz does not begin with this version"

# The installed program runs on its own: the version screen ends with code 0.
status=0
(cd "$scratch" && env -u ZEPHANOR ZEPHANOR_SCREEN=transcript "$root/usr/bin/zephanor" /V \
   </dev/null >"$scratch/version.out" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/version.out" >&2; fail "installed zephanor /V exited with $status"; }
grep -q 'ZEPHANOR\.EXE' "$scratch/version.out" || fail "installed zephanor /V shows no banner"

# The sample setup works as shipped: the QORM.CFG fragment, the main directory
# and the configuration directory of the wrapper script, the log where the
# logrotate snippet looks. Drive C: is mapped to a scratch root, so the
# absolute paths of the samples land inside it. The configuration directory
# must stay as it was, since it may be read-only.
ex=$doc/examples
sh -n "$ex/zephanor-run" || fail "zephanor-run is not a valid sh script"
main=$(sed -n 's/^ZEPHANOR=//p' "$ex/zephanor-run")
etc=$(sed -n 's/^cd \([^ ]*\) || exit 2$/\1/p' "$ex/zephanor-run")
logdir=$(tr -d '\r' <"$ex/qorm-fragment.cfg" | sed -n 's/^LOGFILEPATH //p')
netmail=$(tr -d '\r' <"$ex/qorm-fragment.cfg" | sed -n 's/^OUTBOUND //p')
[ -n "$main" ] && [ -n "$etc" ] && [ -n "$logdir" ] && [ -n "$netmail" ] \
  || fail "sample files name no main, configuration, log or netmail directory"
sys=$scratch/sys
mkdir -p "$sys$etc" "$sys$main" "$sys$logdir" "$sys$netmail"
cp "$ex/qorm-fragment.cfg" "$sys$etc/QORM.CFG"
cp "$source/tests/fixtures/messages/replyaddr_kludge.msg" "$sys$netmail/2.msg"
status=0
(cd "$sys$etc" && env ZEPHANOR_DRIVE_C="$sys" ZEPHANOR="$main" ZEPHANOR_SCREEN=transcript \
   "$root/usr/bin/zephanor" </dev/null >"$scratch/sample.out" 2>&1) || status=$?
[ "$status" -eq 1 ] || { cat "$scratch/sample.out" >&2; fail "sample setup: exit code $status, expected 1"; }
[ "$(ls -A "$sys$etc")" = QORM.CFG ] || fail "sample setup wrote into $etc: $(ls -A "$sys$etc")"
[ -z "$(ls -A "$sys$main")" ] || fail "sample setup left files in $main: $(ls -A "$sys$main")"
tr -d '\r' <"$sys$logdir/zephanor.log" | grep -q 'Dropping system errorlevel: 1$' \
  || fail "sample setup: no log in $logdir"
grep -q "^$logdir/zephanor.log " "$ex/zephanor.logrotate" || fail "logrotate snippet misses $logdir/zephanor.log"
grep -qx 'SuccessExitStatus=1' "$ex/zephanor.service" || fail "zephanor.service does not count exit code 1 as success"
grep -q " $etc/zephanor-run$" "$ex/zephanor.cron" || fail "cron entry does not run $etc/zephanor-run"
if command -v systemd-analyze >/dev/null; then
  # The service names the wrapper where the sysop puts it; here, a copy.
  mkdir "$scratch/units"
  install -m 755 "$ex/zephanor-run" "$scratch/units/zephanor-run"
  sed "s|^ExecStart=$etc/zephanor-run\$|ExecStart=$scratch/units/zephanor-run|" "$ex/zephanor.service" \
    >"$scratch/units/zephanor.service"
  cp "$ex/zephanor.timer" "$scratch/units/"
  (cd "$scratch/units" && systemd-analyze verify --man=no ./zephanor.service ./zephanor.timer) \
    >"$scratch/units.log" 2>&1 || { cat "$scratch/units.log" >&2; fail "systemd-analyze verify failed"; }
  [ ! -s "$scratch/units.log" ] || { cat "$scratch/units.log" >&2; fail "systemd-analyze found faults"; }
else
  # Not among the CI packages: a machine without systemd has no use for the check.
  echo "systemd-analyze not found: units not verified"
fi

if command -v man >/dev/null; then
  page=$root/usr/share/man/man1/zephanor.1.gz
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot format the page"
  [ -z "$warnings" ] || fail "man warnings: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -bx >"$scratch/page.txt"
  for word in /C= /N= /W= /DEBUG /V '/?' HELP ZEPHANOR_DRIVE_ ZEPHANOR_SCREEN NO_COLOR TERM \
              QORM.CFG NOFORMAT.CTL REMOVE.CTL ZEPHANOR.LOG ZEPHANOR.SEM 'TEMP.$$$' 'EXIT STATUS' \
              DIAGNOSTICS MSG_HIGHWATER SuccessExitStatus=1 /var/lib/zephanor 'status=$?' \
              /usr/share/doc/zephanor/examples; do
    grep -qF -- "$word" "$scratch/page.txt" || fail "manual page does not mention $word"
  done
  # Every DOS error code the program can raise, and every routine number it
  # records, has an entry in DIAGNOSTICS.
  codes=$( (echo 0; find "$source/src" -name 'dos_error*.h' -exec cat {} + |
            sed -n 's/^ *inline constexpr int k[A-Za-z]* = \([0-9]*\);.*/\1/p') | LC_ALL=C sort -n | uniq)
  routines=$(sed -n 's/^ *[A-Za-z]* = \([0-9]*\),.*/\1/p' "$source/src/core/routines.h" | LC_ALL=C sort -n | uniq)
  [ "$(wc -w <<<"$codes")" -gt 5 ] || fail "no DOS error codes found in src/"
  [ "$(wc -w <<<"$routines")" -gt 5 ] || fail "no routine numbers found in src/"
  sed -n '/^   Error numbers$/,/^   Routine numbers$/p' "$scratch/page.txt" >"$scratch/errors.txt"
  sed -n '/^   Routine numbers$/,/^[A-Z]/p' "$scratch/page.txt" >"$scratch/routines.txt"
  for n in $codes; do
    grep -qE "^ +$n +[A-Z]" "$scratch/errors.txt" || fail "DIAGNOSTICS has no entry for error number $n"
  done
  for n in $routines; do
    grep -qE "^ +$n +[A-Z]" "$scratch/routines.txt" || fail "DIAGNOSTICS has no entry for routine number $n"
  done
else
  skip "man not found: manual page not checked"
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
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "ZEPHANOR developers <zephanor@example.org>" ] || fail "maintainer"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no libc6 dependency: shared library dependencies not computed"
  dpkg-deb -x "$deb" "$scratch/unpacked"
  file -b "$scratch/unpacked/usr/bin/zephanor" | grep -q ', stripped' || fail "usr/bin/zephanor in the package is not stripped"
  if command -v lintian >/dev/null; then
    status=0
    # lintian leaves working files in TMPDIR: keep them in the scratch folder.
    mkdir "$scratch/lintian-tmp"
    TMPDIR=$scratch/lintian-tmp lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' "$scratch/lintian.log"; then
      cat "$scratch/lintian.log" >&2
      fail "lintian reports errors or warnings (exit code $status)"
    fi
  else
    skip "lintian not found: package not checked by lintian"
  fi
else
  skip "cpack, dpkg-deb or dpkg-shlibdeps not found: Debian package not checked"
fi
if [ "$skipped" -ne 0 ]; then
  echo "install checks passed, some skipped"
  exit 77
fi
echo "install checks passed"

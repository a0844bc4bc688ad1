#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks the tree, the manual
# page, the installed program with the sample setup; installs it under
# another prefix, checks that what names the program names it there, and
# uninstalls it again; and, where the tools
# exist, the Debian package: its hardening, lintian's verdict and, as root,
# the package installed on this machine (user, directories, units, conffiles,
# systemd-analyze verify and security, the README's first try), removed and
# purged again; and the
# setup script on a copy of /etc without the user ftn. A check left out for a
# missing tool that .ci/run installs, or for want of root, makes the test end
# as skipped (77), not passed.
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
examples=(qorm-fragment.cfg binkd-exec.cfg binkd-zephanor.conf crashmail-netmail.prefs)
configured_examples=(zephanor-run zephanor-toss)
samples=(QORM.CFG NOFORMAT.CTL REMOVE.CTL)
mapfile -t messages < <(cd "$source/demo/netmail" && printf 'netmail/%s\n' *.msg)
[ ${#messages[@]} -gt 3 ] || fail "no demo messages in $source/demo/netmail"
expected=(
  etc/cron.d/zephanor
  etc/logrotate.d/zephanor
  lib/systemd/system/zephanor.path
  lib/systemd/system/zephanor.service
  lib/systemd/system/zephanor.timer
  lib/systemd/system/zephanor@.service
  usr/bin/zephanor
  usr/share/doc/zephanor/README.md.gz
  usr/share/doc/zephanor/changelog.Debian.gz
  usr/share/doc/zephanor/copyright
  "${examples[@]/#/usr/share/doc/zephanor/examples/}"
  "${configured_examples[@]/#/usr/share/doc/zephanor/examples/}"
  "${samples[@]/#/usr/share/doc/zephanor/examples/}"
  "${messages[@]/#/usr/share/doc/zephanor/examples/}"
  usr/share/lintian/overrides/zephanor
  usr/share/man/man1/zephanor.1.gz
)
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$scratch/expected.list"
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/tree.list"
diff -u "$scratch/expected.list" "$scratch/tree.list" || fail "installed tree differs from the expected files"

[ -x "$root/usr/bin/zephanor" ] || fail "usr/bin/zephanor is not executable"
[ -d "$root/etc/ftn" ] || fail "no directory etc/ftn for QORM.CFG"
doc=$root/usr/share/doc/zephanor
cmp -s "$source/doc/zephanor.1" <(gzip -dc "$root/usr/share/man/man1/zephanor.1.gz") \
  || fail "manual page differs from doc/zephanor.1"
cmp -s "$source/README.md" <(gzip -dc "$doc/README.md.gz") || fail "README.md.gz differs from README.md"
for f in demo/QORM.CFG:$doc/examples/QORM.CFG demo/NOFORMAT.CTL:$doc/examples/NOFORMAT.CTL \
         demo/REMOVE.CTL:$doc/examples/REMOVE.CTL packaging/debian/copyright:$doc/copyright \
         packaging/debian/zephanor.timer:$root/lib/systemd/system/zephanor.timer \
         packaging/debian/zephanor.path:$root/lib/systemd/system/zephanor.path \
         packaging/debian/zephanor.logrotate:$root/etc/logrotate.d/zephanor; do
  cmp -s "$source/${f%%:*}" "${f#*:}" || fail "${f#*:} differs from ${f%%:*}"
done
for f in "${examples[@]}"; do
  cmp -s "$source/packaging/examples/$f" "$doc/examples/$f" || fail "examples/$f differs"
done
for f in "${messages[@]}"; do
  cmp -s "$source/demo/$f" "$doc/examples/$f" || fail "examples/$f differs from the demo's"
done
# The files that name the program's path: their templates with the places of
# this install (prefix /usr) and nothing else changed.
for f in packaging/debian/zephanor.service.in:$root/lib/systemd/system/zephanor.service \
         packaging/debian/zephanor@.service.in:$root/lib/systemd/system/zephanor@.service \
         packaging/debian/zephanor.cron.in:$root/etc/cron.d/zephanor \
         packaging/examples/zephanor-run.in:$doc/examples/zephanor-run \
         packaging/examples/zephanor-toss.in:$doc/examples/zephanor-toss; do
  grep -q '@ZEPHANOR_BINDIR@' "$source/${f%%:*}" || fail "${f%%:*} does not name the program's folder"
  sed -e 's|@ZEPHANOR_BINDIR@|/usr/bin|g' -e 's|@ZEPHANOR_DOCDIR@|/usr/share/doc/zephanor|g' "$source/${f%%:*}" |
    cmp -s - "${f#*:}" || fail "${f#*:} is not ${f%%:*} written for the prefix /usr"
done
version=$(sed -n 's/^project(zephanor VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
gzip -dc "$doc/changelog.Debian.gz" | head -n 1 | grep -qF "zephanor ($version-1)" \
  || fail "changelog.Debian.gz does not begin with this version"
# The copyright file in the machine-readable form, naming the MIT licence.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
  || fail "the copyright file is not machine-readable"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no MIT (Expat) licence"
grep -qx 'Copyright: 2026 the ZEPHANOR developers' "$doc/copyright" || fail "the copyright holder"

# The installed program runs on its own: the version screen ends with code 0.
status=0
(cd "$scratch" && env -u ZEPHANOR ZEPHANOR_SCREEN=transcript "$root/usr/bin/zephanor" /V \
   </dev/null >"$scratch/version.out" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/version.out" >&2; fail "installed zephanor /V exited with $status"; }
grep -q 'ZEPHANOR\.EXE' "$scratch/version.out" || fail "installed zephanor /V shows no banner"
"$root/usr/bin/zephanor" --version | grep -q 'MIT licence' || fail "--version names no licence"
[ "$("$root/usr/bin/zephanor" --version | head -n 1)" = "ZEPHANOR V4.00 ($version)" ] ||
  fail "--version does not name the release $version: $("$root/usr/bin/zephanor" --version | head -n 1)"

# The sample setup works as shipped: the QORM.CFG fragment, the main directory
# and the configuration directory of the wrapper script and the service, the
# log where the logrotate file looks. Drive C: is mapped to a scratch root, so
# the absolute paths of the samples land inside it. The configuration
# directory must stay as it was, since it may be read-only.
ex=$doc/examples
unit=$root/lib/systemd/system/zephanor.service
sh -n "$ex/zephanor-run" || fail "zephanor-run is not a valid sh script"
sh -n "$ex/zephanor-toss" || fail "zephanor-toss is not a valid sh script"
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
grep -q "^$logdir/zephanor.log " "$root/etc/logrotate.d/zephanor" || fail "logrotate file misses $logdir/zephanor.log"
# The service: the same layout, as ftn, exit code 1 a success.
for line in SuccessExitStatus=1 User=ftn Group=ftn "WorkingDirectory=$etc" "Environment=ZEPHANOR=$main" \
            "ExecStart=/usr/bin/zephanor --config=$etc/QORM.CFG" StandardInput=null; do
  grep -qxF "$line" "$unit" || fail "zephanor.service lacks $line"
done
grep -qE "^ReadWritePaths=(.* )?$main( |$)" "$unit" && grep -qE "^ReadWritePaths=(.* )?$logdir( |$)" "$unit" \
  || fail "zephanor.service may not write $main and $logdir"
# The template: the same run for a second gateway, in folders of its name.
tmpl=$root/lib/systemd/system/zephanor@.service
for line in SuccessExitStatus=1 User=ftn Group=ftn "WorkingDirectory=$etc/%i" "Environment=ZEPHANOR=$main/%i" \
            "StateDirectory=${main#/var/lib/}/%i" "ExecStart=/usr/bin/zephanor --config=$etc/%i/QORM.CFG"; do
  grep -qxF "$line" "$tmpl" || fail "zephanor@.service lacks $line"
done
# The path unit starts the service when the netmail directory changes.
grep -qxF "PathChanged=$netmail" "$root/lib/systemd/system/zephanor.path" && \
  grep -qxF "Unit=zephanor.service" "$root/lib/systemd/system/zephanor.path" ||
  fail "zephanor.path does not start zephanor.service on a change in $netmail"
# The cron entry: commented out, and quiet once the program is gone.
grep -qxF "#*/10 * * * *  ftn  test -x /usr/bin/zephanor && $etc/zephanor-run" "$root/etc/cron.d/zephanor" \
  || fail "cron entry is not the commented-out run of $etc/zephanor-run"
if grep -qE '^[^#A-Z]' "$root/etc/cron.d/zephanor"; then fail "the cron entry is active"; fi
# The wrapper script starts the gateway's reply run only where it is there:
# a copy in the sample layout whose GATEWAY_REPLY names first nothing, then a
# script that leaves a mark, formats a message each time.
# (ZEPHANOR stays /var/lib/zephanor: drive C: maps it into the layout.)
sed -e "s|^GATEWAY_REPLY=.*|GATEWAY_REPLY=$scratch/gateway-reply|" -e "s|/usr/bin/zephanor|$root/usr/bin/zephanor|" \
    -e "s|^cd $etc |cd $sys$etc |" -e "s|>>$logdir/|>>$sys$logdir/|" "$ex/zephanor-run" >"$scratch/zephanor-run"
[ "$(diff "$ex/zephanor-run" "$scratch/zephanor-run" | grep -c "^>")" = 3 ] ||
  fail "zephanor-run has no GATEWAY_REPLY line, or names no program, configuration or transcript"
for gateway in missing present; do
  [ "$gateway" = missing ] || printf '#!/bin/sh\necho replied >"%s/replied"\n' "$scratch" >"$scratch/gateway-reply"
  chmod +x "$scratch/gateway-reply" 2>/dev/null || true
  cp "$source/tests/fixtures/messages/replyaddr_kludge.msg" "$sys$netmail/3.msg"
  status=0
  env ZEPHANOR_DRIVE_C="$sys" sh "$scratch/zephanor-run" </dev/null >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
  [ "$status" -eq 1 ] || { cat "$scratch/run.err" >&2; fail "zephanor-run, gateway $gateway: exit code $status, expected 1"; }
  [ ! -s "$scratch/run.err" ] || { cat "$scratch/run.err" >&2; fail "zephanor-run, gateway $gateway: it wrote to standard error"; }
  [ "$([ -f "$scratch/replied" ] && echo present || echo missing)" = "$gateway" ] ||
    fail "zephanor-run, gateway $gateway: the gateway's run was $([ -f "$scratch/replied" ] || echo not) started"
done

# Installed under another prefix, every file that names the program names it
# there, and none names /usr/bin; the uninstall target then removes every
# file again, and refuses a DESTDIR the install was not given.
other=$scratch/other
opt=/opt/zephanor-check
if ! DESTDIR=$other cmake --install "$build" --prefix "$opt" >"$scratch/install-opt.log" 2>&1; then
  cat "$scratch/install-opt.log" >&2
  fail "cmake --install --prefix $opt failed"
fi
[ -x "$other$opt/bin/zephanor" ] || fail "no program in $opt/bin"
odoc=$other$opt/share/doc/zephanor/examples
for named in "ExecStart=$opt/bin/zephanor --config=$etc/QORM.CFG:$other/lib/systemd/system/zephanor.service" \
             "ExecStart=$opt/bin/zephanor --config=$etc/%i/QORM.CFG:$other/lib/systemd/system/zephanor@.service" \
             "#*/10 * * * *  ftn  test -x $opt/bin/zephanor && $etc/zephanor-run:$other/etc/cron.d/zephanor" \
             "#   install -m 755 $opt/share/doc/zephanor/examples/zephanor-run $etc/:$other/etc/cron.d/zephanor" \
             "\"$opt/bin/zephanor\" </dev/null >>/var/log/ftn/zephanor.out:$odoc/zephanor-run" \
             "\"$opt/bin/zephanor\" </dev/null >>\"\$ZEPHANOR_OUT\":$odoc/zephanor-toss"; do
  grep -qxF "${named%:*}" "${named##*:}" || fail "${named##*:} lacks the line ${named%:*}"
done
named_usr=$(grep -rlIE '/usr/bin/zephanor|@ZEPHANOR_' "$other" || true)
[ -z "$named_usr" ] || fail "installed under $opt, these still name /usr/bin or a template's name: $named_usr"
status=0
DESTDIR=$scratch/elsewhere cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q "placed its files under" "$scratch/uninstall.log" ||
  { cat "$scratch/uninstall.log" >&2; fail "uninstall with another DESTDIR than the install's was not refused"; }
[ -x "$other$opt/bin/zephanor" ] || fail "the refused uninstall removed files"
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log" >&2; fail "the uninstall target failed"; }
left=$(cd "$other" && find . \( -type f -o -type l \) | LC_ALL=C sort)
[ -z "$left" ] || fail "uninstall left files behind: $left"

if command -v man >/dev/null; then
  page=$root/usr/share/man/man1/zephanor.1.gz
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot format the page"
  [ -z "$warnings" ] || fail "man warnings: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | col -bx >"$scratch/page.txt"
  for word in /C= /N= /W= /DEBUG /V '/?' HELP ZEPHANOR_DRIVE_ ZEPHANOR_SCREEN NO_COLOR TERM \
              QORM.CFG NOFORMAT.CTL REMOVE.CTL ZEPHANOR.LOG ZEPHANOR.SEM 'TEMP.$$$' 'EXIT STATUS' \
              DIAGNOSTICS MSG_HIGHWATER SuccessExitStatus=1 /var/lib/zephanor 'status=$?' \
              /usr/share/doc/zephanor/examples COPYRIGHT 'MIT licence' zephanor.timer \
              /etc/cron.d/zephanor /etc/logrotate.d/zephanor zephanor-toss zephanor.path zephanor@.service \
              binkd-zephanor.conf /var/spool/ftn/crashmail/crashmail.prefs; do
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


# Debian's hardening: every source of the program compiled with the stack
# protector and _FORTIFY_SOURCE=2 (the program calls no libc function whose
# buffer needs a check at run time, so it has no __*_chk symbol to show it),
# and the binary with full RELRO, BIND_NOW, as PIE and calling the stack
# protector's handler. Used on the built program and the package's.
# A build without them (the sanitizer build) has its package checked by the
# plain build's run of this test.
hardened=$(sed -n 's/^ZEPHANOR_HARDENING:BOOL=//p' "$build/CMakeCache.txt")
commands=$build/compile_commands.json
[ -f "$commands" ] || fail "no compile_commands.json in $build"
if [ "$hardened" = ON ]; then
  grep -E '"command": .* -o src/[a-z]+/CMakeFiles/zephanor_[a-z]+\.dir/[^ ]*\.o ' "$commands" \
    | grep -v '_test\.cc' >"$scratch/compiles" || true
  [ "$(wc -l <"$scratch/compiles")" -gt 10 ] || fail "the program's compile commands not found"
  if grep -v -- '-D_FORTIFY_SOURCE=2' "$scratch/compiles" | grep -q .; then fail "a source compiled without _FORTIFY_SOURCE=2"; fi
  if grep -v -- '-fstack-protector-strong' "$scratch/compiles" | grep -q .; then fail "a source compiled without the stack protector"; fi
else
  echo "a build without the hardening flags (ZEPHANOR_HARDENING=${hardened:-unset}): hardening not checked"
fi
check_hardening() { # file
  local elf=$1
  readelf -lW "$elf" >"$scratch/elf" && grep -q 'GNU_RELRO' "$scratch/elf" || fail "$elf: no RELRO"
  readelf -dW "$elf" >"$scratch/elf" && grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' "$scratch/elf" \
    || fail "$elf: no BIND_NOW"
  readelf -hW "$elf" >"$scratch/elf" && grep -qE 'Type: +DYN' "$scratch/elf" || fail "$elf: not PIE"
  readelf --dyn-syms -W "$elf" >"$scratch/elf" && grep -q ' __stack_chk_fail' "$scratch/elf" \
    || fail "$elf: no stack protector"
}
if ! command -v readelf >/dev/null; then
  skip "readelf not found: hardening not checked"
  hardened=OFF
fi
[ "$hardened" != ON ] || check_hardening "$build/zephanor"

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
  dpkg-deb -f "$deb" Depends | grep -qw 'adduser' || fail "no adduser dependency for the setup script"
  dpkg-deb -f "$deb" Recommends Suggests | grep -qw 'logrotate' || fail "logrotate neither recommended nor suggested"
  dpkg-deb -e "$deb" "$scratch/control"
  [ "$(cat "$scratch/control/conffiles")" = $'/etc/cron.d/zephanor\n/etc/logrotate.d/zephanor' ] \
    || fail "conffiles: $(cat "$scratch/control/conffiles")"
  for script in postinst prerm postrm; do
    [ -x "$scratch/control/$script" ] || fail "the package has no $script"
    sh -n "$scratch/control/$script" || fail "$script is not a valid sh script"
  done
  dpkg-deb -x "$deb" "$scratch/unpacked"
  file -b "$scratch/unpacked/usr/bin/zephanor" | grep -q ', stripped' || fail "usr/bin/zephanor in the package is not stripped"
  [ "$hardened" != ON ] || check_hardening "$scratch/unpacked/usr/bin/zephanor"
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

  # The setup script where the user ftn does not exist yet: in a mount
  # namespace of its own, on a copy of /etc without ftn and empty /var/lib
  # and /var/log, so the machine is not touched.
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
    fresh=$scratch/fresh
    mkdir -p "$fresh/var-lib" "$fresh/var-log"
    cp -a /etc "$fresh/etc"
    for f in passwd shadow group gshadow; do
      [ -f "$fresh/etc/$f" ] && sed -i '/^ftn:/d' "$fresh/etc/$f"
    done
    # ftn gets binkd's ids, 64000, where they are free.
    ids_free=yes
    if awk -F: '$3 == 64000 { found = 1 } END { exit !found }' "$fresh/etc/passwd" ||
       awk -F: '$3 == 64000 { found = 1 } END { exit !found }' "$fresh/etc/group"; then
      ids_free=no
    fi
    unshare -m sh -c '
      set -e
      mount --make-rprivate /
      mount --bind "$1/etc" /etc
      mount --bind "$1/var-lib" /var/lib
      mount --bind "$1/var-log" /var/log
      "$2" configure "" </dev/null
      getent passwd ftn | cut -d: -f1,3,4,6,7
      getent group ftn | cut -d: -f1,3
      stat -c "%n %U:%G %a" /var/lib/zephanor /var/log/ftn
      "$2" configure 4.0.0-1 </dev/null
    ' sh "$fresh" "$scratch/control/postinst" >"$scratch/fresh.out" 2>&1 \
      || { cat "$scratch/fresh.out" >&2; fail "postinst failed where ftn is missing"; }
    ids=64000:64000
    [ "$ids_free" = yes ] || ids=$(sed -n 's/^ftn:\([0-9]*\):\([0-9]*\):.*/\1:\2/p' "$scratch/fresh.out")
    printf '%s\n' "ftn:$ids:/var/spool/ftn:/usr/sbin/nologin" "ftn:${ids#*:}" '/var/lib/zephanor ftn:ftn 750' \
      '/var/log/ftn ftn:ftn 750' | diff -u - "$scratch/fresh.out" || fail "postinst where ftn is missing"
  else
    skip "not root or no mount namespaces: the creation of ftn not checked"
  fi

  # The package on this machine: installed, checked, removed and purged.
  # Once at a time, and never over a zephanor the machine already has.
  if [ "$(id -u)" -ne 0 ]; then
    skip "not root: the package not installed"
  elif dpkg-query -W -f='${Status}' zephanor 2>/dev/null | grep -q ' installed$'; then
    skip "zephanor is installed on this machine already: the package not installed over it"
  elif [ -e /etc/ftn ]; then
    skip "this machine has an /etc/ftn: the package not installed, to leave it as it is"
  else
    exec 9>/run/lock/zephanor-install-test.lock
    flock -w 240 9 || fail "another install test holds the lock"
    before_lib=$([ -e /var/lib/zephanor ] && echo yes || echo no)
    before_log=$([ -e /var/log/ftn ] && echo yes || echo no)
    # A check that fails while the package is installed leaves the machine
    # as it was too, so that the next run does not skip the install.
    restore() {
      dpkg -P zephanor </dev/null >/dev/null 2>&1 || true
      rm -f /var/log/ftn/zephanor.log /etc/ftn/QORM.CFG
      rmdir /etc/ftn 2>/dev/null || true
      [ "$before_log" = yes ] || rmdir /var/log/ftn 2>/dev/null || true
      [ "$before_lib" = yes ] || rm -rf /var/lib/zephanor
    }
    trap 'restore; rm -rf "$scratch"' EXIT
    dpkg -i "$deb" </dev/null >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -i failed"; }
    installed_check() {
      getent passwd ftn >/dev/null && getent group ftn >/dev/null || fail "no user and group ftn"
      for d in /var/lib/zephanor /var/log/ftn; do
        [ -d "$d" ] && [ "$(stat -c %U:%G "$d")" = ftn:ftn ] || fail "$d is not a directory of ftn"
      done
      [ -d /etc/ftn ] || fail "no /etc/ftn"
      for f in /lib/systemd/system/zephanor.service /lib/systemd/system/zephanor.timer \
               /lib/systemd/system/zephanor.path /lib/systemd/system/zephanor@.service; do
        [ -f "$f" ] || fail "$f not installed"
      done
      dpkg-query -W -f='${Conffiles}\n' zephanor | awk 'NF {print $1}' >"$scratch/conffiles"
      [ "$(cat "$scratch/conffiles")" = $'/etc/cron.d/zephanor\n/etc/logrotate.d/zephanor' ] \
        || fail "dpkg knows other conffiles: $(cat "$scratch/conffiles")"
      if command -v systemd-analyze >/dev/null; then
        # The template as an instance, the way systemd loads it.
        mkdir "$scratch/instance"
        cp /lib/systemd/system/zephanor@.service "$scratch/instance/zephanor@gate2.service"
        systemd-analyze verify --man=no /lib/systemd/system/zephanor.service \
          /lib/systemd/system/zephanor.timer /lib/systemd/system/zephanor.path \
          "$scratch/instance/zephanor@gate2.service" >"$scratch/verify.log" 2>&1 \
          || { cat "$scratch/verify.log" >&2; fail "systemd-analyze verify failed"; }
        [ ! -s "$scratch/verify.log" ] || { cat "$scratch/verify.log" >&2; fail "systemd-analyze verify found faults"; }
        for service in /lib/systemd/system/zephanor.service "$scratch/instance/zephanor@gate2.service"; do
          name=$(basename "$service")
          systemd-analyze security --offline=yes --no-pager "$service" >"$scratch/security.log" 2>&1 || true
          exposure=$(sed -n "s/.*Overall exposure level for $name: \([0-9.]*\).*/\1/p" "$scratch/security.log")
          [ -n "$exposure" ] || { cat "$scratch/security.log" >&2; fail "systemd-analyze security gave $name no exposure"; }
          awk -v e="$exposure" 'BEGIN { exit !(e <= 1.0) }' ||
            { cat "$scratch/security.log" >&2; fail "$name: exposure $exposure, above 1.0"; }
          echo "$name: exposure $exposure"
        done
      else
        skip "systemd-analyze not found: units not verified"
      fi
      # Neither the timer nor the path unit is enabled by the package.
      [ ! -e /etc/systemd/system/timers.target.wants/zephanor.timer ] || fail "the package enabled the timer"
      [ ! -e /etc/systemd/system/paths.target.wants/zephanor.path ] || fail "the package enabled the path unit"
    }
    installed_check
    # The README's first try, word for word, from the package alone: its
    # commands, in a home of their own.
    sed -n '/^1\. Try it once/,/^2\. /p' "$source/README.md" | sed -n 's/^       \([^ ].*\)$/\1/p' >"$scratch/try.sh"
    grep -q zephanor "$scratch/try.sh" || fail "the README's first try names no command"
    mkdir "$scratch/home"
    (cd / && env HOME="$scratch/home" PATH=/usr/bin:/bin sh "$scratch/try.sh" </dev/null >"$scratch/try.out" 2>&1) ||
      { cat "$scratch/try.sh" "$scratch/try.out" >&2; fail "the README's first try failed"; }
    try=$(find "$scratch/home" -name zephanor.log -printf '%h\n')
    formatted=no
    for m in "$try"/netmail/*.msg; do
      tail -c +191 "$m" | grep -qa '^@QORMADDR ' && formatted=yes
    done
    grep -qx 'exit code 1' "$scratch/try.out" && [ "$formatted" = yes ] &&
      tr -d '\r' <"$try/zephanor.log" | grep -q 'Dropping system errorlevel: 1$' ||
      { cat "$scratch/try.sh" "$scratch/try.out" >&2; fail "the README's first try formatted nothing"; }
    # The sysop enables the timer and the path unit and the program writes
    # its log; remove leaves the conffiles and no unit, purge everything but
    # the log.
    if command -v systemctl >/dev/null; then
      systemctl enable zephanor.timer zephanor.path >/dev/null 2>&1 || fail "systemctl enable zephanor.timer zephanor.path failed"
      [ -L /etc/systemd/system/timers.target.wants/zephanor.timer ] &&
        [ -L /etc/systemd/system/paths.target.wants/zephanor.path ] || fail "systemctl enable made no links"
    fi
    # The service's command as the service runs it (without its sandbox,
    # which needs systemd running): as ftn, in its working directory, with
    # its environment, on the sysop's QORM.CFG and a netmail directory of ftn.
    chmod 755 "$scratch"
    install -d -o ftn -g ftn "$scratch/netmail"
    install -o ftn -g ftn -m 644 "$source/tests/fixtures/messages/replyaddr_kludge.msg" "$scratch/netmail/2.msg"
    tr -d '\r' <"$ex/qorm-fragment.cfg" | sed "s|^OUTBOUND .*|OUTBOUND $scratch/netmail|" >/etc/ftn/QORM.CFG
    service_env=$(sed -n 's/^Environment=//p' "$unit")
    service_dir=$(sed -n 's/^WorkingDirectory=//p' "$unit")
    read -ra service_cmd <<<"$(sed -n 's/^ExecStart=//p' "$unit")"
    status=0
    (cd "$service_dir" && runuser -u "$(sed -n 's/^User=//p' "$unit")" -- env $service_env \
       ZEPHANOR_SCREEN=transcript "${service_cmd[@]}" </dev/null >"$scratch/service.out" 2>&1) || status=$?
    [ "$status" -eq 1 ] || { cat "$scratch/service.out" >&2; fail "the service's command: exit code $status, expected 1"; }
    tail -c +191 "$scratch/netmail/2.msg" | grep -qa '^@QORMADDR ' || fail "the service's command formatted nothing"
    tr -d '\r' </var/log/ftn/zephanor.log | grep -q 'Dropping system errorlevel: 1$' \
      || fail "the service's command wrote no log in /var/log/ftn"
    [ "$(stat -c %U /var/log/ftn/zephanor.log)" = ftn ] || fail "the log is not ftn's"
    [ -z "$(ls -A /var/lib/zephanor)" ] || fail "the service's command left $(ls -A /var/lib/zephanor)"
    cp /var/log/ftn/zephanor.log "$scratch/sysop.log"
    : >/var/lib/zephanor/zephanor.sem
    dpkg -r zephanor </dev/null >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r failed"; }
    for f in /usr/bin/zephanor /lib/systemd/system/zephanor.service /lib/systemd/system/zephanor.timer \
             /lib/systemd/system/zephanor.path /lib/systemd/system/zephanor@.service; do
      [ ! -e "$f" ] || fail "$f left after remove"
    done
    [ -f /etc/cron.d/zephanor ] && [ -f /etc/logrotate.d/zephanor ] || fail "remove took the conffiles"
    dpkg -P zephanor </dev/null >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -P failed"; }
    while read -r f; do
      [ ! -e "/$f" ] || fail "/$f left after purge"
    done <"$scratch/deb.list"
    [ ! -e /etc/systemd/system/timers.target.wants/zephanor.timer ] || fail "the timer's link left after purge"
    [ ! -e /etc/systemd/system/paths.target.wants/zephanor.path ] || fail "the path unit's link left after purge"
    [ "$(ls -A /etc/ftn)" = QORM.CFG ] || fail "purge took the sysop's QORM.CFG, or left more in /etc/ftn"
    cmp -s /var/log/ftn/zephanor.log "$scratch/sysop.log" || fail "purge took the log"
    [ ! -e /var/lib/zephanor ] || [ "$before_lib" = yes ] || fail "/var/lib/zephanor left after purge"
    dpkg-query -W zephanor >/dev/null 2>&1 && fail "dpkg still knows zephanor after purge"
    # The machine as it was.
    rm -f /var/log/ftn/zephanor.log /etc/ftn/QORM.CFG
    rmdir /etc/ftn
    [ "$before_log" = yes ] || rmdir /var/log/ftn
    trap 'rm -rf "$scratch"' EXIT
    echo "the package installed, checked, removed and purged"
  fi
else
  skip "cpack, dpkg-deb or dpkg-shlibdeps not found: Debian package not checked"
fi
if [ "$skipped" -ne 0 ]; then
  echo "install checks passed, some skipped"
  exit 77
fi
echo "install checks passed"

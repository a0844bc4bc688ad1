#!/usr/bin/env bash
# A whole FidoNet node on loopback, wired as the package ships it: binkd of
# 2:250/9 polls binkd of 2:250/1 and sends it a netmail packet over binkp; the
# receiver's binkd runs as ftn, and its exec line (the installed
# binkd-exec.cfg) runs the installed zephanor-toss, which has crashmail toss
# the packet into the netmail directory (the installed crashmail-netmail.prefs,
# in the place zephanor-toss looks for it) and zephanor format it there.
#
# The node's file system is the package's layout under a short root of its
# own, /tmp/zn-XXXXXX, whatever TMPDIR is: crashmail cuts long paths (then
# "The areas NETMAIL and BAD both have the same path"). The shipped files are
# used with only that root put before their paths; /etc/ftn is root's, so
# nothing there can be written. Both daemons and everything they start are
# stopped by the test, however it ends, and the root is removed.
# Usage: binkd_node_test.sh <build dir> <source dir>
set -euo pipefail
export LC_ALL=C
umask 022
build=$1
source=$2
for tool in binkd crashmail timeout setpriv; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "not root: the node cannot run as ftn: skipped"; exit 77; }
# ftn's ids where the package made the user, else those binkd's package gives it.
if getent passwd ftn >/dev/null; then
  uid=$(id -u ftn) gid=$(id -g ftn)
else
  uid=64000 gid=64000
fi
as_ftn=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --inh-caps=-all)

root=$(mktemp -d /tmp/zn-XXXXXX)
chmod 755 "$root"
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$root"
}
trap stop EXIT
spool=$root/var/spool/ftn
fail() {
  {
    echo "FAIL: $*"
    for f in "$root"/var/log/binkd/binkd.log "$root"/peer/binkd.log "$spool"/crashmail/crashmail.log \
             "$root"/peer/crashmail.log "$root"/var/log/ftn/zephanor.out "$root"/var/log/binkd/binkd.out \
             "$root"/var/log/ftn/zephanor.log; do
      [ -f "$f" ] && { echo "--- $f"; tr -d '\r' <"$f" | tail -n 30; }
    done
  } >&2
  exit 1
}

# The package's files, as cmake --install places them for the prefix /usr.
inst=$root/inst
DESTDIR=$inst cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 ||
  { cat "$root/install.log" >&2; fail "cmake --install failed"; }
examples=$inst/usr/share/doc/zephanor/examples
# A shipped file with the node's root before every path of the layout.
moved() { # file
  sed -e "s|/usr/bin/zephanor|$inst/usr/bin/zephanor|g" -e "s|/etc/ftn|$root/etc/ftn|g" \
      -e "s|/var/|$root/var/|g" "$1"
}

# A port nothing listens on: a connection to it is refused.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
  fail "no free port found"
}
port_node=$(free_port)
port_peer=$(free_port)
while [ "$port_peer" = "$port_node" ]; do port_peer=$(free_port); done

# binkd's configuration for one system: address, port, the other system.
binkd_cfg() { # file, spool, log dir, own address, port, other address, other port
  cat >"$1" <<CFG
domain fidonet $2/outb 2
address $4@fidonet
sysname "ZEPHANOR test $4"
sysop "Sysop"
location "loopback"
nodeinfo 115200,TCP,BINKP
iport $5
oport $5
log $3/binkd.log
loglevel 6
conlog 0
pid-file $3/binkd.pid
inbound $2/inb
inbound-nonsecure $2/inb-unsecure
temp-inbound $2/inb-tmp
try 1
hold 5s
node $6@fidonet 127.0.0.1:$7 secret
CFG
}

# The node, 2:250/1. What ftn owns: the spool with crashmail's folder (as the
# prefs file's own lines make it), zephanor's main and log directories, and
# binkd's log directory.
mkdir -p "$root/etc/ftn" "$root/etc/binkd"
install -d -o "$uid" -g "$gid" -m 750 "$spool" "$spool"/{outb,inb,inb-unsecure,inb-tmp} \
  "$spool/crashmail" "$spool/netmail" "$spool/bad" "$root/var/lib/zephanor" "$root/var/log/ftn" \
  "$root/var/log/binkd"
grep -q '^;   sudo install -d -o ftn -g ftn -m 750 /var/spool/ftn/crashmail' "$examples/crashmail-netmail.prefs" ||
  fail "crashmail-netmail.prefs does not say how to make its folder"
binkd_cfg "$root/etc/binkd/binkd.cfg" "$spool" "$root/var/log/binkd" 2:250/1 "$port_node" 2:250/9 "$port_peer"
moved "$examples/binkd-exec.cfg" >>"$root/etc/binkd/binkd.cfg"
grep -q "^exec \"$root/etc/ftn/zephanor-toss\" " "$root/etc/binkd/binkd.cfg" ||
  fail "binkd-exec.cfg names no /etc/ftn/zephanor-toss"
moved "$examples/zephanor-toss" >"$root/etc/ftn/zephanor-toss"
chmod 755 "$root/etc/ftn/zephanor-toss"
# Where zephanor-toss looks for crashmail's configuration unless told.
prefs=$(sed -n 's/^: "${CRASHMAIL_PREFS:=\(.*\)}"$/\1/p' "$root/etc/ftn/zephanor-toss")
[ "$prefs" = "$spool/crashmail/crashmail.prefs" ] || fail "zephanor-toss looks for crashmail's configuration in '$prefs'"
moved "$examples/crashmail-netmail.prefs" >"$prefs"
chown "$uid:$gid" "$prefs"
chmod 640 "$prefs"
tr -d '\r' <"$examples/qorm-fragment.cfg" | moved /dev/stdin >"$root/etc/ftn/QORM.CFG"
grep -q "^OUTBOUND $spool/netmail\$" "$root/etc/ftn/QORM.CFG" || fail "qorm-fragment.cfg has no OUTBOUND in the spool"
grep -q "^NETMAIL \"NETMAIL\" 2:250/1 MSG \"$spool/netmail\"\$" "$prefs" ||
  fail "crashmail-netmail.prefs does not toss netmail into QORM.CFG's OUTBOUND"

# The peer, 2:250/9: crashmail packs a netmail message for 2:250/1 into its
# outbound, where its binkd finds it.
peer=$root/peer
mkdir -p "$peer"/{outb,inb,inb-unsecure,inb-tmp,area,tmp,bad}
binkd_cfg "$peer/binkd.cfg" "$peer" "$peer" 2:250/9 "$port_peer" 2:250/1 "$port_node"
cat >"$peer/crashmail.prefs" <<PREFS
SYSOP "Sysop"
LOGFILE "$peer/crashmail.log"
LOGLEVEL 3
INBOUND "$peer/inb"
OUTBOUND "$peer/outb"
PACKETDIR "$peer/outb"
TEMPDIR "$peer/tmp"
CREATEPKTDIR "$peer/tmp"
AKA 2:250/9
NODE 2:250/1 "" ""
ROUTE "*:*/*.*" "2:250/1" 2:250/9
NETMAIL "NETMAIL" 2:250/9 MSG "$peer/area"
AREA "BAD" 2:250/9 MSG "$peer/bad"
PREFS
# A message written on 2:250/9 for 2:250/1, not yet sent: Private + Local.
cp "$source/tests/fixtures/messages/replyaddr_kludge.msg" "$peer/area/2.msg"
printf '\001\001' | dd of="$peer/area/2.msg" bs=1 seek=186 conv=notrunc 2>/dev/null
(cd "$peer" && timeout 30 crashmail SETTINGS crashmail.prefs SCAN </dev/null >scan.out 2>&1) ||
  { cat "$peer/scan.out" >&2; fail "crashmail SCAN on the peer failed"; }
packets=("$peer"/outb/*.out)
[ ${#packets[@]} -eq 1 ] && [ -f "${packets[0]}" ] || fail "the peer's outbound holds no netmail packet"

# The node's daemon as ftn, with a service's plain environment (the exec line
# gets it too), then the peer's, which polls the node at once.
(cd / && exec "${as_ftn[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
   timeout 120 binkd -s "$root/etc/binkd/binkd.cfg" </dev/null >>"$root/var/log/binkd/binkd.out" 2>&1) &
pids+=($!)
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port_node") 2>/dev/null && break
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port_node") 2>/dev/null || fail "the node's binkd does not listen on $port_node"
(cd "$peer" && exec timeout 120 binkd -P 2:250/1 "$peer/binkd.cfg" </dev/null >>"$peer/binkd.out" 2>&1) &
pids+=($!)

# Done when the node's netmail holds the formatted message and the toss ran.
formatted=""
log=$root/var/log/ftn/zephanor.log
for _ in $(seq 1 300); do
  for m in "$spool"/netmail/*.msg; do
    [ -f "$m" ] && tail -c +191 "$m" | grep -qa '^@QORMADDR ' && formatted=$m
  done
  [ -n "$formatted" ] && grep -qa 'Dropping system errorlevel: 1' "$log" 2>/dev/null && break
  sleep 0.2
done
[ -n "$formatted" ] || fail "no formatted message in the node's netmail directory"
tr -d '\r' <"$log" | grep -q 'Dropping system errorlevel: 1$' || fail "zephanor's log shows no run that formatted"

# The packet went over binkp, not around it, and the toss ran as ftn.
grep -q 'rcvd: .*\.pkt' "$root/var/log/binkd/binkd.log" || fail "the node's binkd logs no packet received"
# zephanor-toss ends with zephanor's code: 0 or 1 (rc=256) are successes.
rcs=$(sed -n 's/^.*\] rc=\([0-9]*\)$/\1/p' "$root/var/log/binkd/binkd.log" | sort -u | tr '\n' ' ')
[ "$rcs" = "256 " ] || fail "zephanor-toss did not end with exit code 1 each time it ran: rc=$rcs"
[ -z "$(ls "$peer"/outb/*.out 2>/dev/null || true)" ] || fail "the peer's packet was not sent: $(ls -A "$peer/outb")"
[ -z "$(ls "$spool"/inb/*.pkt 2>/dev/null || true)" ] || fail "crashmail left the packet in the inbound"
[ ! -e "$prefs.busy" ] || fail "crashmail left its lock $prefs.busy"
if grep -q 'Error' "$spool/crashmail/crashmail.log"; then fail "crashmail logged an error"; fi
for f in "$formatted" "$log"; do
  [ "$(stat -c %u:%g "$f")" = "$uid:$gid" ] || fail "$f is not ftn's: $(stat -c %U:%G "$f")"
done
[ "$(cd "$root/etc/ftn" && echo *)" = "QORM.CFG zephanor-toss" ] || fail "the run wrote into /etc/ftn: $(ls -A "$root/etc/ftn")"
[ -z "$(ls -A "$root/var/lib/zephanor")" ] || fail "the run left $(ls -A "$root/var/lib/zephanor") in its main directory"
# The message as zephanor formats it: the reply address first, the text, the
# note kludge that names the node.
body=$(tail -c +191 "$formatted")
[[ $body == $'@QORMADDR jane@example.org\r\r\n'* ]] || fail "the formatted message does not start with the @QORMADDR line"
grep -qaF $'where do I find the current node list?\r' "$formatted" || fail "the formatted message lost its text"
tail -n 1 "$formatted" | grep -qa $'^\x01NOTE: ZEPHANOR \\[V4.00\\] via 2:250/1, .* LOC\r$' ||
  fail "the formatted message does not end with the NOTE kludge"
echo "node test passed: $(basename "$formatted") came over binkp from 2:250/9, was tossed by crashmail and formatted, as uid $uid"

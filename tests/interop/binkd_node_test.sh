#!/usr/bin/env bash
# A whole FidoNet node on loopback: binkd of 2:250/9 polls binkd of 2:250/1
# and sends it a netmail packet over binkp; the receiver's exec line (the
# shipped binkd-exec.cfg) runs the shipped zephanor-toss, which has crashmail
# toss the packet into the netmail directory (the shipped
# crashmail-netmail.prefs) and zephanor format it there. Both daemons and
# everything they start are stopped by the test, however it ends.
# Usage: binkd_node_test.sh <zephanor> <source dir>
set -euo pipefail
export LC_ALL=C
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$2
examples=$source/packaging/examples
for tool in binkd crashmail timeout; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-node-XXXXXX")
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap stop EXIT
fail() {
  {
    echo "FAIL: $*"
    for f in "$scratch"/*/binkd.log "$scratch"/*/crashmail.log "$scratch"/node/zephanor.out \
             "$scratch"/node/toss.err "$scratch"/node/log/zephanor.log; do
      [ -f "$f" ] && { echo "--- $f"; tr -d '\r' <"$f" | tail -n 30; }
    done
  } >&2
  exit 1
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
binkd_cfg() { # dir, own address, port, other address, other port
  cat >"$1/binkd.cfg" <<CFG
domain fidonet $1/outb 2
address $2@fidonet
sysname "ZEPHANOR test $2"
sysop "Sysop"
location "loopback"
nodeinfo 115200,TCP,BINKP
iport $3
oport $3
log $1/binkd.log
loglevel 6
conlog 0
pid-file $1/binkd.pid
inbound $1/inb
inbound-nonsecure $1/inb-unsecure
temp-inbound $1/inb-tmp
try 1
hold 5s
node $4@fidonet 127.0.0.1:$5 secret
CFG
}

# The node, 2:250/1: the package's layout under $node, the shipped fragments
# with their paths moved there.
node=$scratch/node
mkdir -p "$node"/{outb,inb,inb-unsecure,inb-tmp,spool/netmail,etc,main,log,tmp,bad}
binkd_cfg "$node" 2:250/1 "$port_node" 2:250/9 "$port_peer"
install -m 755 "$examples/zephanor-toss" "$node/zephanor-toss"
sed "s|/etc/ftn/zephanor-toss|$node/zephanor-toss|" "$examples/binkd-exec.cfg" >>"$node/binkd.cfg"
grep -q "^exec \"$node/zephanor-toss\" " "$node/binkd.cfg" || fail "binkd-exec.cfg names no /etc/ftn/zephanor-toss"
{
  echo 'SYSOP "Sysop"'
  echo "LOGFILE \"$node/crashmail.log\""
  echo 'LOGLEVEL 3'
  echo "TEMPDIR \"$node/tmp\""
  echo "CREATEPKTDIR \"$node/tmp\""
  echo "OUTBOUND \"$node/outb\""
  echo "PACKETDIR \"$node/outb\""
  sed -e "s|/var/spool/ftn/inb|$node/inb|" -e "s|/var/spool/ftn/netmail|$node/spool/netmail|" \
    "$examples/crashmail-netmail.prefs"
  echo 'AREA "BAD" 2:250/1 MSG "'"$node/bad"'"'
} >"$node/crashmail.prefs"
tr -d '\r' <"$examples/qorm-fragment.cfg" |
  sed -e "s|^OUTBOUND .*|OUTBOUND $node/spool/netmail|" -e "s|^LOGFILEPATH .*|LOGFILEPATH $node/log|" \
  >"$node/etc/QORM.CFG"
grep -q "^OUTBOUND $node/spool/netmail\$" "$node/etc/QORM.CFG" || fail "qorm-fragment.cfg has no OUTBOUND"

# The peer, 2:250/9: crashmail packs a netmail message for 2:250/1 into its
# outbound, where its binkd finds it.
peer=$scratch/peer
mkdir -p "$peer"/{outb,inb,inb-unsecure,inb-tmp,area,tmp,bad}
binkd_cfg "$peer" 2:250/9 "$port_peer" 2:250/1 "$port_node"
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

# The node's daemon, then the peer's, which polls the node at once. binkd
# runs the exec line with the daemon's environment: the node's layout.
start_binkd() { # dir, extra options...
  local dir=$1
  shift
  (cd "$dir" && exec env CRASHMAIL_PREFS="$node/crashmail.prefs" ZEPHANOR_ETC="$node/etc" \
     ZEPHANOR="$node/main" ZEPHANOR_OUT="$node/zephanor.out" ZEPHANOR_SCREEN=transcript \
     PATH="$(dirname "$bin"):$PATH" timeout 120 binkd "$@" "$dir/binkd.cfg" \
     </dev/null >>"$dir/binkd.out" 2>&1) &
  pids+=($!)
}
start_binkd "$node" -s
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port_node") 2>/dev/null && break
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port_node") 2>/dev/null || fail "the node's binkd does not listen on $port_node"
start_binkd "$peer" -P 2:250/1

# Done when the node's netmail holds the formatted message and the toss ran.
formatted=""
for _ in $(seq 1 300); do
  for m in "$node"/spool/netmail/*.msg; do
    [ -f "$m" ] && tail -c +191 "$m" | grep -qa '^@QORMADDR ' && formatted=$m
  done
  [ -n "$formatted" ] && grep -qa 'Dropping system errorlevel: 1' "$node/log/zephanor.log" 2>/dev/null && break
  sleep 0.2
done
[ -n "$formatted" ] || fail "no formatted message in the node's netmail directory"
tr -d '\r' <"$node/log/zephanor.log" | grep -q 'Dropping system errorlevel: 1$' || fail "zephanor's log shows no run that formatted"

# The packet went over binkp, not around it.
grep -q 'rcvd: .*\.pkt' "$node/binkd.log" || fail "the node's binkd logs no packet received"
[ -z "$(ls "$peer"/outb/*.out 2>/dev/null || true)" ] || fail "the peer's packet was not sent: $(ls -A "$peer/outb")"
[ -z "$(ls "$node"/inb/*.pkt 2>/dev/null || true)" ] || fail "crashmail left the packet in the inbound"
# The message as zephanor formats it: the reply address first, the text, the
# note kludge that names the node.
body=$(tail -c +191 "$formatted")
[[ $body == $'@QORMADDR jane@example.org\r\r\n'* ]] || fail "the formatted message does not start with the @QORMADDR line"
grep -qaF $'where do I find the current node list?\r' "$formatted" || fail "the formatted message lost its text"
tail -n 1 "$formatted" | grep -qa $'^\x01NOTE: ZEPHANOR \\[V4.00\\] via 2:250/1, .* LOC\r$' ||
  fail "the formatted message does not end with the NOTE kludge"
echo "node test passed: $(basename "$formatted") came over binkp from 2:250/9, was tossed by crashmail and formatted"

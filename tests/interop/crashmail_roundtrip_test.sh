#!/usr/bin/env bash
# A message formatted by zephanor must still be readable by other FidoNet
# software. crashmail scans the formatted *.msg out of its netmail area into a
# packet, then tosses that packet into a second netmail area; the tossed
# message must carry zephanor's text byte for byte, and From, To, Subject,
# date and addresses unchanged.
set -euo pipefail
export LC_ALL=C
bin=$1
fixtures=$2
crashmail=/usr/bin/crashmail
[ -x "$crashmail" ] || { echo "crashmail is not installed: skipped"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-interop-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { { echo "FAIL [$name]: $*"; [ -f "$dir/crashmail.out" ] && cat "$dir/crashmail.out"; } >&2; exit 1; }
# A NUL-padded header field (crashmail leaves stray bytes behind the NUL).
field() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null | tr '\0' '\n' | head -n 1; }
only_file() {
  local files=("$1"/$2)
  [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "expected one $2 in $1, found: ${files[*]}"
  echo "${files[0]}"
}

# Two crashmail systems: 2:250/9 sends the message to 2:250/1.
prefs() { # file, own address, netmail area, outbound, log name
  cat > "$1" <<PREFS
SYSOP "Sysop"
LOGFILE "$5.log"
LOGLEVEL 3
STATSFILE "$5.stats"
INBOUND "inb"
OUTBOUND "$4"
PACKETDIR "$4"
TEMPDIR "tmp"
CREATEPKTDIR "tmp"
AKA $2
NODE 2:250/1 "" ""
ROUTE "*:*/*.*" "2:250/1" $2
NETMAIL "NETMAIL" $2 MSG "$3"
AREA "BAD" $2 MSG "bad"
PREFS
}

# fixture | reply address | a text line it keeps | From | To | Subject
cases=(
  "replyaddr_kludge|jane@example.org|where do I find the current node list?|Gateway User|Sysop|Question about the node list"
  "crashmail_reply_to|jane@example.org|please answer by e-mail.|Jane Roe|Sysop|Node list question"
)

for c in "${cases[@]}"; do
  IFS='|' read -r name addr line from to subject <<<"$c"
  dir=$scratch/$name
  mkdir -p "$dir"/{netmail,area,outb,inb,tossed,bad,tmp}
  cd "$dir"

  printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n' > QORM.CFG
  cp "$fixtures/messages/$name.msg" netmail/2.msg
  rc=0
  ZEPHANOR_SCREEN=transcript ZEPHANOR=. "$bin" </dev/null >zephanor.out 2>&1 || rc=$?
  [ "$rc" -eq 1 ] || { cat zephanor.out; fail "zephanor exit code $rc, expected 1"; }

  formatted=netmail/2.msg
  body=$(tail -c +191 "$formatted" | od -An -c | tr -s ' \n' ' ')
  head_line=$(printf '@QORMADDR %s\r\r\n' "$addr" | od -An -c | tr -s ' \n' ' ')
  [[ $body == "$head_line"* ]] || fail "formatted message does not start with the @QORMADDR line"
  tail -c +191 "$formatted" | grep -qaF -- "$line"$'\r' || fail "formatted message lost: $line"
  tail -n 1 "$formatted" | grep -qa $'^\x01NOTE: ZEPHANOR \\[V4.00\\] via 2:250/1, .* LOC\r$' \
    || fail "formatted message does not end with the NOTE kludge"

  # crashmail exports only messages written on its own system and not yet sent:
  # in its copy the attributes become Private + Local.
  cp "$formatted" area/2.msg
  printf '\001\001' | dd of=area/2.msg bs=1 seek=186 conv=notrunc 2>/dev/null

  prefs export.prefs 2:250/9 area outb export
  prefs toss.prefs 2:250/1 tossed tossed.outb toss
  mkdir tossed.outb

  "$crashmail" SETTINGS export.prefs SCAN >crashmail.out 2>&1 || fail "crashmail SCAN failed"
  packet=$(only_file outb '*.out')
  cp "$packet" inb/00000001.pkt
  "$crashmail" SETTINGS toss.prefs TOSS NOSECURITY >>crashmail.out 2>&1 || fail "crashmail TOSS failed"
  tossed=$(only_file tossed '*.msg')

  [ "$(field "$tossed" 0 36)" = "$from" ] || fail "From is '$(field "$tossed" 0 36)'"
  [ "$(field "$tossed" 36 36)" = "$to" ] || fail "To is '$(field "$tossed" 36 36)'"
  [ "$(field "$tossed" 72 72)" = "$subject" ] || fail "Subject is '$(field "$tossed" 72 72)'"
  [ "$(field "$tossed" 144 20)" = "$(field "$formatted" 144 20)" ] || fail "date changed"
  # dest node, orig node, cost, orig net, dest net, dest zone, orig zone
  cmp -s <(dd if="$tossed" bs=1 skip=166 count=16 2>/dev/null) \
         <(dd if="$formatted" bs=1 skip=166 count=16 2>/dev/null) || fail "addresses changed"
  # zephanor ends the text without a NUL, so crashmail reads it up to the end
  # of the file. The tossed text is zephanor's text, then crashmail's Via line.
  size=$(( $(stat -c %s "$formatted") - 190 ))
  cmp -s -n "$size" <(tail -c +191 "$tossed") <(tail -c +191 "$formatted") \
    || fail "tossed text differs from the formatted text"
  echo "ok [$name]"
done

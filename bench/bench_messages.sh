# Sourced by the whole-run benchmarks: the realistic message they all use
# (about 40 lines, four kludges, 2.4 KB) and the main directory they run in.

# write_sample FILE: the one message, copied under every number.
write_sample() {
  {
    printf 'John Doe'; head -c 28 /dev/zero
    printf 'Sysop'; head -c 31 /dev/zero
    printf 'Question about the node list'; head -c 44 /dev/zero
    printf '22 Dec 26  14:02:31'; head -c 1 /dev/zero
    head -c 26 /dev/zero
    printf '\001INTL 2:250/1 2:250/9\r\001MSGID: 2:250/9 5f3a2b11\r'
    printf '\001REPLYADDR jane@example.org\r\001PID: Tosser 1.2\r'
    for i in $(seq 1 36); do printf 'Line %02d of an ordinary netmail message, some words of text.\r' "$i"; done
    printf 'SEEN-BY: 250/1\r'
    head -c 1 /dev/zero
  } > "$1"
}

# fill_main WORK COUNT MODE SAMPLE: a main directory with COUNT copies of
# SAMPLE in netmail/ and an empty out/; MODE writeto adds WRITETO OUT.
fill_main() {
  local work=$1 count=$2 mode=$3 sample=$4
  rm -rf "$work"
  mkdir -p "$work/netmail" "$work/out"
  printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n' > "$work/QORM.CFG"
  if [ "$mode" = writeto ]; then printf 'WRITETO OUT\r\n' >> "$work/QORM.CFG"; fi
  seq -f "$work/netmail/%g.msg" 1 "$count" |
    xargs -d '\n' -n 256 sh -c 'tee "$@" < "$0" > /dev/null' "$sample"
}

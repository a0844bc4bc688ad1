#!/usr/bin/env bash
# Whole runs of zephanor over generated netmail of realistic size (about 40
# lines, a few kludges), in place and in WriteTo mode, each beside a baseline
# that only copies the same files, so the figure is a ratio; with the peak
# memory of each run.
#   bench/whole_run.sh build/zephanor [counts...]     (default: 1000 4002)
set -euo pipefail
bin=$(realpath "$1"); shift
counts=("${@:-1000 4002}")
read -r -a counts <<< "${counts[*]}"
dir=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# One message, copied under every number.
sample="$dir/sample.msg"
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
} > "$sample"

prepare() {
  local count=$1 writeto=$2
  rm -rf "$dir/work" "$dir/copy"; mkdir -p "$dir/work/netmail"
  printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n' > "$dir/work/QORM.CFG"
  if [ -n "$writeto" ]; then printf 'WRITETO OUT\r\n' >> "$dir/work/QORM.CFG"; mkdir "$dir/work/out"; fi
  for i in $(seq 1 "$count"); do cp "$sample" "$dir/work/netmail/$i.msg"; done
  sync
}

printf '%-9s %8s %12s %12s %7s %10s\n' mode messages "copy (s)" "zephanor (s)" ratio "peak KiB"
for count in "${counts[@]}"; do
  for mode in "in place" WriteTo; do
    prepare "$count" "$([ "$mode" = WriteTo ] && echo yes || true)"
    t0=$(now); cp -r "$dir/work/netmail" "$dir/copy"; sync; t1=$(now)
    t2=$(now)
    (cd "$dir/work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript \
       /usr/bin/time -q -f "%M" -o "$dir/rss" "$bin" </dev/null >/dev/null) || true
    t3=$(now)
    copy=$(elapsed "$t0" "$t1"); run=$(elapsed "$t2" "$t3")
    printf '%-9s %8d %12s %12s %7s %10s\n' "$mode" "$count" "$copy" "$run" \
      "$(awk -v a="$copy" -v b="$run" 'BEGIN { printf "%.1f", b / a }')" "$(cat "$dir/rss")"
  done
done

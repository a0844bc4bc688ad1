#!/usr/bin/env bash
# Times whole runs of zephanor over 4,002 generated messages, in place and in
# WriteTo mode, and reports the peak memory of each run.
#   bench/whole_run.sh build/zephanor [messages]
set -euo pipefail
bin=$(realpath "$1")
count=${2:-4002}
dir=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

make_messages() {
  local target=$1
  mkdir -p "$target"
  # One sample message, copied under every number.
  local sample="$dir/sample.bin"
  {
    printf 'John Doe'; head -c 28 /dev/zero
    printf 'Sysop'; head -c 31 /dev/zero
    printf 'Benchmark'; head -c 63 /dev/zero
    printf '22 Dec 26  14:02:31'; head -c 1 /dev/zero
    head -c 26 /dev/zero
    printf '\001MSGID: 2:250/9 5f3a2b11\r\001REPLYADDR jane@example.org\r'
    for i in $(seq 1 40); do printf 'Line %02d of an ordinary netmail message text.\r' "$i"; done
    head -c 1 /dev/zero
  } > "$sample"
  for i in $(seq 1 "$count"); do cp "$sample" "$target/$i.msg"; done
}

run_once() {
  local label=$1
  rm -rf "$dir/work"; mkdir -p "$dir/work"
  printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n%s' "$2" > "$dir/work/QORM.CFG"
  make_messages "$dir/work/netmail"
  [ -n "$2" ] && mkdir -p "$dir/work/out"
  local start end
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    (cd "$dir/work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript /usr/bin/time -q -f "%M" -o "$dir/rss" "$bin" </dev/null >/dev/null) || true
  else
    (cd "$dir/work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript "$bin" </dev/null >/dev/null) || true
    echo "?" > "$dir/rss"
  fi
  end=$(date +%s.%N)
  printf '%-10s %5d messages  %6.2f s  peak %s KiB\n' "$label" "$count" "$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')" "$(cat "$dir/rss")"
}

run_once "in place" ""
run_once "WriteTo" $'WRITETO OUT\r\n'

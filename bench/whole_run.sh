#!/usr/bin/env bash
# Whole runs of zephanor over generated netmail of realistic size (about 40
# lines, four kludges, 2.4 KB), each beside
#   baseline  bench/durable_baseline.cc: one fsync per message (in place:
#             read, temporary of the same bytes, fsync, rename over; WriteTo:
#             durable copy under a new number, fsync of the directory, delete
#             of the incoming file),
#   floor     the same program's one-flush durable floor: every message read
#             and written to a temporary, all flushed by one syncfs, placed,
#             the directories flushed once,
#   cp -r     a plain copy of the netmail directory, not made durable,
# in rounds, the order of the methods rotated from round to round so that a
# busy neighbour hits each alike, every run on a freshly written and synced
# directory.
#   1. wall time on the real disk: 4,002 messages in place, 2,000 in WriteTo;
#   2. CPU (user + system) per message on tmpfs at 500 and 4,002 messages,
#      both modes;
#   3. peak resident memory of every run; directory listings per run
#      (strace, when installed).
# Figures are medians [min-max] over the rounds; the targets at the end are
# judged on medians (ratios of minima beside them). "Within 10 %" and "flat"
# are read as growing by at most 10 % from the smaller count to the larger.
#   cmake --build BUILD --target zephanor zephanor_whole_run_tools
#   bench/whole_run.sh BUILD
# Environment: ROUNDS (7), DISK_DIR (/var/tmp; must not be tmpfs), SHM_DIR
# (/dev/shm), DISK_INPLACE (4002), DISK_WRITETO (2000), SHM_COUNTS (500 4002),
# RESULTS (a file to keep every run's raw figures in).
set -euo pipefail
. "$(dirname "$0")/bench_messages.sh"
build=$(realpath "${1:?usage: bench/whole_run.sh BUILD-DIR}")
bin=$build/zephanor
baseline=$build/bench/zephanor_durable_baseline
stats=$build/bench/zephanor_run_stats
for tool in "$bin" "$baseline" "$stats"; do
  [ -x "$tool" ] || { echo "missing $tool: cmake --build $build --target zephanor zephanor_whole_run_tools" >&2; exit 2; }
done
rounds=${ROUNDS:-7}
read -r -a shm_counts <<< "${SHM_COUNTS:-500 4002}"
disk_inplace=${DISK_INPLACE:-4002}
disk_writeto=${DISK_WRITETO:-2000}
disk=$(mktemp -d "${DISK_DIR:-/var/tmp}/zephanor-bench-XXXXXX")
shm=$(mktemp -d "${SHM_DIR:-/dev/shm}/zephanor-bench-XXXXXX")
trap 'if [ -n "${RESULTS:-}" ]; then cp "$disk/results" "$RESULTS"; fi; rm -rf "$disk" "$shm"' EXIT
if [ "$(findmnt -n -o FSTYPE -T "$disk")" = tmpfs ]; then
  echo "DISK_DIR $disk is on tmpfs; give a directory on a real disk" >&2
  exit 2
fi
results=$disk/results
: > "$results"

sample=$disk/sample.msg
write_sample "$sample"

# prepare WORK COUNT MODE: a main directory with COUNT messages in netmail/,
# an empty out/, all of it on the disk before the clock starts.
prepare() {
  fill_main "$1" "$2" "$3" "$sample"
  sync -f "$1"
}

# check WORK COUNT MODE METHOD: the run did its whole job.
check() {
  local work=$1 count=$2 mode=$3 method=$4 left copied
  left=$(find "$work/netmail" -name '*.msg' | wc -l)
  copied=$(find "$work/out" -name '*.msg' | wc -l)
  if [ "$method" = zephanor ] && ! grep -q "Total messages formatted: $count of $count" "$work/zephanor.log"; then
    echo "zephanor did not format all $count messages ($work)" >&2; exit 1
  fi
  if [ "$mode" = writeto ] && [ "$method" != cp ] && { [ "$left" -ne 0 ] || [ "$copied" -ne "$count" ]; }; then
    echo "$method $mode: $copied copied, $left left of $count ($work)" >&2; exit 1
  fi
}

# measure WHERE MODE COUNT METHOD ROUND: one timed run on a fresh directory,
# its figures appended to the results as
#   WHERE/MODE/COUNT/METHOD ROUND COUNT wall_us user_us sys_us maxrss_kib
measure() {
  local where=$1 mode=$2 count=$3 method=$4 round=$5 base rc=0
  if [ "$where" = disk ]; then base=$disk; else base=$shm; fi
  local work=$base/work
  prepare "$work" "$count" "$mode"
  case $method in
    zephanor)
      (cd "$work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript \
        "$stats" "$base/stats" "$bin" < /dev/null > /dev/null) || rc=$?
      if [ "$rc" -ne 1 ]; then echo "zephanor exited $rc, not 1 ($work)" >&2; exit 1; fi ;;
    baseline|floor)
      local how=$mode
      if [ "$method" = floor ]; then how=floor-$mode; fi
      if [ "$mode" = inplace ]; then
        "$stats" "$base/stats" "$baseline" "$how" "$work/netmail"
      else
        "$stats" "$base/stats" "$baseline" "$how" "$work/netmail" "$work/out"
      fi ;;
    cp) "$stats" "$base/stats" cp -r "$work/netmail" "$work/copy" ;;
  esac
  check "$work" "$count" "$mode" "$method"
  echo "$where/$mode/$count/$method $round $count $(cat "$base/stats")" >> "$results"
}

# rotate N WORDS...: the words shifted left by N.
rotate() {
  local n=$1; shift
  local words=("$@") i
  for ((i = 0; i < ${#words[@]}; i++)); do printf '%s ' "${words[(i + n) % ${#words[@]}]}"; done
}

echo "rounds: $rounds; disk: $disk ($(findmnt -n -o FSTYPE -T "$disk")); tmpfs: $shm" >&2
for ((round = 1; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  for method in $(rotate "$round" zephanor baseline floor cp); do
    measure disk inplace "$disk_inplace" "$method" "$round"
    measure disk writeto "$disk_writeto" "$method" "$round"
  done
  for method in $(rotate "$round" zephanor cp); do
    for count in "${shm_counts[@]}"; do
      measure shm inplace "$count" "$method" "$round"
      measure shm writeto "$count" "$method" "$round"
    done
  done
done

# listings WORK COUNT MODE: "calls listings" of one run, and the directories
# listed (with how often) in $shm/listed. A listing is the first getdents64
# on a descriptor since it was opened, duplicated or rewound; a large
# directory takes several calls.
listings() {
  local work=$1 count=$2 mode=$3
  prepare "$work" "$count" "$mode"
  (cd "$work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript \
    strace -f -qq -e trace=open,openat,dup,fcntl,lseek,getdents64 -o "$shm/trace" "$bin" \
    < /dev/null > /dev/null) || true
  check "$work" "$count" "$mode" zephanor
  awk -v work="$work" -v listed="$shm/listed" '
    function fdof(s) { sub(/^[a-z0-9]+\(/, "", s); sub(/,.*/, "", s); return s }
    { sub(/^[0-9]+ +/, "") }
    /^open(at)?\(/ && / = [0-9]+$/ {
      name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name)
      at = fdof($0)
      if (name !~ /^\// && at in path) name = path[at] "/" name
      path[$NF] = name; fresh[$NF] = 1
    }
    /^(dup\(|fcntl\([0-9]+, F_DUPFD)/ && / = [0-9]+$/ { path[$NF] = path[fdof($0)]; fresh[$NF] = 1 }
    /^lseek\([0-9]+, 0, SEEK_SET\)/ { fresh[fdof($0)] = 1 }
    /^getdents64\(/ {
      calls++; fd = fdof($0)
      if (fresh[fd]) { lists++; fresh[fd] = 0; p = path[fd]; sub(work, "<main>", p); seen[p]++ }
    }
    END {
      printf "" > listed
      for (p in seen) print "    " seen[p] " x " p > listed
      print calls + 0, lists + 0
    }' "$shm/trace"
}

# stat_of KEY AWK-EXPR: "median min max" of the expression over the key's rounds.
stat_of() {
  awk -v k="$1" '$1 == k { print '"$2"' }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit 1
           m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}
wall='$4 / 1e6'
wall_per_msg='$4 / $3'
cpu_per_msg='($5 + $6) / $3'
rss='$7'

row() {
  local key=$1 w c r where mode count method
  IFS=/ read -r where mode count method <<< "$key"
  read -r -a w <<< "$(stat_of "$key" "$wall")"
  read -r -a c <<< "$(stat_of "$key" "$cpu_per_msg")"
  read -r -a r <<< "$(stat_of "$key" "$rss")"
  printf '%-8s %6d  %-9s %6.3f [%6.3f-%6.3f] %8.1f %7.1f [%5.1f-%5.1f] %d-%d\n' \
    "$mode" "$count" "$method" "${w[0]}" "${w[1]}" "${w[2]}" \
    "$(awk -v s="${w[0]}" -v n="$count" 'BEGIN { print s * 1e6 / n }')" \
    "${c[0]}" "${c[1]}" "${c[2]}" "${r[1]}" "${r[2]}"
}
header() {
  printf '%s\n' "$1"
  printf '%-8s %6s  %-9s %-22s %8s %-21s %s\n' mode msgs method "wall s, med [min-max]" "us/msg" \
    "CPU us/msg [min-max]" "peak KiB"
}

echo
header "Real disk ($(findmnt -n -o FSTYPE -T "$disk") under ${DISK_DIR:-/var/tmp}), $rounds rounds:"
for method in zephanor baseline floor cp; do row "disk/inplace/$disk_inplace/$method"; done
for method in zephanor baseline floor cp; do row "disk/writeto/$disk_writeto/$method"; done
echo
header "tmpfs (${SHM_DIR:-/dev/shm}), $rounds rounds:"
for mode in inplace writeto; do
  for count in "${shm_counts[@]}"; do
    for method in zephanor cp; do row "shm/$mode/$count/$method"; done
  done
done

echo
echo "Directory listings of one zephanor run (tmpfs):"
if command -v strace > /dev/null; then
  printf '%-8s %6s %15s %9s\n' mode msgs "getdents64 calls" listings
  for mode in inplace writeto; do
    for count in "${shm_counts[@]}"; do
      read -r calls lists <<< "$(listings "$shm/work" "$count" "$mode")"
      printf '%-8s %6d %15d %9d\n' "$mode" "$count" "$calls" "$lists"
      echo "$mode $count $lists" >> "$shm/listings"
      if [ "$count" = "${shm_counts[${#shm_counts[@]} - 1]}" ]; then sort -k3 "$shm/listed"; fi
    done
  done
else
  echo "  skipped: strace is not installed (apt-get install -y strace)"
fi

# judge VALUE LIMIT: "met" when VALUE <= LIMIT, else by how much not.
judge() {
  awk -v v="$1" -v l="$2" 'BEGIN { if (v <= l) print "met"; else printf "MISSED by %.0f %%\n", (v / l - 1) * 100 }'
}

# compare NAME KEY-A KEY-B AWK-EXPR LIMIT: A / B of the expression, as a
# ratio of medians (the verdict) and of minima (what the quietest rounds give).
compare() {
  local name=$1 a b med min
  read -r -a a <<< "$(stat_of "$2" "$4")"
  read -r -a b <<< "$(stat_of "$3" "$4")"
  med=$(awk -v x="${a[0]}" -v y="${b[0]}" 'BEGIN { printf "%.2f", x / y }')
  min=$(awk -v x="${a[1]}" -v y="${b[1]}" 'BEGIN { printf "%.2f", x / y }')
  printf '  %-48s %6s %6s  <= %-4s %s (minima: %s)\n' "$name" "$med" "$min" "$5" \
    "$(judge "$med" "$5")" "$(judge "$min" "$5")"
}

echo
echo "Targets: ratio of medians (judged), of minima"
compare "in place $disk_inplace on disk, zephanor / baseline" \
  "disk/inplace/$disk_inplace/zephanor" "disk/inplace/$disk_inplace/baseline" "$wall" 0.5
compare "WriteTo $disk_writeto on disk, zephanor / baseline" \
  "disk/writeto/$disk_writeto/zephanor" "disk/writeto/$disk_writeto/baseline" "$wall" 0.5
compare "in place $disk_inplace on disk, zephanor / floor" \
  "disk/inplace/$disk_inplace/zephanor" "disk/inplace/$disk_inplace/floor" "$wall" 1.10
compare "WriteTo $disk_writeto on disk, zephanor / floor" \
  "disk/writeto/$disk_writeto/zephanor" "disk/writeto/$disk_writeto/floor" "$wall" 1.10
for mode in inplace writeto; do
  for count in "${shm_counts[@]}"; do
    compare "$mode $count, CPU per message, zephanor / cp -r" \
      "shm/$mode/$count/zephanor" "shm/$mode/$count/cp" "$cpu_per_msg" 2.0
  done
done
small=${shm_counts[0]}
large=${shm_counts[${#shm_counts[@]} - 1]}
for mode in inplace writeto; do
  compare "$mode, CPU per message at $large / at $small" \
    "shm/$mode/$large/zephanor" "shm/$mode/$small/zephanor" "$cpu_per_msg" 1.10
  compare "$mode, wall per message at $large / at $small" \
    "shm/$mode/$large/zephanor" "shm/$mode/$small/zephanor" "$wall_per_msg" 1.10
  compare "$mode, peak memory at $large / at $small" \
    "shm/$mode/$large/zephanor" "shm/$mode/$small/zephanor" "$rss" 1.10
done
# "A handful" read as at most 10.
if [ -f "$shm/listings" ]; then
  while read -r mode count lists; do
    printf '  %-48s %6s %6s  <= %-4s %s\n' "$mode $count, directory listings per run" "$lists" "" 10 \
      "$(judge "$lists" 10)"
  done < "$shm/listings"
fi

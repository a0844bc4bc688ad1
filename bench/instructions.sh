#!/usr/bin/env bash
# The cost of one message in counts that do not move with the machine's load:
# user-space instructions (valgrind's cachegrind) and system calls (strace) of
# a whole run over COUNT generated messages on tmpfs, per message, beside
#   floor   bench/durable_baseline.cc's one-flush durable floor (every message
#           read and written to a temporary, one syncfs, placed),
#   cp -r   a plain copy of the netmail directory.
# Both modes: in place, and WriteTo into a second directory. Also the
# directories one run lists, and how often each (an ancestor should be
# listed at most once).
#   cmake --build BUILD --target zephanor zephanor_whole_run_tools
#   bench/instructions.sh BUILD
# Environment: COUNT (2000), SHM_DIR (/dev/shm).
set -euo pipefail
. "$(dirname "$0")/bench_messages.sh"
build=$(realpath "${1:?usage: bench/instructions.sh BUILD-DIR}")
bin=$build/zephanor
baseline=$build/bench/zephanor_durable_baseline
for tool in "$bin" "$baseline"; do
  [ -x "$tool" ] || { echo "missing $tool: cmake --build $build --target zephanor zephanor_whole_run_tools" >&2; exit 2; }
done
for tool in valgrind strace; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
count=${COUNT:-2000}
shm=$(mktemp -d "${SHM_DIR:-/dev/shm}/zephanor-instr-XXXXXX")
trap 'rm -rf "$shm"' EXIT

sample=$shm/sample.msg
write_sample "$sample"

prepare() { fill_main "$1" "$count" "$2" "$sample"; }

# command MODE METHOD WORK: the command line of one run.
command_of() {
  local mode=$1 method=$2 work=$3
  case $method in
    zephanor) echo "$bin" ;;
    floor)
      if [ "$mode" = inplace ]; then echo "$baseline floor-inplace $work/netmail"
      else echo "$baseline floor-writeto $work/netmail $work/out"; fi ;;
    cp) echo "cp -r $work/netmail $work/copy" ;;
  esac
}

# instructions MODE METHOD: user-space instructions of one run.
instructions() {
  local mode=$1 method=$2 work=$shm/work
  prepare "$work" "$mode"
  # shellcheck disable=SC2046
  (cd "$work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript valgrind --tool=cachegrind \
     --cache-sim=no --cachegrind-out-file=/dev/null $(command_of "$mode" "$method" "$work") \
     < /dev/null > /dev/null 2> "$shm/vg") || true
  sed -n 's/^==[0-9]*== I *refs: *//p' "$shm/vg" | tr -d ,
}

# syscalls MODE METHOD: system calls of one run.
syscalls() {
  local mode=$1 method=$2 work=$shm/work
  prepare "$work" "$mode"
  # shellcheck disable=SC2046
  (cd "$work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript strace -f -c -o "$shm/sc" \
     $(command_of "$mode" "$method" "$work") < /dev/null > /dev/null) || true
  awk '$NF == "total" { print $4 }' "$shm/sc"
}

per() { awk -v v="$1" -v n="$count" 'BEGIN { printf "%.1f", v / n }'; }

echo "$count messages on tmpfs; per message:"
printf '%-8s %-9s %14s %12s\n' mode method instructions syscalls
for mode in inplace writeto; do
  for method in zephanor floor cp; do
    i=$(instructions "$mode" "$method")
    s=$(syscalls "$mode" "$method")
    printf '%-8s %-9s %14s %12s\n' "$mode" "$method" \
      "$(awk -v v="$i" -v n="$count" 'BEGIN { printf "%.0f", v / n }')" "$(per "$s")"
  done
done

# The directories one run lists: the first getdents64 on a descriptor since it
# was opened (or copied from a directory's descriptor) counts as one listing
# of that directory.
echo
echo "Directories listed by one zephanor run in place (times, path):"
prepare "$shm/work" inplace
(cd "$shm/work" && ZEPHANOR=. ZEPHANOR_SCREEN=transcript \
  strace -f -qq -e trace=open,openat,fcntl,getdents64 -o "$shm/trace" "$bin" < /dev/null > /dev/null) || true
awk -v work="$shm/work" '
  { sub(/^[0-9]+ +/, "") }
  /^open(at)?\(/ && / = [0-9]+$/ {
    name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name)
    at = $0; sub(/^[a-z0-9]+\(/, "", at); sub(/,.*/, "", at)
    if (name !~ /^\// && at in path) name = path[at] "/" name
    path[$NF] = name; fresh[$NF] = 1
  }
  /^fcntl\([0-9]+, F_DUPFD/ && / = [0-9]+$/ {
    fd = $0; sub(/^fcntl\(/, "", fd); sub(/,.*/, "", fd)
    if (fd in path) { path[$NF] = path[fd]; fresh[$NF] = 1 }
  }
  /^getdents64\(/ {
    fd = $0; sub(/^[a-z0-9]+\(/, "", fd); sub(/,.*/, "", fd)
    if (fresh[fd]) { fresh[fd] = 0; p = path[fd]; sub(work, "<main>", p); seen[p]++ }
  }
  END { for (p in seen) printf "  %d x %s\n", seen[p], p }' "$shm/trace" | sort -k3

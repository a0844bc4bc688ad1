#!/usr/bin/env bash
# Runs the Windows build (zephanor.exe) under wine in a real terminal (tmux,
# 80 x 25), where wine gives it a console: in debug mode the framed session
# window and its title must be on the screen while the first pause waits, and
# the pause must answer Enter, Esc, "n" and "s" as on Linux, and Ctrl-C must
# stop the run its own way. After a run the screen behind the window is back,
# with "Completed!" behind the activity line. A message in code page 866 shows
# its names in Cyrillic in the console's cells.
# Usage: tmux_session_wine.sh <zephanor.exe> <fixtures dir>, with WINEPREFIX
# set to a prefix whose wineserver and desktop are running (tests/run-windows).
set -euo pipefail
export LC_ALL=C.UTF-8
exe=$1
fixtures=$2
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-wine-tmux-XXXXXX")
sock="zephanor-wine-test-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n' > "$dir/QORM.CFG"
mkdir "$dir/netmail"

screen() { tmux -L "$sock" capture-pane -p -t zeph; }
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text"; echo "--- screen ---"; screen; return 1
}
expect_line() {
  if ! screen | grep -qF -- "$1"; then
    echo "missing on screen: $1"; echo "--- screen ---"; screen; exit 1
  fi
}
# Starts zephanor.exe /DEBUG over one fresh message (by default
# replyaddr_kludge.msg) and waits for the first pause; the shell prints the
# exit code after it.
start_run() {
  local message=${1:-replyaddr_kludge.msg}
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -f "$dir/zephanor.sem" "$dir/zephanor.log"
  cp "$fixtures/messages/$message" "$dir/netmail/1.msg"
  tmux -L "$sock" -f /dev/null new-session -d -s zeph -x 80 -y 25 \
    "cd '$dir' && env ZEPHANOR=. WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all wine '$exe' /DEBUG 2>/dev/null; echo \"exit=\$?\"; sleep 60"
  tmux -L "$sock" set-option -t zeph status off >/dev/null
  wait_for "ENTER=Continue, S=Stop, N=Non-Stop"
}
# Presses a key once the given text shows that the run waits at a pause.
press() {
  wait_for "$2"
  wait_for "ENTER=Continue, S=Stop, N=Non-Stop"
  sleep 0.3
  tmux -L "$sock" send-keys -t zeph "$1"
}
formatted() { cmp -s "$fixtures"/messages/replyaddr_kludge.msg "$dir/netmail/1.msg" && return 1 || return 0; }

# Enter and Esc continue: three pauses (after the count, the message and the
# totals), then the normal end.
start_run
expect_line "╡ ZEPHANOR SESSION ACTIVITY WINDOW  {Esc} to Quit  {DEBUGGING MODE ON} ╞╗"
expect_line "╔"
expect_line "╚══════"
# The window's left frame stands in column 6, its right frame in column 79.
row=$(screen | sed -n '10p')
[ "${row:5:1}" = "║" ] || { echo "no left frame in column 6: '$row'"; exit 1; }
[ "${row:78:1}" = "║" ] || { echo "no right frame in column 79: '$row'"; exit 1; }
press Enter "1 Message Located!"
press Escape "Result:"
press Enter "Total Messages Formatted: 1 of 1"
wait_for "exit=1"
expect_line "■ Executing session activity...Completed!"
if screen | grep -qF "SESSION ACTIVITY WINDOW"; then
  echo "the session window is still on the screen"; screen; exit 1
fi
formatted || { echo "Enter and Esc: the message was not formatted"; exit 1; }
colours=$(tmux -L "$sock" capture-pane -e -p -t zeph)
# The final line: the bullet in light green, its text in light cyan (the
# console's attributes, as wine's console shows them).
if ! printf '%s' "$colours" | grep -q $'\e\[[0-9;]*92m■\e\[[0-9;]*96m.* sec. RUN completed at'; then
  echo "the final line is not light green and light cyan:"; printf '%s\n' "$colours" | cat -v; exit 1
fi

# "n" runs on without further pauses and formats the message.
start_run
press n "1 Message Located!"
wait_for "exit=1"
expect_line "■ Executing session activity...Completed!"
formatted || { echo "n: the message was not formatted"; exit 1; }

# "s" stops before the message: nothing formatted, exit code 0.
start_run
press s "1 Message Located!"
wait_for "exit=0"
if formatted; then echo "s: the message was formatted"; exit 1; fi

# Ctrl-C at a pause is a stop request, not the end of the process: no pause
# waits any more, and the run ends its own way, with its log and without its
# semaphore.
start_run
tmux -L "$sock" send-keys -t zeph C-c
wait_for "exit="
if ! screen | grep -qE '^exit=2$'; then echo "Ctrl-C: not a halt with exit code 2"; screen; exit 1; fi
grep -q 'Run INTERRUPTED by ' "$dir/zephanor.log" || { echo "Ctrl-C: the log does not say so"; exit 1; }
grep -q 'Run HALTED' "$dir/zephanor.log" || { echo "Ctrl-C: the log was not ended"; exit 1; }
[ ! -e "$dir/zephanor.sem" ] || { echo "Ctrl-C: the semaphore was left"; exit 1; }

# A message whose CHRS kludge names CP866: its header and kludge lines in
# Cyrillic, drawn into the console's cells.
start_run chrs_cp866.msg
press Enter "1 Message Located!"
wait_for "Result: From {ivan@example.org}, (Saved)"
expect_line "From: Иван Петров"
expect_line "Subj: Вопрос о нодлисте"
expect_line "☺PID: Почта 1.0"
press n "Result:"
wait_for "exit=1"
echo "ok"

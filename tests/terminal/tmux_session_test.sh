#!/usr/bin/env bash
# Runs zephanor in a real terminal (tmux, 80 x 25) in debug mode: while the
# first debug pause waits, the framed session window and its title must be on
# the screen; after the run the screen behind the window is back, with
# "Completed!" behind the activity line. A message in code page 866 shows its
# names in Cyrillic.
set -euo pipefail
export LC_ALL=C.UTF-8
bin=$1
fixtures=$2
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

sock="zephanor-test-$$"
dir=""
TMUX_TMPDIR=""
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$dir" "$TMUX_TMPDIR"; }
trap cleanup EXIT
dir=$(mktemp -d "${TMPDIR:-/tmp}/zephanor-tmux-XXXXXX")
# tmux's socket folder: a private one, removed afterwards. It is in /tmp
# whatever TMPDIR is, since a socket's path may have only about 100 bytes.
TMUX_TMPDIR=$(mktemp -d /tmp/zephanor-tmux-socket-XXXXXX)
export TMUX_TMPDIR

printf 'OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n' > "$dir/QORM.CFG"
mkdir "$dir/netmail"
cp "$fixtures"/messages/replyaddr_kludge.msg "$dir/netmail/1.msg"

screen() { tmux -L "$sock" capture-pane -p -t zeph; }
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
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

tmux -L "$sock" -f /dev/null new-session -d -s zeph -x 80 -y 25 \
  "cd '$dir' && env -u NO_COLOR ZEPHANOR=. TERM=xterm '$bin' /DEBUG; echo \"exit=\$?\"; sleep 60"
tmux -L "$sock" set-option -t zeph status off >/dev/null

wait_for "ENTER=Continue, S=Stop, N=Non-Stop"
expect_line "╡ ZEPHANOR SESSION ACTIVITY WINDOW  {Esc} to Quit  {DEBUGGING MODE ON} ╞╗"
expect_line "╔"
expect_line "╚══════"
# The window's left frame stands in column 6, its right frame in column 79.
row=$(screen | sed -n '10p')
[ "${row:5:1}" = "║" ] || { echo "no left frame in column 6: '$row'"; exit 1; }
[ "${row:78:1}" = "║" ] || { echo "no right frame in column 79: '$row'"; exit 1; }

for _ in 1 2 3 4; do
  tmux -L "$sock" send-keys -t zeph Enter
  sleep 0.3
done
wait_for "exit=1"
expect_line "■ Executing session activity...Completed!"
if screen | grep -qF "SESSION ACTIVITY WINDOW"; then
  echo "the session window is still on the screen"; screen; exit 1
fi

# A second run without pauses: the lines carry their colours, and the terminal
# settings are the same afterwards as before.
tmux -L "$sock" kill-server 2>/dev/null || true
rm -f "$dir/zephanor.sem"
cp "$fixtures"/messages/replyaddr_kludge.msg "$dir/netmail/2.msg"
tmux -L "$sock" -f /dev/null new-session -d -s zeph -x 80 -y 25 \
  "cd '$dir' && stty -g > before.stty && env -u NO_COLOR ZEPHANOR=. TERM=xterm '$bin'; echo \"exit=\$?\"; stty -g > after.stty; sleep 60"
tmux -L "$sock" set-option -t zeph status off >/dev/null
wait_for "exit="
expect_line "exit=1"
colours=$(tmux -L "$sock" capture-pane -e -p -t zeph)
# The final line: the bullet in light green, its text in light cyan.
if ! printf '%s' "$colours" | grep -q $'\e\[[0-9;]*92m■\e\[[0-9;]*96m.* sec. RUN completed at'; then
  echo "the final line is not light green and light cyan:"; printf '%s\n' "$colours" | cat -v; exit 1
fi
cmp -s "$dir/before.stty" "$dir/after.stty" || { echo "terminal settings changed by the run"; exit 1; }

# A message whose CHRS kludge names CP866, on a screen in code page 850: its
# header and kludge lines in Cyrillic, the window's frame as before.
tmux -L "$sock" kill-server 2>/dev/null || true
rm -f "$dir/zephanor.sem" "$dir"/netmail/*
cp "$fixtures"/messages/chrs_cp866.msg "$dir/netmail/1.msg"
tmux -L "$sock" -f /dev/null new-session -d -s zeph -x 80 -y 25 \
  "cd '$dir' && env ZEPHANOR=. TERM=xterm '$bin' /DEBUG --codepage=850; echo \"exit=\$?\"; sleep 60"
tmux -L "$sock" set-option -t zeph status off >/dev/null
wait_for "1 Message Located!"
tmux -L "$sock" send-keys -t zeph Enter
wait_for "Result: From {ivan@example.org}, (Saved)"
expect_line "From: Иван Петров"
expect_line "Subj: Вопрос о нодлисте"
expect_line "☺PID: Почта 1.0"
expect_line "╚══════"
# The run ends before the scratch folder goes.
tmux -L "$sock" send-keys -t zeph n
wait_for "exit=1"
echo "ok"

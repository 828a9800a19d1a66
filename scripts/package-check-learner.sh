#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Run by package-check.sh as a new user inside a virtual display: starts the
# installed program and, through its window as a learner would, chooses the
# 900-sentence course and puts the sentence playing into the notebook. The
# positions are the window's own (the "M" button, the notebook button).
set -euo pipefail

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
copy=$HOME/.local/share/orvalen/cEnglish.mdb
log=$HOME/orvalen.log

# No sound server is started behind the program's back: it plays on its
# silent clock, as on any machine without a sound device.
mkdir -p "$HOME/.config/pulse"
echo "autospawn = no" >"$HOME/.config/pulse/client.conf"

orvalen >"$log" 2>&1 &
pid=$!
finish() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$XDG_RUNTIME_DIR"
}
trap finish EXIT

fail() {
  echo "learner: $*" >&2
  echo "--- program output:" >&2
  cat "$log" >&2 || true
  exit 1
}

# until_ok SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds.
# The limits are generous: a loaded machine takes long to load the fonts.
until_ok() {
  local tries=$(($1 * 5))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    sleep 0.2
  done
  return 1
}
# The program's windows by their class: the one program on this display. (Its
# process id on the windows is not found every time.)
windows() { xdotool search --onlyvisible --class '^orvalen$' 2>/dev/null || true; }
one_window() { [[ $(windows | wc -l) -eq 1 ]]; }
# A function, so until_ok looks again each time (a "$(windows)" argument
# would be read once, before the first try).
some_window() { [[ -n $(windows) ]]; }
marks() {
  sqlite3 "file:$copy?mode=ro" \
    "SELECT (SELECT count(*) FROM en900 WHERE isreaded <> 0) + (SELECT count(*) FROM en365 WHERE isreaded <> 0)"
}
marked() { (($(marks) > 0)); }
# Message boxes (no sound device here, say) are answered with Enter.
answer_boxes() {
  for _ in 1 2 3 4 5; do
    one_window && return 0
    xdotool key Return
    sleep 0.5
  done
  one_window
}

until_ok 60 test -f "$copy" || fail "no learner's copy at $copy"
echo "learner: the learner's copy is at $copy"
until_ok 90 some_window || fail "no window within 90 s"
sleep 1
answer_boxes || fail "a message box does not go away"
main=$(windows | head -n1)
(($(marks) == 0)) || fail "the new learner's notebook is not empty"

for attempt in 1 2 3; do
  # The pop-up menu behind "M": 播放范围(&P), 英语900句(&9).
  xdotool mousemove --window "$main" 432 10 click 1
  sleep 1
  xdotool key p
  sleep 0.5
  xdotool key 9
  sleep 2
  answer_boxes || fail "a message box does not go away"
  # 保存到生句本: the notebook button at the right of the playing bar.
  xdotool mousemove --window "$main" 456 33 click 1
  if until_ok 15 marked; then
    echo "learner: $(marks) sentence(s) in the notebook, in the learner's copy"
    exit 0
  fi
  echo "learner: no mark yet (attempt $attempt)"
done
import -window root "$HOME/window.png" 2>/dev/null || true
fail "the notebook button left no mark in $copy"

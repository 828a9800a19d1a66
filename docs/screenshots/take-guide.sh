#!/bin/bash
# Takes the built-in guide's picture of the practice window (data/help/
# practice.png) from the real program under a virtual display, with a
# private sound server, driving it from the keyboard as a learner would:
# the pop-up menu's 练习窗口, a sentence chosen with the arrow keys, and the
# 跟读 drill started with F5. The guide's pictures of the comparison and the
# import are the README's (docs/screenshots), scaled to the help window.
# Needs xvfb, xdotool, imagemagick and pulseaudio.
# Usage: docs/screenshots/take-guide.sh [program folder] (default: build/program)
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HELP=$ROOT/data/help
PROG=$(cd "${1:-$ROOT/build/program}" && pwd)
DISPLAY_NUMBER=${TAKE_DISPLAY:-96}
. "$ROOT/docs/screenshots/session.sh"

# Scaled to the help window's width, without the time stamps ImageMagick adds.
fit() { convert "$1" -resize "${2}x>" -strip -define png:exclude-chunks=date,time "$3"; }

WID=$(waitfor Orvalen) || { echo "the main window did not show" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WID")"
# The pop-up menu behind "M"; 练习窗口 is the entry above the last one.
xdotool mousemove $((X + 431)) $((Y + 10)) click 1; sleep 0.6
xdotool key Up Up Return
PID_WIN=$(waitfor "练习窗口") || { echo "the practice window did not show" >&2; exit 1; }
sleep 2
xdotool windowactivate --sync "$PID_WIN" 2>/dev/null || xdotool windowfocus "$PID_WIN"
xdotool windowsize "$PID_WIN" 900 600; sleep 1
# Sentence 13 of the 900-sentence course, then the 跟读 drill over it.
for _ in $(seq 1 12); do xdotool key Right; sleep 0.15; done
xdotool key F5; sleep 2.5
xdotool mousemove 1270 790
import -window "$PID_WIN" "$SCRATCH/practice.png"
fit "$SCRATCH/practice.png" 700 "$HELP/practice.png"
xdotool key Escape
for picture in comparison import-found import-editor; do
    fit "$ROOT/docs/screenshots/$picture.png" 700 "$HELP/$picture.png"
done
echo "took $HELP/practice.png"

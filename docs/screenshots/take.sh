#!/bin/bash
# Retakes the screenshots in docs/screenshots (and the help page's window
# picture) from the real program under a virtual display, with a private
# sound server so the sentences really play and the recorder really records.
# Needs xvfb, xdotool, imagemagick and pulseaudio.
# Usage: docs/screenshots/take.sh [program folder] (default: build/program)
# The learner's own settings and left-over recordings are not touched: the
# program runs with settings and data folders of its own, removed at the end.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$ROOT/docs/screenshots
PROG=$(cd "${1:-$ROOT/build/program}" && pwd)
DISPLAY_NUMBER=${TAKE_DISPLAY:-97}
. "$ROOT/docs/screenshots/session.sh"
# A loaded machine takes a while to show the window: wait up to 60 s.
WID=
for _ in $(seq 1 300); do
    WID=$(xdotool search --onlyvisible --name "Orvalen" 2>/dev/null | head -1)
    [ -n "$WID" ] && break
    sleep 0.2
done
[ -n "$WID" ] || { echo "the main window did not show" >&2; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$WID")"
MX=$X; MY=$Y
# Window coordinates, in pixels at 96 dpi (15 twips to the pixel).
at() { xdotool mousemove $((MX + $1)) $((MY + $2)); }
# A click, then the pointer leaves the window: no hover look, no tooltip.
press() { at "$1" "$2"; xdotool click 1; xdotool mousemove 5 5; }
menu() { at 431 10; xdotool click 1; sleep 0.5; }
focusmain() { xdotool mousemove 5 5; xdotool windowfocus "$WID"; }
shot() { import -window "$WID" "$OUT/$1.png"; }
bysize() { for w in $(xdotool search --onlyvisible --name "$1"); do eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" = "$2" ] && echo "$w"; done | head -1; }

# The main page while the 900-sentence course plays: the sentence text
# follows the audio and the player bar reads "第k句".
menu; xdotool key p; sleep 0.3; xdotool key 9; sleep 6
focusmain; sleep 0.3
shot main
cp "$OUT/main.png" "$ROOT/data/help/window.png"
# The pop-up menu, opened by "M", with its submenu of materials.
menu; xdotool key p; sleep 0.4
import -window root -crop 810x260+$((MX - 10))+$((MY - 10)) +repage "$OUT/menu.png"
xdotool key Escape Escape; sleep 0.3
# The recorder bar while recording (the record button stays pressed in) and
# while the take plays back from its start.
press 180 58; sleep 3.5                      # record
shot recording
press 154 58; sleep 0.5                      # stop
press 75 58; sleep 0.3                       # to the start
press 101 58; sleep 2.5                      # play
shot playback
press 127 58; sleep 0.3                      # pause
# The on-demand page with the 900 sentences listed.
menu; xdotool key p; sleep 0.3; xdotool key d; sleep 0.5
at 80 205; xdotool click 1; sleep 0.5; xdotool key Up Up Up Down Down Return; sleep 1
xdotool mousemove 5 5; sleep 0.3
shot setup
press 419 208; sleep 0.5                     # back to the main page
# The help page in the web view, with the new picture of the window.
cp "$OUT/main.png" "$PROG/help/window.png"
focusmain; xdotool key F1; sleep 1.5
BID=$(bysize Orvalen 797)
import -window "$BID" "$OUT/help.png"
# The about window.
focusmain; xdotool key ctrl+F1; sleep 1
AID=$(xdotool search --onlyvisible --name "Ver3" | head -1)
import -window "$AID" "$OUT/about.png"

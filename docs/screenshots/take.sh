#!/bin/bash
# Retakes the screenshots in docs/screenshots (and the help page's window
# picture) from the real program under a virtual display, window by window.
# Needs xvfb, xdotool and imagemagick. Usage: docs/screenshots/take.sh [program folder]
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$ROOT/docs/screenshots
PROG=$(cd "${1:-$ROOT/build/program}" && pwd)
export DISPLAY=:97
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 $XDG_RUNTIME_DIR
Xvfb :97 -screen 0 1280x800x24 >/dev/null 2>&1 &
XPID=$!
sleep 1
cd $PROG
./orvalen >/dev/null 2>&1 &
OPID=$!
sleep 2
WID=$(xdotool search --onlyvisible --name "Orvalen" | head -1)
eval $(xdotool getwindowgeometry --shell $WID)
MX=$X; MY=$Y
menu() { xdotool mousemove $((MX+431)) $((MY+10)) click 1; sleep 0.5; }
focusmain() { xdotool mousemove $((MX+240)) $((MY+150)); xdotool windowfocus $WID; }
bysize() { for w in $(xdotool search --onlyvisible --name "$1"); do eval $(xdotool getwindowgeometry --shell $w); [ "$WIDTH" = "$2" ] && echo $w; done | head -1; }

# The main page showing the sentence-a-day course as text.
menu; xdotool key t; sleep 0.3; xdotool key 3; sleep 1
focusmain; sleep 0.3
import -window $WID $OUT/main.png
cp $OUT/main.png $PROG/help/window.png
cp $OUT/main.png $ROOT/data/help/window.png
# The pop-up menu, opened by "M".
menu; xdotool key t; sleep 0.4
import -window root -crop 720x260+$((MX-10))+$((MY-10)) +repage $OUT/menu.png
xdotool key Escape Escape; sleep 0.3
# The on-demand page.
menu; xdotool key p; sleep 0.3; xdotool key d; sleep 0.5
import -window $WID $OUT/setup.png
xdotool mousemove $((MX+3+416)) $((MY+208)) click 1; sleep 0.5
# The help page in the web view.
focusmain; xdotool key F1; sleep 1.5
BID=$(bysize Orvalen 797)
import -window $BID $OUT/help.png
# The about window.
focusmain; xdotool key ctrl+F1; sleep 1
AID=$(xdotool search --onlyvisible --name "Ver3" | head -1)
import -window $AID $OUT/about.png
kill $OPID; sleep 0.5; kill $XPID

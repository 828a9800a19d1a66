#!/bin/bash
# Takes the README's pictures of the export (docs/screenshots/export.png and
# export-pdf.png) from the real program under a virtual display, driving it
# from the keyboard alone: the pop-up menu's 练习窗口, 练习 → 导出… (Alt+P, X),
# the format and the file chosen by their keys, 导出 (Alt+E); then the first
# page of the PDF it wrote. It exports the other formats too, one after the
# other, and says what each left.
# Needs xvfb, xdotool, imagemagick, poppler-utils and pulseaudio.
# Usage: docs/screenshots/take-export.sh [program folder] (default: build/program)
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$ROOT/docs/screenshots
PROG=$(cd "${1:-$ROOT/build/program}" && pwd)
DISPLAY_NUMBER=${TAKE_DISPLAY:-95}
. "$ROOT/docs/screenshots/session.sh"

# waitfile FILE: until the export has renamed its file into place (up to 120 s).
waitfile() {
    for _ in $(seq 1 600); do
        [ -e "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
strip() { convert "$1" -strip -define png:exclude-chunks=date,time "$2"; }

WID=$(waitfor Orvalen) || { echo "the main window did not show" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove $((X + 431)) $((Y + 10)) click 1; sleep 0.6
xdotool key Up Up Return
PW=$(waitfor "练习窗口") || { echo "the practice window did not show" >&2; exit 1; }
sleep 2
xdotool windowactivate --sync "$PW" 2>/dev/null || xdotool windowfocus "$PW"
xdotool mousemove 1270 790

# export FORMAT_INDEX FILE: 练习 → 导出…, the format by its place in the list
# (0 apkg, 1 pdf, 2 html, 3 srt, 4 lrc, 5 takes), the file typed in, 导出.
export_as() {
    xdotool windowfocus "$PW"; sleep 0.3
    xdotool key alt+p; sleep 0.4; xdotool key x
    DW=$(waitfor "导出") || { echo "the export dialog did not show" >&2; return 1; }
    sleep 0.8
    xdotool key alt+m Home; for _ in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key alt+o ctrl+a; xdotool type --delay 5 "$2"
    xdotool key alt+e
    if waitfile "$2"; then echo "exported $(basename "$2"): $(du -h "$2" | cut -f1)"; else echo "NOT exported: $2"; fi
    sleep 0.5
}
export_as 2 "$SCRATCH/900.html"; xdotool key Escape; sleep 0.5
export_as 3 "$SCRATCH/900.srt"; xdotool key Escape; sleep 0.5
export_as 4 "$SCRATCH/900.lrc"; xdotool key Escape; sleep 0.5
export_as 0 "$SCRATCH/900.apkg"; xdotool key Escape; sleep 0.5
export_as 1 "$SCRATCH/900.pdf"
import -window "$DW" "$SCRATCH/export.png"
strip "$SCRATCH/export.png" "$OUT/export.png"
xdotool key Escape
ls -la "$SCRATCH" | grep -c "\.part" | sed 's/^/left-over partial files: /'
pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$SCRATCH/900.pdf" "$SCRATCH/page"
strip "$SCRATCH/page.png" "$OUT/export-pdf.png"
echo "took $OUT/export.png and $OUT/export-pdf.png"

# Sourced by the take*.sh scripts: the real program on a virtual display of
# its own with a private sound server, and settings and data folders of its
# own removed at the end, so the learner's own are never touched.
# Expects ROOT, PROG and DISPLAY_NUMBER; sets SCRATCH, SOUND, OPID and waitfor.
export DISPLAY=:$DISPLAY_NUMBER
SCRATCH=$(mktemp -d)
export XDG_CONFIG_HOME=$SCRATCH/config XDG_DATA_HOME=$SCRATCH/data

SOUND=$("$ROOT/scripts/sound-server.sh" start) || exit 1
export XDG_RUNTIME_DIR=$SOUND
Xvfb :$DISPLAY_NUMBER -screen 0 1280x800x24 >/dev/null 2>&1 &
XPID=$!
OPID=
finish() {
    [ -n "$OPID" ] && kill "$OPID" 2>/dev/null
    sleep 0.5
    kill "$XPID" 2>/dev/null
    "$ROOT/scripts/sound-server.sh" stop "$SOUND"
    rm -rf "$SCRATCH"
}
trap finish EXIT
sleep 1
cd "$PROG" || exit 1
./orvalen >/dev/null 2>&1 &
OPID=$!

# waitfor NAME: the id of the first visible window whose title holds NAME
# (up to 60 s: a loaded machine takes a while to show a window).
waitfor() {
    local w
    for _ in $(seq 1 300); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}

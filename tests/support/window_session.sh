# Sourced by the tests that run the program in a real X window. At the top
# of such a test:
#   WINDOW_TOOLS="xdotool import ..."  tools it needs besides Xvfb
#   WINDOW_ROM_DIR=DIR                 optional: a run folder whose demo ROM it needs
#   WINDOW_EXE=PROGRAM                 optional: the program, skipped where it cannot run
#   window_session "$0" "$@"
# ends the test as skipped (77) when a tool or the ROM is missing, and
# otherwise runs the test again inside its own virtual display.

window_session() {
    [ "${INSIDE_XVFB:-}" = 1 ] && return 0
    local tool
    for tool in xvfb-run Xvfb ${WINDOW_TOOLS:-}; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed (apt-get install xvfb xdotool imagemagick)"
            exit 77
        fi
    done
    if [ -n "${WINDOW_EXE:-}" ]; then
        source "$(dirname "${BASH_SOURCE[0]}")/program_runs.sh"
        skip_unless_program_runs "$WINDOW_EXE"
    fi
    if [ -n "${WINDOW_ROM_DIR:-}" ] && [ ! -f "$WINDOW_ROM_DIR/ti92.rom" ]; then
        echo "SKIPPED: no demo ROM in $WINDOW_ROM_DIR (m68k cross tools missing)"
        exit 77
    fi
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 640x480x24" bash "$@"
}

# Ends the test as failed, and the program under test (its process id in
# `pid`) with it.
fail() {
    echo "FAILED: $*"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# The window (its id in `wid`) as a PNG file.
capture() { import -window "$wid" "$1" 2>/dev/null; }

# Share of cyan pixels (the menus' highlight, the help and comment text) in a
# rectangle of the window, in percent.
cyan_percent() {
    local shot="$work/window.png"
    capture "$shot" || { echo 0; return; }
    convert "$shot" -crop "$3x$4+$1+$2" +repage \
        -fx '(r<0.3 && g>0.8 && b>0.8) ? 1 : 0' -format '%[fx:int(100*mean)]' info: 2>/dev/null || echo 0
}

# Waits until the rectangle holds cyan text (or, with "none", holds none).
wait_cyan() {
    local x=$1 y=$2 w=$3 h=$4 want=${5:-some} what=$6
    for _ in $(seq 100); do
        local p
        p=$(cyan_percent "$x" "$y" "$w" "$h")
        if [ "$want" = some ] && [ "$p" -ge 5 ]; then return 0; fi
        if [ "$want" = none ] && [ "$p" -lt 1 ]; then return 0; fi
        sleep 0.2
    done
    capture "$review/failed.png"
    fail "$what (see $review/failed.png)"
}

# Waits for the program (`pid`) to end, and fails unless it ended with code 0.
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end $1"
    wait "$pid"
    local code=$?
    pid=
    [ "$code" -eq 0 ] || fail "exit code $code, not 0"
}

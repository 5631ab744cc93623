# Sourced by the tests that run the program in a real X window. At the top
# of such a test:
#   WINDOW_TOOLS="xdotool import ..."  tools it needs besides Xvfb
#   WINDOW_ROM_DIR=DIR                 optional: a run folder whose demo ROM it needs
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

#!/bin/bash
# The comment editor as a person uses it: a real X window (Xvfb), desktop
# keys through xdotool. A prepared two-paragraph comment.txt opens wrapped;
# "a" (the A button) deletes the character under the cursor, Return and
# Escape show and hide the on-screen keyboard, Escape (SELECT) leaves, and
# the file then holds the edited text with CR LF line ends. Pictures of the
# editor, with and without the keyboard, are kept for review.
#
# usage: e2e_editor.sh editor EDITOR_WINDOW RUN_DIR WORK_DIR REVIEW_DIR
#        e2e_editor.sh menu GRAPHITE RUN_DIR WORK_DIR REVIEW_DIR
# "editor" runs the editor alone; "menu" starts the emulator, whose main
# menu opens by itself at start-up on "Load Program", goes down to
# "Comments", and after the editor ends the program through "Exit".
# Ends with 77 (skipped) where the X tools (or, for "menu", the demo ROM)
# are missing.
set -u

SKIP=77
mode=$1
exe=$(realpath "$2") run_dir=$(realpath "$3") work=$(realpath -m "$4") review=$(realpath -m "$5")

if [ "${INSIDE_XVFB:-}" != 1 ]; then
    for tool in xvfb-run Xvfb xdotool import convert; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed (apt-get install xvfb xdotool imagemagick)"
            exit $SKIP
        fi
    done
    if [ "$mode" = menu ] && [ ! -f "$run_dir/ti92.rom" ]; then
        echo "SKIPPED: no demo ROM in $run_dir (m68k cross tools missing)"
        exit $SKIP
    fi
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$@"
fi

fail() {
    echo "FAILED: $*"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

rm -rf "$work"
mkdir -p "$work" "$review"
cp -r "$run_dir"/. "$work"/
rm -rf "$work"/ti92.mem* "$work"/ti92.cfg "$work"/comment.txt
para="The comment editor keeps free text beside the calculator. This paragraph is long enough to wrap over several lines of fifty-three columns."
printf '%s\r\nSecond paragraph.\r\n' "$para" > "$work/comment.txt"

class=graphite-editor-test
if [ "$mode" = menu ]; then
    (cd "$work" && SDL_VIDEO_X11_WMCLASS=$class exec "$exe" --scale 1) &
else
    (cd "$work" && SDL_VIDEO_X11_WMCLASS=$class exec "$exe" comment.txt) &
fi
pid=$!

wid=$(timeout 20 xdotool search --sync --classname "$class" | head -n 1)
[ -n "$wid" ] || fail "the program's window did not appear"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
keys() { xdotool key --delay 80 "$@"; }
capture() { import -window "$wid" "$1" 2>/dev/null; }

# Waits until the editor's first text row (y 0-9, above every menu row)
# holds the cyan text.
wait_editor() {
    for _ in $(seq 100); do
        capture "$work/window.png"
        local p
        p=$(convert "$work/window.png" -crop 300x10+1+0 +repage \
            -fx '(r<0.3 && g>0.8 && b>0.8) ? 1 : 0' -format '%[fx:int(1000*mean)]' info: 2>/dev/null || echo 0)
        [ "$p" -ge 10 ] && return 0
        sleep 0.2
    done
    capture "$review/editor-failed.png"
    fail "the editor did not show the comment (see $review/editor-failed.png)"
}

if [ "$mode" = menu ]; then
    sleep 1  # the menu's first opening
    keys Down x
fi
wait_editor
keys a
sleep 0.5
capture "$review/editor-$mode.png"
# Return (START) shows the on-screen keyboard over the text; Escape (SELECT
# on the keyboard) hides it again, and Escape once more leaves.
keys Return
sleep 0.5
capture "$review/editor-keyboard-$mode.png"
keys Escape
sleep 0.3
keys Escape

expected=$(printf '%s\r\nSecond paragraph.\r\n\r\n\r\n' "${para:1}")
for _ in $(seq 50); do
    [ "$(cat "$work/comment.txt")" = "$expected" ] && break
    sleep 0.2
done
[ "$(cat "$work/comment.txt")" = "$expected" ] || fail "comment.txt holds: $(od -c "$work/comment.txt" | head -12)"

if [ "$mode" = menu ]; then
    # Back in the menu on "Comments": down to "Exit", X, X.
    sleep 0.5
    keys Down Down Down Down Down Down x
    sleep 0.5
    keys x
fi
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code, not 0"
echo "PASSED; pictures for review in $review/editor-$mode.png and editor-keyboard-$mode.png"

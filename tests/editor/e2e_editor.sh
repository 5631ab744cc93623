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

mode=$1
exe=$(realpath "$2") run_dir=$(realpath "$3") work=$(realpath -m "$4") review=$(realpath -m "$5")

source "$(dirname "$0")/../support/window_session.sh"
WINDOW_TOOLS="xdotool import convert"
[ "$mode" = menu ] && WINDOW_ROM_DIR=$run_dir
WINDOW_EXE=$exe
window_session "$0" "$@"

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
if [ "$mode" = menu ]; then
    wait_cyan 10 90 72 10 some "the main menu did not open at start-up on Load Program"
    keys Down x
fi
# The editor's first text row (y 0-9) lies above every menu row.
wait_cyan 1 0 300 10 some "the editor did not show the comment"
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
wait_exit "after leaving"
echo "PASSED; pictures for review in $review/editor-$mode.png and editor-keyboard-$mode.png"

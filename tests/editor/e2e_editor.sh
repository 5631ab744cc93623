#!/bin/bash
# The comment editor as a person uses it: a real X window (Xvfb), desktop
# keys through xdotool. A prepared two-paragraph comment.txt opens wrapped;
# "a" (the A button) deletes the character under the cursor, Return and
# Escape show and hide the on-screen keyboard, Escape (SELECT) leaves, and
# the file then holds the edited text with CR LF line ends. Every key waits
# for the program's answer before the next. Pictures of the editor, with and
# without the keyboard, are kept for review.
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
E2E_NAME=editor-$mode
need Xvfb xdotool import convert compare
skip_unless_program_runs "$exe"
if [ "$mode" = menu ] && [ ! -f "$run_dir/ti92.rom" ]; then
    skip "no demo ROM in $run_dir (m68k cross tools missing)"
fi

rm -rf "$work"
mkdir -p "$work" "$review"
cp -r "$run_dir"/. "$work"/
rm -rf "$work"/ti92.mem* "$work"/ti92.cfg "$work"/comment.txt
para="The comment editor keeps free text beside the calculator. This paragraph is long enough to wrap over several lines of fifty-three columns."
printf '%s\r\nSecond paragraph.\r\n' "$para" > "$work/comment.txt"

start_display
class=graphite-editor-test
if [ "$mode" = menu ]; then
    start_process "$work" "$work/out.log" SDL_VIDEO_X11_WMCLASS=$class -- "$exe" --scale 1
else
    start_process "$work" "$work/out.log" SDL_VIDEO_X11_WMCLASS=$class -- "$exe" comment.txt
fi
pid=$started
wait_window --classname "^$class\$"

COMMENTS=110 EXIT=200
if [ "$mode" = menu ]; then
    wait_menu_row 90 "the main menu did not open at start-up on Load Program"
    menu_walk Down $COMMENTS
    tap x
fi
# The editor's first text row (y 0-9) lies above every menu row.
wait_cyan 1 0 300 10 some "the editor did not show the comment"

# A deletes the first character: the row beyond the cursor's column (the
# cursor blinks at x 1) moves one cell to the left.
region "$session_dir/row.png" 12 0 288 10
tap a
wait_region_change "$session_dir/row.png" 12 0 288 10 "A did not delete the character under the cursor"
capture "$review/editor-$mode.png"

# Return (START) shows the on-screen keyboard over the text's lower right;
# Escape (SELECT on the keyboard) hides it again, and Escape once more
# leaves.
region "$session_dir/closed.png" 160 80 120 120
tap Return
wait_region_change "$session_dir/closed.png" 160 80 120 120 "Return did not show the on-screen keyboard"
capture "$review/editor-keyboard-$mode.png"
tap Escape
wait_region_back "$session_dir/closed.png" 160 80 120 120 "Escape did not hide the on-screen keyboard"
tap Escape

expected=$(printf '%s\r\nSecond paragraph.\r\n' "${para:1}")
saved() { [ "$(cat "$work/comment.txt")" = "$expected" ]; }
poll "$E2E_DEADLINE" saved || fail "comment.txt holds: $(od -c "$work/comment.txt" | head -12)"

if [ "$mode" = menu ]; then
    # Back in the menu on "Comments": down to "Exit", X, X.
    wait_menu_row $COMMENTS "leaving the editor did not return to the main menu on Comments"
    menu_walk Down 120 130 150 160 180 $EXIT
    tap x
    wait_colour "$RED" 150 110 150 20 some "the exit dialog did not open"
    tap x
fi
wait_process "$pid" "the program after leaving"
[ "$exit_code" -eq 0 ] || fail "the program ended with code $exit_code, not 0"
echo "PASSED; pictures for review in $review/editor-$mode.png and editor-keyboard-$mode.png"

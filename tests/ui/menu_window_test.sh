#!/bin/bash
# The menus as a person uses them: the program in a real X window (Xvfb),
# driven with desktop keys through xdotool, from the main menu's first
# opening: save slot 0, take a screenshot, reopen the menu with Escape, look
# at the help and the settings, load the slot back, then "save and exit".
# Every key waits for the program's answer on the screen (or in its files)
# before the next. Checks the files that must appear and the exit code;
# keeps pictures of the menu, the help viewer and the settings menu for
# review.
#
# usage: menu_window_test.sh GRAPHITE RUN_DIR WORK_DIR REVIEW_DIR
# Ends with 77 (skipped) where the X tools or the demo ROM are missing.
set -u

exe=$(realpath "$1") run_dir=$(realpath "$2") work=$(realpath -m "$3") review=$(realpath -m "$4")

source "$(dirname "$0")/../support/window_session.sh"
need Xvfb xdotool import convert identify gzip
skip_unless_program_runs "$exe"
[ -f "$run_dir/ti92.rom" ] || skip "no demo ROM in $run_dir (m68k cross tools missing)"

# A fresh copy of the ready-to-run folder, without anything a run writes.
rm -rf "$work"
mkdir -p "$work" "$review"
cp -r "$run_dir"/. "$work"/
rm -rf "$work"/ti92.mem* "$work"/ti92.cfg "$work"/default.kbd "$work"/comment.txt
rm -rf "$work"/save "$work"/scr
mkdir -p "$work"/save "$work"/scr

start_display
start_process "$work" "$work/out.log" SDL_VIDEO_X11_WMCLASS=graphite-menu-test -- "$exe" --scale 1
pid=$started
wait_window --classname '^graphite-menu-test$'

# A file the program writes, once it is there whole: `check` succeeds on it.
file_ready() { [ -s "$1" ] && "${@:2}" "$1" >/dev/null 2>&1; }
wait_file() {  # wait_file FILE CHECK...
    poll "$E2E_DEADLINE" file_ready "$@" || fail "$1 did not appear"
}

# The main menu's rows.
SCREENSHOT=10 LOAD_SLOT=30 SAVE_SLOT=40 DELETE_SLOT=50 HELP=70 LOAD_PROGRAM=90
COMMENTS=110 SETTINGS=120 EXIT=200

# The first opening: "Load Program" highlighted.
wait_menu_row $LOAD_PROGRAM "the main menu did not open at start-up on Load Program"
capture "$review/main-menu.png"

# Save Slot (three up), slot 0.
menu_walk Up $HELP $DELETE_SLOT $SAVE_SLOT
tap x
wait_file "$work/save/sav_0.stz" gzip -t

# Save Screenshot (two more up): back to the calculator, the picture is
# taken ten drawn frames later. The menu answers the keys once the
# "File saved !" message has had its second.
menu_walk Up $LOAD_SLOT $SCREENSHOT
tap x
wait_menu_row -1 "Save Screenshot did not return to the calculator"
wait_file "$work/scr/screenshot_0.png" identify

# Escape reopens the menu where it was left.
tap Escape
wait_menu_row $SCREENSHOT "Escape did not reopen the menu on Save Screenshot"

# Help (four down): its text is all cyan, from the top row.
menu_walk Down $LOAD_SLOT $SAVE_SLOT $DELETE_SLOT $HELP
tap x
wait_cyan 0 0 300 10 some "the help viewer did not show its text"
capture "$review/help.png"
tap Escape
wait_menu_row $HELP "SELECT did not leave the help viewer"

# Settings (three down): "Save settings" (row 55) highlighted.
menu_walk Down $LOAD_PROGRAM $COMMENTS $SETTINGS
tap x
wait_cyan 10 55 78 10 some "the settings menu did not open"
capture "$review/settings.png"
tap Escape
wait_menu_row $SETTINGS "SELECT did not leave the settings menu"

# Load Slot (six up): loaded, the menu closes after its message.
menu_walk Up $COMMENTS $LOAD_PROGRAM $HELP $DELETE_SLOT $SAVE_SLOT $LOAD_SLOT
tap x
wait_menu_row -1 "loading slot 0 did not return to the calculator"
tap Escape
wait_menu_row $LOAD_SLOT "Escape did not reopen the menu on Load Slot"

# Exit (up twice, wrapping), then B: save and exit.
menu_walk Up $SCREENSHOT $EXIT
tap x
wait_colour "$RED" 150 110 150 20 some "the exit dialog did not open"
capture "$review/exit-dialog.png"
tap b
wait_process "$pid" "the program after save and exit"
[ "$exit_code" -eq 0 ] || fail "save and exit ended the program with code $exit_code, not 0"

# The files, with the right content.
snapshot_ok() {
    local size head
    size=$(gzip -dc "$1" | wc -c)
    head=$(gzip -dc "$1" | head -c 4 | od -An -tx1 | tr -d ' \n')
    # RAM size 256 KB, little-endian, then that much RAM and the 144 bytes
    # of registers, processor and timer.
    [ "$head" = 00000400 ] && [ "$size" -eq $((4 + 256 * 1024 + 144)) ]
}
snapshot_ok "$work/save/sav_0.stz" || fail "save/sav_0.stz is not a snapshot of the machine"
snapshot_ok "$work/ti92.mem" || fail "ti92.mem is not a snapshot of the machine"
[ "$(identify -format '%wx%h' "$work/scr/screenshot_0.png")" = 320x240 ] || fail "screenshot_0.png is not 320x240"
expected_cfg=$'psp_reverse_analog=0\nti92_render_mode=3\nti92_view_fps=0\npsp_skip_max_frame=0'
[ "$(cat "$work/ti92.cfg")" = "$expected_cfg" ] || fail "ti92.cfg holds: $(cat "$work/ti92.cfg")"
[ "$(tail -c 1 "$work/ti92.cfg" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "ti92.cfg does not end its last line"
cp "$work/scr/screenshot_0.png" "$review/screenshot_0.png"
echo "PASSED; pictures for review in $review"

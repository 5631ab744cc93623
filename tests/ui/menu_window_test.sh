#!/bin/bash
# The menus as a person uses them: the program in a real X window (Xvfb),
# driven with desktop keys through xdotool, from the main menu's first
# opening: save slot 0, take a screenshot, reopen the menu with Escape, look
# at the help and the settings, load the slot back, then "save and exit".
# Checks the files that must appear and the exit code; keeps pictures of
# the menu, the help viewer and the settings menu for review.
#
# usage: menu_window_test.sh GRAPHITE RUN_DIR WORK_DIR REVIEW_DIR
# Ends with 77 (skipped) where the X tools or the demo ROM are missing.
set -u

exe=$(realpath "$1") run_dir=$(realpath "$2") work=$(realpath -m "$3") review=$(realpath -m "$4")

source "$(dirname "$0")/../support/window_session.sh"
WINDOW_TOOLS="xdotool import convert identify gzip"
WINDOW_ROM_DIR=$run_dir
WINDOW_EXE=$exe
window_session "$0" "$@"

# A fresh copy of the ready-to-run folder, without anything a run writes.
rm -rf "$work"
mkdir -p "$work" "$review"
cp -r "$run_dir"/. "$work"/
rm -rf "$work"/ti92.mem* "$work"/ti92.cfg "$work"/default.kbd "$work"/comment.txt
rm -rf "$work"/save "$work"/scr
mkdir -p "$work"/save "$work"/scr

(cd "$work" && SDL_VIDEO_X11_WMCLASS=graphite-menu-test exec "$exe" --scale 1) &
pid=$!

wid=$(timeout 20 xdotool search --sync --classname graphite-menu-test | head -n 1)
[ -n "$wid" ] || fail "the program's window did not appear"
xdotool windowfocus --sync "$wid" 2>/dev/null || true

wait_file() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    fail "$1 did not appear"
}

keys() { xdotool key --delay 60 "$@"; }

# The first opening: "Load Program" (row 90) highlighted.
wait_cyan 10 90 72 10 some "the main menu did not open at start-up on Load Program"
capture "$review/main-menu.png"

# Save Slot (three up), slot 0.
keys Up Up Up x
wait_file "$work/save/sav_0.stz"

# Save Screenshot (two more up): back to the calculator, the picture is
# taken ten drawn frames later.
keys Up Up x
wait_file "$work/scr/screenshot_0.png"

# Escape reopens the menu where it was left.
keys Escape
wait_cyan 10 10 102 10 some "Escape did not reopen the menu on Save Screenshot"

# Help (four down): its text is all cyan, from the top row.
keys Down Down Down Down x
wait_cyan 0 0 300 10 some "the help viewer did not show its text"
capture "$review/help.png"
keys Escape
wait_cyan 10 70 24 10 some "SELECT did not leave the help viewer"

# Settings (three down): "Save settings" (row 55) highlighted.
keys Down Down Down x
wait_cyan 10 55 78 10 some "the settings menu did not open"
capture "$review/settings.png"
keys Escape
wait_cyan 10 120 48 10 some "SELECT did not leave the settings menu"

# Load Slot (six up): loaded, the menu closes.
keys Up Up Up Up Up Up x
wait_cyan 10 30 54 10 none "loading slot 0 did not return to the calculator"
keys Escape
wait_cyan 10 30 54 10 some "Escape did not reopen the menu on Load Slot"

# Exit (up twice, wrapping), then B: save and exit.
keys Up Up x
sleep 0.5
capture "$review/exit-dialog.png"
keys b
wait_exit "after save and exit"

# The files, with the right content.
snapshot_ok() {
    local size head
    size=$(gzip -dc "$1" | wc -c)
    head=$(gzip -dc "$1" | head -c 4 | od -An -tx1 | tr -d ' \n')
    # RAM size 256 KB, little-endian, then RAM, registers and processor.
    [ "$size" -eq 262292 ] && [ "$head" = 00000400 ]
}
snapshot_ok "$work/save/sav_0.stz" || fail "save/sav_0.stz is not a snapshot of the machine"
snapshot_ok "$work/ti92.mem" || fail "ti92.mem is not a snapshot of the machine"
[ "$(identify -format '%wx%h' "$work/scr/screenshot_0.png")" = 320x240 ] || fail "screenshot_0.png is not 320x240"
expected_cfg=$'psp_reverse_analog=0\nti92_render_mode=3\nti92_view_fps=0\npsp_skip_max_frame=0'
[ "$(cat "$work/ti92.cfg")" = "$expected_cfg" ] || fail "ti92.cfg holds: $(cat "$work/ti92.cfg")"
[ "$(tail -c 1 "$work/ti92.cfg" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "ti92.cfg does not end its last line"
cp "$work/scr/screenshot_0.png" "$review/screenshot_0.png"
echo "PASSED; pictures for review in $review"

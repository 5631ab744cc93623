#!/usr/bin/env bash
# End to end, as a person would: in a real window under Xvfb, from the main
# menu "Load Program" opens the file browser on 92/, Down and B pick a
# variable file written by the desktop link software's file library, A goes
# back to the calculator, the demo ROM receives the file and shows it on
# its LCD (screenshot kept for review), and after "save and exit" the
# memory file holds the variable's name and data in the calculator's RAM.
#   browser_e2e.sh RUN_DIR REVIEW_DIR LCD_TEXT TIFILES_MAKER
# Exit 77 (skipped) where a tool is missing.
set -uo pipefail
run_dir=$1 review=$2 lcd_text=$3 maker=${4:-}
source "$(dirname "$0")/session.sh"

need Xvfb xdotool import convert gzip od
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
prepare_folder
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

start_display
start_emulator
# The browser lists ".." and then abc.92p, from y 15 in rows of 10, the
# selected one in cyan.
tap b        # the handheld's B on "Load Program": the browser, on ".."
wait_cyan 0 15 12 10 some "B on Load Program did not open the browser on \"..\""
screenshot browser-92.png
tap Down     # abc.92p
wait_cyan 0 25 42 10 some "Down did not select abc.92p"
tap b        # open, i.e. load: "File loaded !" for a second over the menu
wait_colour "$SUCCESS" 180 110 78 10 some "loading abc.92p did not say \"File loaded !\""
screenshot browser-file-loaded.png
wait_colour "$SUCCESS" 180 110 78 10 none "the \"File loaded !\" message stayed"
wait_menu_row $LOAD_PROGRAM "the browser did not return to the main menu on Load Program"
leave_menu   # A: back to the calculator, which receives the file
wait_link_line "ABC 12 14" "the demo did not show the variable"
screenshot browser-load-program.png
save_and_exit browser-exit-dialog.png

file_hex=$(hex_of "$work/92/abc.92p")
expect_in_memory "${file_hex:164:$(( ${#file_hex} - 168 ))}" "61626300"   # offset 82 up to the checksum; "abc"
echo "PASSED"

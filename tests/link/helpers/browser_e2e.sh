#!/usr/bin/env bash
# End to end, as a person would: in a real window under Xvfb, from the main
# menu "Load Program" opens the file browser on 92/, Down and B pick a
# variable file written by the desktop link software's file library, A goes
# back to the calculator, the demo ROM receives the file and shows it on
# its LCD (screenshot kept for review), and after "save and exit" the
# memory file holds the variable's name and data in the calculator's RAM.
#   browser_e2e.sh RUN_DIR REVIEW_DIR TIFILES_MAKER
# Exit 77 (skipped) where a tool is missing.
set -uo pipefail
run_dir=$1 review=$2 maker=${3:-}
source "$(dirname "$0")/session.sh"

need Xvfb xdotool import gzip od
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
prepare_folder
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

start_display
start_emulator
press b      # the handheld's B on "Load Program": the browser, on ".."
screenshot browser-92.png
press Down   # abc.92p
press b      # open, i.e. load: "File loaded !" for a second
sleep 0.5
screenshot browser-file-loaded.png
sleep 1
press a      # back to the calculator
sleep 3      # the transfer takes well under a second
screenshot browser-load-program.png
save_and_exit browser-exit-dialog.png

file_hex=$(hex_of "$work/92/abc.92p")
expect_in_memory "${file_hex:164:$(( ${#file_hex} - 168 ))}" "61626300"   # offset 82 up to the checksum; "abc"
echo "PASSED"

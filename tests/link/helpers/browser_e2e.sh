#!/usr/bin/env bash
# End to end, as a person would: in a real window under Xvfb, the file
# browser lists 92/, the Down key and B pick a variable file written by the
# desktop link software's file library, the demo ROM receives it and shows
# it on its LCD (screenshot kept for review), and after "save and exit" the
# memory file holds the variable's name and data in the calculator's RAM.
#   browser_e2e.sh EXE RUN_DIR REVIEW_DIR TIFILES_MAKER
# Exit 77 (skipped) where a tool is missing.
set -uo pipefail
exe=$1 run_dir=$2 review=$3 maker=${4:-}
source "$(dirname "$0")/session.sh"

need Xvfb xdotool import gzip od
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
prepare_folder
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

start_display
start_emulator
press Down   # from ".." to abc.92p
press b      # the handheld's B: open, i.e. load
for _ in $(seq 50); do grep -q "browse_and_load" "$work/out.log" && break; sleep 0.1; done
grep -q "browse_and_load: 1" "$work/out.log" || fail "the browser did not load the file: $(cat "$work/out.log")"
sleep 3      # back at the calculator: the transfer takes well under a second
screenshot browser-load-program.png
save_and_exit

file_hex=$(hex_of "$work/92/abc.92p")
expect_in_memory "${file_hex:164:$(( ${#file_hex} - 168 ))}" "61626300"   # offset 82 up to the checksum; "abc"
echo "PASSED"

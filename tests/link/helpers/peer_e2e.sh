#!/usr/bin/env bash
# A real computer on the link: the desktop link software's protocol library,
# with its default timeout, on its gray serial cable model, through the
# project's cable shim (tools/link-cable-shim.c) exactly as the README's
# "Link to a PC" has a user do it: socat joins two pseudo-terminals, one
# linked as dev/ti, the other named to the shim as the cable's port.
# The emulator starts first, so it creates an empty dev/ti that socat then
# replaces: it must notice and say so. Then, against the demo ROM: the
# ready check; an 8 KB variable and a backup sent; the variable asked for
# back and sent back with ENTER, the same bytes both times; a packet cut
# short and the next transfer through; socat restarted and the link
# reopened again; finally the memory file written at exit holds the
# variable's data.
#   peer_e2e.sh RUN_DIR REVIEW_DIR LCD_TEXT TIFILES_MAKER PEER SHIM
# Exit 77 (skipped) where something it needs is missing.
set -uo pipefail
run_dir=$1 review=$2 lcd_text=$3 maker=${4:-} peer=${5:-} shim=${6:-}
source "$(dirname "$0")/session.sh"

need Xvfb xdotool import convert gzip od socat cmp
[ -n "$peer" ] && [ -x "$peer" ] && [ -f "$shim" ] || skip "no link peer (libticalcs not found at configure time)"
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
prepare_folder
"$maker" var "$work/92/big.92p" big 0x12 8192 || fail "the helper wrote no file"
"$maker" backup "$work/92/all.92b" 2500 || fail "the helper wrote no backup"
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

start_display
start_emulator
leave_menu   # A: from the main menu at start-up back to the calculator
wait_link_line NONE "the demo did not show its LINK line"
[ -f "$work/dev/ti" ] || fail "the emulator did not create dev/ti"

cable=$session_dir/cable
reopened() { [ "$(grep -c '^Link device ./dev/ti reopened$' "$work/out.log")" -ge "$1" ]; }
start_socat() {
    start_process "$work" "$session_dir/socat.log" -- \
        socat pty,raw,echo=0,link="$work/dev/ti" pty,raw,echo=0,link="$cable"
    socat_pid=$started
    poll "$E2E_DEADLINE" test -L "$work/dev/ti" -a -e "$cable" ||
        fail "socat made no pseudo-terminals: $(cat "$session_dir/socat.log")"
}
start_socat
poll "$E2E_DEADLINE" reopened 1 || fail "the emulator did not reopen dev/ti (its output: $(cat "$work/out.log"))"
echo "emulator: $(grep reopened "$work/out.log")"

# Line LINE of the demo's LCD text from the value column.
lcd_line() { capture "$session_dir/lcd.png" && "$lcd_text" "$session_dir/lcd.png" "$work/ti92.rom" "$1" 10 20; }
lcd_line_is() {
    # shellcheck disable=SC2053
    [[ "$(lcd_line "$1")" == $2 ]]
}
wait_lcd_line() {  # wait_lcd_line LINE PATTERN WHAT
    poll "$E2E_DEADLINE" lcd_line_is "$1" "$2" || fail "$3 (line $1 shows \"$(lcd_line "$1")\")"
}
LINE_ERROR=14 LINE_SEND=15
# The same variable: the files agree from the variable's name on (before it
# they hold the date they were written).

peer "ready check" ready
peer "8 KB variable" send "$work/92/big.92p"
wait_link_line 'MAIN\\BIG 12 8196' "the demo did not show the 8 KB variable"
screenshot peer-send-var.png
peer "the variable asked for" recv main big 0x12 "$session_dir/asked.92p"
same_variable "$session_dir/asked.92p" "$work/92/big.92p" "the variable asked for back"
wait_lcd_line $LINE_SEND SENT "the demo did not show the sending"
# The library waits for the calculator's header; ENTER (X) sends it.
enter_sends "$session_dir/entered.92p" variable
same_variable "$session_dir/entered.92p" "$work/92/big.92p" "the variable sent with ENTER"
wait_lcd_line $LINE_SEND SENT "the demo did not show the sending done"
screenshot peer-sent-back.png

# A packet cut short (a variable header's first 6 bytes), dropped after a
# second; then a backup goes through.
printf '\x09\x06\x0e\x00\x0a\x00' >"$cable" || fail "could not write to the cable"
wait_lcd_line $LINE_ERROR TIMEOUT "the demo did not drop the cut packet"
screenshot peer-cut-packet.png
peer "backup after the cut packet" send "$work/92/all.92b"
wait_link_line "BACKUP 2500" "the demo did not show the backup"
wait_lcd_line $LINE_ERROR "" "the ERROR line stayed after a good transfer"

# The peer restarts: a new pseudo-terminal behind dev/ti.
stop_process "$socat_pid"
start_socat
poll "$E2E_DEADLINE" reopened 2 || fail "the emulator did not reopen dev/ti after socat restarted"
peer "variable after the restart" send "$work/92/abc.92p"
wait_link_line 'MAIN\\ABC 12 14' "the demo did not show the variable after the restart"
save_and_exit peer-exit-dialog.png

# The library sends the name with its folder, "main\abc".
file_hex=$(hex_of "$work/92/abc.92p")
expect_in_memory "${file_hex:164:$(( ${#file_hex} - 168 ))}" "6d61696e5c616263"
echo "PASSED"

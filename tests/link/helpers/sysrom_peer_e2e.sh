#!/usr/bin/env bash
# The project's own system ROM with a real computer on the link: the desktop
# link software's protocol library on its gray serial cable model, through
# the cable shim, socat joining the emulator's dev/ti to the cable's port
# (as the README's "Link to a PC" has a user do it), the program in a real
# window under Xvfb. The ready check; a library-made 8 KB program sent in,
# listed by the variables screen (VAR-LINK, put on the handheld's Y button
# by the button mapping) under main\big; asked for back by the library and
# sent back with ENTER (X) from the variables screen, the same bytes both
# times; a program loaded with "Load Program" listed beside it; the system's
# backup asked for by the library and sent back, restoring the variables;
# after "save and exit" the memory file holds the variable.
#   sysrom_peer_e2e.sh RUN_DIR REVIEW_DIR LCD_TEXT TIFILES_MAKER PEER SHIM
# Exit 77 (skipped) where something it needs is missing.
set -uo pipefail
run_dir=$1 review=$2 lcd_text=$3 maker=${4:-} peer=${5:-} shim=${6:-}
source "$(dirname "$0")/session.sh"
E2E_NAME=sysrom-peer

need Xvfb xdotool import convert gzip od socat cmp
[ -n "$peer" ] && [ -x "$peer" ] && [ -f "$shim" ] || skip "no link peer (libticalcs not found at configure time)"
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
[ -f "$run_dir/system.rom" ] || skip "no system ROM (the m68k cross compiler is missing)"
prepare_folder
cp "$run_dir/system.rom" "$work/ti92.rom"
echo "Y=95" >"$work/default.kbd"   # the handheld's Y: VAR-LINK
"$maker" var "$work/92/big.92p" big 0x12 8192 || fail "the helper wrote no file"
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"
"$maker" var "$session_dir/after.92p" after 0x12 20 || fail "the helper wrote no file"

start_display
start_emulator
leave_menu
# The system's screen, read from the window by its own fonts.
screen_rows() { capture "$session_dir/lcd.png" && "$lcd_text" "$session_dir/lcd.png" --system; }
row_is() {  # row_is ROW PATTERN
    local rows
    rows=$(screen_rows) || return 1
    # shellcheck disable=SC2053
    [[ "$(sed -n "$(($1 + 1))p" <<<"$rows")" == $2 ]]
}
wait_row() {  # wait_row ROW PATTERN WHAT
    poll "$E2E_DEADLINE" row_is "$1" "$2" || fail "$3 (the screen shows: $(screen_rows | tr '\n' '|'))"
}
wait_row 0 "*RAD*EXACT*" "the system ROM did not show its home screen"

cable=$session_dir/cable
reopened() { grep -q '^Link device ./dev/ti reopened$' "$work/out.log"; }
start_process "$work" "$session_dir/socat.log" -- \
    socat pty,raw,echo=0,link="$work/dev/ti" pty,raw,echo=0,link="$cable"
poll "$E2E_DEADLINE" test -L "$work/dev/ti" -a -e "$cable" ||
    fail "socat made no pseudo-terminals: $(cat "$session_dir/socat.log")"
poll "$E2E_DEADLINE" reopened || fail "the emulator did not reopen dev/ti (its output: $(cat "$work/out.log"))"

LIST_FIRST=3

peer "ready check" ready
peer "8 KB program" send "$work/92/big.92p"
tap y
wait_row 0 "VAR-LINK*1/1" "Y (VAR-LINK) did not open the variables screen on one variable"
wait_row $LIST_FIRST " main\\\\big *PRGM *8196" "the variables screen did not list the program"
screenshot sysrom-vars-received.png

peer "the program asked for" recv main big 0x12 "$session_dir/asked.92p"
same_variable "$session_dir/asked.92p" "$work/92/big.92p" "the program asked for back"
wait_row 0 "VAR-LINK*SENT*" "the status line did not show the sending done"

# The library waits for the calculator's header; ENTER (X) sends it.
enter_sends "$session_dir/entered.92p" program
same_variable "$session_dir/entered.92p" "$work/92/big.92p" "the program sent with ENTER"
wait_row 0 "VAR-LINK*SENT*" "the status line did not show the sending done"
screenshot sysrom-vars-sent.png

# "Load Program" in the menu: the browser lists "..", abc.92p, big.92p; the
# file goes over the emulated link into the variables screen still open.
tap Escape
wait_menu_row $LOAD_PROGRAM "Escape did not open the main menu on \"Load Program\""
tap b
wait_cyan 0 15 12 10 some "B on Load Program did not open the browser on \"..\""
tap Down
wait_cyan 0 25 42 10 some "Down did not select abc.92p"
tap b
wait_colour "$SUCCESS" 180 110 78 10 some "loading abc.92p did not say \"File loaded !\""
wait_menu_row $LOAD_PROGRAM "the browser did not return to the main menu on Load Program"
leave_menu
wait_row $LIST_FIRST " main\\\\abc *PRGM *14" "the variables screen did not list the program loaded from the menu"
wait_row 0 "VAR-LINK*RECEIVED*1/2" "the variables screen did not count both programs"
screenshot sysrom-vars-load-program.png

# The system's backup asked for by the library and written by it as a .92b;
# a program sent after it is gone again once the backup is sent back,
# which restores the variables as they were.
peer "the backup asked for" recv-backup "$session_dir/vars.92b"
wait_row 0 "VAR-LINK*SENT*" "the status line did not show the backup sent"
"$maker" read "$session_dir/vars.92b" "$session_dir/vars.info" "$session_dir/vars.data" ||
    fail "the library cannot read the backup it wrote"
[ "$(head -c 4 "$session_dir/vars.data")" = GRBK ] || fail "the backup's data are not the system's own"
peer "a program after the backup" send "$session_dir/after.92p"
wait_row 0 "VAR-LINK*RECEIVED*1/3" "the variables screen did not count the program sent after the backup"
peer "the backup sent back" send "$session_dir/vars.92b"
wait_row 0 "VAR-LINK*RESTORED*1/2" "the backup sent back did not restore the two programs"
wait_row $LIST_FIRST " main\\\\abc *PRGM *14" "the restored variables do not begin with main\\abc"
wait_row $((LIST_FIRST + 1)) " main\\\\big *PRGM *8196" "the restored variables do not hold main\\big"
screenshot sysrom-vars-restored.png
save_and_exit sysrom-exit-dialog.png

# The memory file holds the program's data (the file's from offset 82 up to
# its checksum) after its name.
file_hex=$(hex_of "$work/92/big.92p")
gzip -dc "$work/ti92.mem" | od -An -tx1 -v | tr -d ' \n' >"$work/mem.hex"
grep -q "6d61696e5c626967${file_hex:164:512}" "$work/mem.hex" ||
    fail "the memory file does not hold main\\big and its data"
echo "memory file: main\\big and its data"
echo "PASSED"

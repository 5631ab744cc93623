#!/usr/bin/env bash
# A real computer on the link: the desktop link software's protocol library
# sends a backup and a variable through its gray serial cable model into
# the running emulator. socat joins two pseudo-terminals, one linked as dev/ti, the
# other bind-mounted over the cable's serial port (/dev/ttyS0) in a private
# mount namespace; a preloaded shim lets the cable library take that
# pseudo-terminal for a serial port. The demo ROM receives both: the
# library reports success, the LCD shows each (screenshots kept), and the
# memory file written at exit holds the variable's data.
#   peer_e2e.sh RUN_DIR REVIEW_DIR LCD_TEXT TIFILES_MAKER PEER SHIM
# Exit 77 (skipped) where something it needs is missing.
set -uo pipefail
run_dir=$1 review=$2 lcd_text=$3 maker=${4:-} peer=${5:-} shim=${6:-}
source "$(dirname "$0")/session.sh"

need Xvfb xdotool import convert gzip od socat unshare mount
[ -n "$peer" ] && [ -x "$peer" ] && [ -f "$shim" ] || skip "no link peer (libticalcs not found at configure time)"
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
[ "$(id -u)" -eq 0 ] || skip "not root: no private mount namespace for the serial port"
unshare -m --propagation private true 2>/dev/null || skip "private mount namespaces not permitted here"
[ -c /dev/ttyS0 ] || skip "no /dev/ttyS0 node to put the pseudo-terminal over"
prepare_folder
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

start_process "$work" "$session_dir/socat.log" -- \
    socat pty,raw,echo=0,link="$work/dev/ti" pty,raw,echo=0,link="$work/cable"
ptys_made() { [ -e "$work/dev/ti" ] && [ -e "$work/cable" ]; }
poll "$E2E_DEADLINE" ptys_made || fail "socat made no pseudo-terminals: $(cat "$session_dir/socat.log")"

start_display
start_emulator
leave_menu   # A: from the main menu at start-up back to the calculator
wait_link_line NONE "the demo did not show its LINK line"
screenshot peer-before.png
cable_tty=$(readlink -f "$work/cable")
send() {  # the peer, with the pseudo-terminal over its serial port
    start_process "$work" "$work/peer.log" -- unshare -m --propagation private bash -c \
        'mount --bind "$1" /dev/ttyS0 && LD_PRELOAD="$2" exec "$3" "$4"' \
        peer "$cable_tty" "$shim" "$peer" "$1"
    wait_process "$started" "the link library sending $1"
    grep "send_" "$work/peer.log"
    [ "$exit_code" -eq 0 ] || fail "the link library did not send $1: $(grep -v CRITICAL "$work/peer.log")"
}
# A backup first (the library announces each chunk with a header of its
# own), then the variable, whose data the memory file must hold.
"$maker" backup "$work/92/all.92b" 2500 || fail "the helper wrote no backup"
send "$work/92/all.92b"
wait_link_line "BACKUP 2500" "the demo did not show the backup"
screenshot peer-send-backup.png
send "$work/92/abc.92p"
wait_link_line 'MAIN\\ABC 12 14' "the demo did not show the variable"
screenshot peer-send-var.png
save_and_exit peer-exit-dialog.png

# The library sends the name with its folder, "main\abc"; the ROM keeps 8 characters.
file_hex=$(hex_of "$work/92/abc.92p")
expect_in_memory "${file_hex:164:$(( ${#file_hex} - 168 ))}" "6d61696e5c616263"
echo "PASSED"

# Shared by the end-to-end link tests: the emulator in a real window on a
# virtual display of its own, driven with xdotool through its own menus, and
# what its memory file holds. Sourced; expects $run_dir (the ready-to-run
# folder with the program) and $review (where screenshots are kept). The
# display, the processes and the waits are the window tests' shared ones.

source "$(dirname "${BASH_SOURCE[0]}")/../../support/window_session.sh"
work=$session_dir/app

# A copy of the ready-to-run folder, without memory file or settings.
prepare_folder() {
    [ -f "$run_dir/ti92.rom" ] || skip "no demo ROM (m68k cross tools missing)"
    skip_unless_program_runs "$run_dir/graphite"
    mkdir -p "$work"
    cp -r "$run_dir"/. "$work"/
    rm -f "$work/ti92.mem" "$work/default.kbd" "$work/ti92.cfg" "$work"/92/* "$work/dev/ti"
}

# The main menu's rows.
LOAD_PROGRAM=90 EXIT=200

# The program in $work, in a window of its own at its real size. The main
# menu opens at start-up on "Load Program".
start_emulator() {
    start_process "$work" "$work/out.log" SDL_VIDEO_X11_WMCLASS=graphite-link-test -- ./graphite --scale 1
    app_pid=$started
    wait_window --classname '^graphite-link-test$'
    wait_menu_row $LOAD_PROGRAM "the main menu did not open at start-up on \"Load Program\""
}

# A: from the main menu back to the calculator.
leave_menu() {
    tap a
    wait_menu_row -1 "A did not leave the main menu"
}

screenshot() {  # screenshot NAME: the window into the review folder
    mkdir -p "$review"
    capture "$review/$1" || fail "no screenshot"
    echo "screenshot: $review/$1"
}

# The demo's LINK line (LCD text line 12, its value from column 10), where
# it names what arrived, read with the window-lcd-text helper ($lcd_text);
# wait_link_line PATTERN WHAT waits until it matches the shell pattern.
link_line() {
    capture "$session_dir/lcd.png" && "$lcd_text" "$session_dir/lcd.png" "$work/ti92.rom" 12 10 20
}
link_line_is() {
    # shellcheck disable=SC2053
    [[ "$(link_line)" == $1 ]]
}
wait_link_line() {
    poll "$E2E_DEADLINE" link_line_is "$1" || fail "$2 (the LINK line shows \"$(link_line)\")"
}

# The main menu (Escape is SELECT), a tap of the pointer on "Exit" (pressed
# and released within one xdotool run, well inside the 0.4 s a tap may
# last), and in the exit dialog B: save and exit.
save_and_exit() {  # save_and_exit SCREENSHOT: of the exit dialog
    tap Escape
    wait_menu_row $LOAD_PROGRAM "Escape did not open the main menu on \"Load Program\""
    xdotool mousemove --window "$wid" 20 204 mousedown 1 sleep 0.1 mouseup 1
    wait_colour "$RED" 150 110 150 20 some "a tap on Exit did not open the exit dialog"
    screenshot "$1"
    tap b
    wait_process "$app_pid" "the emulator after save and exit"
    [ "$exit_code" -eq 0 ] || fail "save and exit ended the emulator with code $exit_code"
    [ -f "$work/ti92.mem" ] || fail "no memory file written"
}

hex_of() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# expect_in_memory DATA_HEX NAME_HEX: the memory file holds RAM as it is;
# the demo ROM keeps received data at RAM 0x10000 and the name at 0x5D20.
expect_in_memory() {
    gzip -dc "$work/ti92.mem" | od -An -tx1 -v | tr -d ' \n' >"$work/mem.hex"
    local at
    at=$(grep -ob "$1" "$work/mem.hex" | head -1 | cut -d: -f1)
    [ -n "$at" ] || fail "the variable's data are not in the memory file"
    local ram_base=$(( at / 2 - 0x10000 ))
    local name_at=$(( (ram_base + 0x5D20) * 2 ))
    [ "$(cut -c$((name_at + 1))-$((name_at + ${#2})) "$work/mem.hex")" = "$2" ] ||
        fail "the ROM's copy of the name is not $2"
    echo "memory file: the data at RAM 0x10000, the name ($2) at RAM 0x5D20"
}

# peer WHAT ARGS...: the link library ($peer), through the shim, with the
# cable's port named; its last line in $peer_said.
peer() {
    local what=$1
    shift
    start_process "$work" "$work/peer.log" GRAPHITE_CABLE="$cable" LD_PRELOAD="$shim" -- "$peer" "$@"
    wait_process "$started" "the link library: $what"
    peer_said=$(grep -v -e CRITICAL -e '^$' "$work/peer.log" | tail -1)
    echo "$what: $peer_said"
    [ "$exit_code" -eq 0 ] || fail "the link library failed: $what ($(grep -v CRITICAL "$work/peer.log"))"
}

# same_variable A B WHAT: the files agree from the variable's name on
# (before it, the date they were written).
same_variable() { cmp <(tail -c +65 "$1") <(tail -c +65 "$2") || fail "$3: $1 differs from $2"; }

# enter_sends FILE WHAT: the link library ($peer through $shim on $cable)
# waits for the calculator's header; ENTER (X), pressed once it holds the
# port, sends the variable, which the library writes to FILE.
enter_sends() {
    start_process "$work" "$work/peer.log" GRAPHITE_CABLE="$cable" LD_PRELOAD="$shim" -- \
        "$peer" recv-ns "$1"
    local ns_pid=$started
    port_open() { ls -l "/proc/$ns_pid/fd" 2>/dev/null | grep -q -- "$(readlink -f "$cable")"; }
    poll "$E2E_DEADLINE" port_open || fail "the link library did not open the cable's port"
    sleep 0.2
    tap x
    wait_process "$ns_pid" "the link library waiting for the $2"
    echo "ENTER: $(grep -v -e CRITICAL -e '^$' "$work/peer.log" | tail -1)"
    [ "$exit_code" -eq 0 ] || fail "the library got no $2 after ENTER: $(grep -v CRITICAL "$work/peer.log")"
}

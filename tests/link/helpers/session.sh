# Shared by the end-to-end link tests: a private X display, the emulator in
# a real window driven with xdotool through its own menus, and what its
# memory file holds. Sourced; expects $run_dir (the ready-to-run folder
# with the program) and $review (where screenshots are kept).

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
need() {
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool not installed"; done
}

work=$(mktemp -d)
bg_pids=()
cleanup() {
    for p in "${bg_pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# A copy of the ready-to-run folder, without memory file or settings.
prepare_folder() {
    [ -f "$run_dir/ti92.rom" ] || skip "no demo ROM (m68k cross tools missing)"
    source "$(dirname "${BASH_SOURCE[0]}")/../../support/program_runs.sh"
    skip_unless_program_runs "$run_dir/graphite"
    cp -r "$run_dir"/. "$work"/
    rm -f "$work/ti92.mem" "$work/default.kbd" "$work/ti92.cfg" "$work"/92/* "$work/dev/ti"
}

start_display() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 640x480x16 -nolisten tcp >/dev/null 2>&1 &
        bg_pids+=($!)
        export DISPLAY=":$n"
        local i
        for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return; sleep 0.1; done
        fail "Xvfb did not start"
    done
    skip "no free X display number"
}

# The program in $work, in a window of its own at its real size. The main
# menu opens at start-up on "Load Program".
start_emulator() {
    (cd "$work" && SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_WMCLASS=graphite-link-test exec ./graphite --scale 1 \
        >out.log 2>&1) &
    app_pid=$!
    bg_pids+=($app_pid)
    win=$(timeout 20 xdotool search --sync --classname graphite-link-test | head -1)
    [ -n "$win" ] || fail "no emulator window"
    xdotool windowfocus "$win" 2>/dev/null
    wait_menu some "the main menu did not open at start-up on \"Load Program\""
}

# A, until the main menu has closed: on a busy machine a tap can land while
# the menu is still busy (a message, a release wait) and be taken there.
leave_menu() {
    local k p
    for k in 1 2 3 4 5; do
        press a
        for _ in $(seq 10); do
            [ "$(menu_cyan)" -lt 1 ] && return 0
            sleep 0.2
        done
    done
    fail "A did not leave the main menu"
}

menu_cyan() {  # percent of cyan in the "Load Program" row
    import -window "$win" "$work/probe.png" 2>/dev/null
    convert "$work/probe.png" -crop 72x10+10+90 +repage -fx '(r<0.3 && g>0.8 && b>0.8) ? 1 : 0' \
        -format '%[fx:int(100*mean)]' info: 2>/dev/null || echo 0
}

# wait_menu some|none WHAT: until the main menu's "Load Program" row shows
# (or no longer shows) its cyan highlight; start-up on a busy machine can
# take a while, and keys sent before the menu opens are lost.
wait_menu() {
    local p
    for _ in $(seq 100); do
        p=$(menu_cyan)
        if [ "$1" = some ] && [ "$p" -ge 5 ]; then return 0; fi
        if [ "$1" = none ] && [ "$p" -lt 1 ]; then return 0; fi
        sleep 0.2
    done
    fail "$2"
}

# One key, tapped: held for less than the menus' repeat interval (0.15 s),
# so it acts once.
press() {
    xdotool keydown "$1"
    sleep 0.05
    xdotool keyup "$1"
    sleep 0.3
}

screenshot() {  # screenshot NAME: the window into the review folder
    mkdir -p "$review"
    import -window "$win" "$review/$1" || fail "no screenshot"
    echo "screenshot: $review/$1"
}

# The main menu (Escape is SELECT), a tap on "Exit" (its row at y 200; a
# tap is steadier than seven key presses on a busy machine), and in the
# exit dialog B: save and exit.
save_and_exit() {  # save_and_exit SCREENSHOT: of the exit dialog
    press Escape
    sleep 0.5
    xdotool mousemove --window "$win" 20 204
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.5
    screenshot "$1"
    press b
    local i
    for i in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the emulator did not exit"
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

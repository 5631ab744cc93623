#!/bin/bash
# How much of a core each screen uses while nothing is pressed, in a real X
# window on a virtual display: the program is driven to each screen with
# desktop keys (xdotool), left alone for a while, and its processor time read
# from /proc/PID/stat before and after. Also how long the splash picture stays
# up at start-up. A measurement, not a test: it prints figures and fails only
# when it cannot reach a screen.
#
# usage: bench/idle-cpu.sh GRAPHITE RUN_DIR [SECONDS]   (default 10 s a screen)
set -u

exe=$(realpath "$1") run_dir=$(realpath "$2") seconds=${3:-10}
source "$(dirname "$0")/../tests/support/window_session.sh"
need Xvfb xdotool import convert
[ -f "$run_dir/ti92.rom" ] || skip "no ROM in $run_dir"

work=$session_dir/run
mkdir -p "$work"
cp -r "$run_dir"/. "$work"/
rm -rf "$work"/ti92.mem* "$work"/ti92.cfg "$work"/default.kbd "$work"/comment.txt "$work"/save "$work"/scr
mkdir -p "$work"/save "$work"/scr

start_display
start_process "$work" "$work/out.log" SDL_VIDEO_X11_WMCLASS=graphite-idle -- "$exe" --scale 1
pid=$started
ticks_per_s=$(getconf CLK_TCK)

# utime + stime of the program, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# idle NAME: the share of one core over $seconds seconds of nothing pressed.
idle() {
    sleep 1  # the screen's entry and first drawing are not idle time
    local t0 c0 t1 c1
    t0=$(now_us) c0=$(cpu_ticks)
    sleep "$seconds"
    t1=$(now_us) c1=$(cpu_ticks)
    awk -v n="$1" -v c=$((c1 - c0)) -v hz="$ticks_per_s" -v us=$((t1 - t0)) \
        'BEGIN { printf "%-22s %6.1f %% of a core\n", n, 100 * c / hz / (us / 1e6) }'
}

# The splash: from the first picture of the window holding its grey version
# text to the first holding the menu's cyan highlight.
GREY='(abs(r-0.63)<0.05 && abs(g-0.63)<0.05 && abs(b-0.63)<0.05)'
window_found --classname '^graphite-idle$' || poll "$E2E_DEADLINE" window_found --classname '^graphite-idle$' ||
    fail "no window"
splash_from= splash_to=
end=$(($(now_us) + 30000000))
while [ "$(now_us)" -lt "$end" ]; do
    if [ -z "$splash_from" ] && colour_is some "$GREY" 140 224 30 10; then splash_from=$(now_us); fi
    if colour_is some "$CYAN" 10 90 70 10; then splash_to=$(now_us); break; fi
done
if [ -n "$splash_from" ] && [ -n "$splash_to" ]; then
    awk -v us=$((splash_to - splash_from)) 'BEGIN { printf "%-22s %6.2f s (seen in window pictures)\n", "splash shown", us / 1e6 }'
else
    echo "splash shown           not seen (too short for the window pictures)"
fi
wait_window --classname '^graphite-idle$'
wait_menu_row 90 "the main menu did not open on Load Program"

idle "main menu"

menu_walk Up 70
tap x
wait_cyan 0 0 300 10 some "the help viewer did not open"
idle "help viewer"
tap Escape
wait_menu_row 70 "the help viewer did not close"

menu_walk Down 90
tap x
sleep 1
idle "file browser"
tap Escape
wait_menu_row 90 "the file browser did not close"

menu_walk Down 110
tap x
sleep 1
idle "comment editor"
tap Escape
wait_menu_row 110 "the comment editor did not close"

menu_walk Down 120
tap x
wait_cyan 10 55 78 10 some "the settings menu did not open"
idle "settings"
tap Escape
wait_menu_row 120 "the settings menu did not close"

menu_walk Down 130
tap x
sleep 1
idle "keyboard mapping"
tap Escape
wait_menu_row 130 "the keyboard menu did not close"

tap a
wait_menu_row -1 "the menu did not return to the calculator"
idle "calculator (emulation)"

#!/usr/bin/env bash
# Graphite in a real X window on a virtual display (Xvfb): the title, a
# window three times the screen whose picture scaled down is the program's
# own 320x240 screenshot, F12 writing that screenshot, a key after a burst
# of mouse motion, the window of a calculator halted under a debugger, and a
# start-up error shown on the screen.
#   window_test.sh GRAPHITE RUN_DIR REVIEW_DIR
# Ends with 77 (skipped) when a tool is missing.
set -u
exe=$(realpath "$1")
run_dir=$(realpath "$2")
review=$(realpath -m "$3")

source "$(dirname "$0")/../support/window_session.sh"
need Xvfb xdotool import convert compare identify
skip_unless_program_runs "$exe"
[ -f "$run_dir/ti92.rom" ] || skip "no demo ROM in $run_dir (the m68k cross tools are missing)"

work=$session_dir
mkdir -p "$review"
status=0
# A check whose failure leaves the rest worth running.
flaw() {
    echo "FAILED: $*"
    status=1
}

start_display 1280x1024x24

app_folder() {  # app_folder NAME: a copy of the run folder without saved state
    local d="$work/$1"
    mkdir -p "$d"
    cp -r "$run_dir/." "$d/"
    rm -f "$d"/ti92.mem* "$d"/default.kbd "$d"/ti92.cfg "$d"/scr/*
    echo "$d"
}

window_geometry() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }

# The LCD's text line n (8 of 128 pixel rows) in the "max" mode, in screen
# pixels: x y width height.
lcd_line() {  # lcd_line N
    echo "0 $(($1 * 8 * 240 / 128)) 320 $((8 * 240 / 128))"
}

# ---- Scaled window, title, F12, motion burst ---------------------------------
window_scale=3
app=$(app_folder scaled)
start_process "$app" "$work/scaled.out" -- "$exe" --scale 3
pid=$started
wait_window --pid "$pid" --name '^Graphite$'
name=$(xdotool getwindowname "$wid")
[ "$name" = "Graphite" ] || flaw "window title is '$name'"
geometry=$(window_geometry)
[ "$geometry" = "960x720" ] || flaw "--scale 3 window is $geometry, not 960x720"
echo "title '$name', window $geometry"

# The main menu opens at the first tick; Escape leaves it.
wait_menu_row 90 "the main menu did not open at start-up on Load Program"
tap Escape
wait_menu_row -1 "Escape did not leave the main menu"

tap F12
shot_ready() { identify "$app/scr/screenshot_0.png" >/dev/null 2>&1; }
poll "$E2E_DEADLINE" shot_ready || fail "F12 wrote no screenshot"
size=$(identify -format '%wx%h' "$app/scr/screenshot_0.png")
[ "$size" = "320x240" ] || flaw "F12 screenshot is $size"
cp "$app/scr/screenshot_0.png" "$review/window-f12-screenshot.png"
echo "F12 wrote scr/screenshot_0.png ($size)"

capture "$work/scaled.png"
cp "$work/scaled.png" "$review/window-scale3.png"
# Scaled down, the window is the unscaled frame; the TIMER line, which
# changes between the two moments, is masked out of both.
mask="rectangle 0,$((4 * 15 - 4)) 319,$((5 * 15 + 4))"
convert "$work/scaled.png" -sample 320x240 -fill black -draw "$mask" "$work/small.png"
convert "$app/scr/screenshot_0.png" -fill black -draw "$mask" "$work/shot.png"
cp "$work/small.png" "$review/window-scale3-sampled.png"
n=$(differs "$work/small.png" "$work/shot.png")
[ "$n" = "0" ] || flaw "the 960x720 window scaled down differs from the screenshot in $n pixels"
echo "960x720 window sampled down to 320x240: $n pixels differ from the screenshot"

# A burst of motion over the window, then a tap of X: the LAST line of the
# demo must show it.
# shellcheck disable=SC2046
region "$work/last-before.png" $(lcd_line 7)
moves=()
for i in $(seq 600); do moves+=(mousemove --window "$wid" $((i * 7 % 950)) $((i * 13 % 710))); done
start=$(now_us)
xdotool "${moves[@]}"
tap x
# shellcheck disable=SC2046
wait_region_change "$work/last-before.png" $(lcd_line 7) "a key tapped after 600 motion events never showed"
seen=$(now_us)
capture "$review/window-after-motion.png"
echo "key tapped after 600 motion events shown $(( (seen - start) / 1000 )) ms after the burst began"

kill -TERM "$pid"
wait_process "$pid" "the program after SIGTERM"
[ "$exit_code" -eq 0 ] || flaw "SIGTERM ended the program with code $exit_code"
[ -f "$app/ti92.mem" ] || flaw "leaving wrote no memory file"

# ---- Halted under a debugger -------------------------------------------------
# With --gdb the calculator waits for the debugger; continued, then stopped by
# the interrupt byte, the window keeps showing its screen, which no longer
# changes, and SIGTERM still saves and exits. The client is bash's own TCP.
window_scale=1
app=$(app_folder gdb)
start_process "$app" "$work/gdb.out" -- "$exe" --scale 1 --gdb 127.0.0.1:0
pid=$started
wait_window --pid "$pid" --name '^Graphite$'
gdb_port() { port=$(sed -n 's/^gdb: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/gdb.out"); [ -n "$port" ]; }
poll "$E2E_DEADLINE" gdb_port || fail "--gdb did not say where it listens"
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "could not connect to the debugger port $port"
printf '$c#63' >&3
wait_menu_row 90 "the main menu did not open once the debugger continued"
tap Escape
wait_menu_row -1 "Escape did not leave the main menu"
# shellcheck disable=SC2046
region "$work/timer-running.png" $(lcd_line 4)
# shellcheck disable=SC2046
wait_region_change "$work/timer-running.png" $(lcd_line 4) "the timer line never changed while running"
printf '\003' >&3
IFS= read -r -t 20 -d '#' stop <&3 || true
case $stop in *T02*) ;; *) flaw "the interrupt byte was answered with '$stop', not a T02 stop" ;; esac
# shellcheck disable=SC2046
region "$work/timer-halted.png" $(lcd_line 4)
sleep 1.5
# shellcheck disable=SC2046
region_changed "$work/timer-halted.png" $(lcd_line 4) && flaw "the timer line changed while the calculator was halted"
capture "$review/window-gdb-halted.png"
dark_pixels=$(convert "$review/window-gdb-halted.png" -colorspace Gray -threshold 50% -negate -format '%[fx:mean]' info:)
awk "BEGIN { exit !($dark_pixels > 0.01) }" || flaw "the halted window does not show the calculator's screen"
kill -TERM "$pid"
wait_process "$pid" "the program halted under the debugger, after SIGTERM"
exec 3>&-
[ "$exit_code" -eq 0 ] || flaw "SIGTERM while halted ended the program with code $exit_code"
[ -f "$app/ti92.mem" ] || flaw "SIGTERM while halted wrote no memory file"
echo "halted under the debugger: screen kept and still, SIGTERM saved and exited"

# ---- Start-up error on the screen ----------------------------------------------
# The error stays three seconds unless a key or a close ends it first: a
# key or a close must end it sooner than three seconds after it was sent,
# and left alone it must last at least three seconds from the start.
window_scale=1
# The error screen's own dark blue, not the splash picture shown before it.
dark_with_text() {
    capture "$work/error.png" || return 1
    local mean text
    [ "$(convert "$work/error.png" -format '%[fx:int(255*p{2,2}.r)],%[fx:int(255*p{2,2}.g)],%[fx:int(255*p{2,2}.b)]' info:)" = 24,24,40 ] ||
        return 1
    mean=$(convert "$work/error.png" -colorspace Gray -format '%[fx:mean]' info:)
    text=$(convert "$work/error.png" -colorspace Gray -threshold 90% -format '%[fx:mean]' info:)
    awk "BEGIN { exit !($mean < 0.2 && $text > 0.001) }"
}
for how in key close wait; do
    app=$(app_folder "error-$how")
    rm -f "$app/ti92.rom"
    # The last run takes the default scale: the largest whose window fits in
    # 80 % of the 1280x1024 display, 3.
    scale=(--scale 1)
    [ $how = wait ] && scale=()
    begun=$(now_us)
    start_process "$app" "$work/error.out" -- "$exe" "${scale[@]}"
    pid=$started
    wait_window --pid "$pid" --name '^Graphite$'
    if [ $how = wait ]; then
        geometry=$(window_geometry)
        [ "$geometry" = "960x720" ] || flaw "default window on 1280x1024 is $geometry, not 960x720"
        capture "$review/window-startup-error-default-scale.png"
    fi
    poll "$E2E_DEADLINE" dark_with_text || fail "the start-up error screen did not show ($how)"
    sent=$(now_us)
    if [ $how = key ]; then
        cp "$work/error.png" "$review/window-startup-error.png"
        tap x
    elif [ $how = close ]; then
        kill -TERM "$pid"    # as a window close: ends at once, with the error's code
    else
        sent=$begun
    fi
    wait_process "$pid" "the start-up error ($how)"
    lasted=$(( (ended_at - sent) / 1000 ))
    case $how in
        key) [ $lasted -lt 3000 ] || flaw "a key press did not close the start-up error (it ended after $lasted ms)" ;;
        close) [ $lasted -lt 3000 ] || flaw "closing did not end the start-up error (it ended after $lasted ms)" ;;
        wait) [ $lasted -ge 3000 ] || flaw "the start-up error closed $lasted ms after the start, before its three seconds" ;;
    esac
    [ "$exit_code" -eq 10 ] || flaw "start-up error ($how) ended with code $exit_code, not 10"
    grep -q '^\*\*Error: Cant find "./ti92.rom"!$' "$work/error.out" || flaw "start-up error message missing"
done
echo "start-up error shown on a dark screen, closed by a key, a close or after three seconds, code 10"

[ $status -eq 0 ] && echo "window test passed"
exit $status

#!/usr/bin/env bash
# Graphite in a real X window on a virtual display (Xvfb): the title, a
# window three times the screen whose picture scaled down is the program's
# own 320x240 screenshot, F12 writing that screenshot, a key after a burst
# of mouse motion, and a start-up error shown on the screen.
#   window_test.sh GRAPHITE RUN_DIR REVIEW_DIR
# Ends with 77 (skipped) when a tool is missing.
set -u
exe=$1
run_dir=$2
review=$3

for tool in Xvfb xdotool import convert compare identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: '$tool' is not installed (the window test needs Xvfb, xdotool and ImageMagick)"
        exit 77
    fi
done
source "$(dirname "$0")/../support/program_runs.sh"
skip_unless_program_runs "$exe"
if [ ! -f "$run_dir/ti92.rom" ]; then
    echo "SKIPPED: no demo ROM in $run_dir (the m68k cross tools are missing)"
    exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$review"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# A display of its own, numbered by the server.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER

app_folder() {  # app_folder NAME: a copy of the run folder without saved state
    local d="$work/$1"
    mkdir -p "$d"
    cp -r "$run_dir/." "$d/"
    rm -f "$d"/ti92.mem* "$d"/default.kbd "$d"/ti92.cfg "$d"/scr/*
    echo "$d"
}

find_window() {  # find_window PID: the id of its window named Graphite
    timeout 20 xdotool search --sync --onlyvisible --pid "$1" --name '^Graphite$' 2>/dev/null | head -1
}

# The LCD's text line n (8 of 128 pixel rows) in the "max" mode, scaled by s:
# a strip of the window picture as geometry for -crop.
lcd_line() {  # lcd_line N SCALE
    local top=$(($1 * 8 * 240 / 128 * $2)) height=$((8 * 240 / 128 * $2))
    echo "$((320 * $2))x${height}+0+${top}"
}

differs() {  # differs A B: number of pixels that differ beyond 2 %
    compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# ---- Scaled window, title, F12, motion burst ---------------------------------
app=$(app_folder scaled)
(cd "$app" && exec "$exe" --scale 3) >"$work/scaled.out" 2>&1 &
pid=$!
pids+=($pid)
wid=$(find_window $pid)
if [ -z "$wid" ]; then
    fail "no window named Graphite appeared"
    cat "$work/scaled.out"
    exit 1
fi
name=$(xdotool getwindowname "$wid")
[ "$name" = "Graphite" ] || fail "window title is '$name'"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "960x720" ] || fail "--scale 3 window is $geometry, not 960x720"
echo "title '$name', window $geometry"

sleep 2                    # the demo ROM is up
xdotool windowfocus "$wid"
xdotool key Escape         # leaves the main menu shown at the first tick
sleep 1

xdotool key F12
for _ in $(seq 100); do
    [ -f "$app/scr/screenshot_0.png" ] && break
    sleep 0.1
done
sleep 0.3
if [ -f "$app/scr/screenshot_0.png" ]; then
    size=$(identify -format '%wx%h' "$app/scr/screenshot_0.png")
    [ "$size" = "320x240" ] || fail "F12 screenshot is $size"
    cp "$app/scr/screenshot_0.png" "$review/window-f12-screenshot.png"
    echo "F12 wrote scr/screenshot_0.png ($size)"
else
    fail "F12 wrote no screenshot"
fi

import -window "$wid" "$work/scaled.png"
cp "$work/scaled.png" "$review/window-scale3.png"
# Scaled down, the window is the unscaled frame; the TIMER line, which
# changes between the two moments, is masked out of both.
mask="rectangle 0,$((4 * 15 - 4)) 319,$((5 * 15 + 4))"
convert "$work/scaled.png" -sample 320x240 -fill black -draw "$mask" "$work/small.png"
convert "$app/scr/screenshot_0.png" -fill black -draw "$mask" "$work/shot.png"
cp "$work/small.png" "$review/window-scale3-sampled.png"
n=$(differs "$work/small.png" "$work/shot.png")
[ "$n" = "0" ] || fail "the 960x720 window scaled down differs from the screenshot in $n pixels"
echo "960x720 window sampled down to 320x240: $n pixels differ from the screenshot"

# A burst of motion over the window, then a tap of X: the LAST line of the
# demo must show it.
convert "$work/scaled.png" -crop "$(lcd_line 7 3)" +repage "$work/last-before.png"
moves=()
for i in $(seq 600); do moves+=(mousemove --window "$wid" $((i * 7 % 950)) $((i * 13 % 710))); done
start=$(date +%s.%N)
xdotool "${moves[@]}"
xdotool key x
seen=""
for _ in $(seq 50); do
    import -window "$wid" "$work/now.png"
    convert "$work/now.png" -crop "$(lcd_line 7 3)" +repage "$work/last-now.png"
    if [ "$(differs "$work/last-before.png" "$work/last-now.png")" != "0" ]; then
        seen=$(date +%s.%N)
        break
    fi
    sleep 0.1
done
cp "$work/now.png" "$review/window-after-motion.png"
if [ -n "$seen" ]; then
    echo "key tapped after 600 motion events shown $(awk "BEGIN { printf \"%.2f\", $seen - $start }") s after the burst began"
else
    fail "a key tapped after 600 motion events never showed"
fi

kill -TERM $pid
wait $pid
code=$?
[ $code -eq 0 ] || fail "SIGTERM ended the program with code $code"
[ -f "$app/ti92.mem" ] || fail "leaving wrote no memory file"

# ---- Start-up error on the screen ----------------------------------------------
for how in key close wait; do
    app=$(app_folder "error-$how")
    rm -f "$app/ti92.rom"
    # The last run takes the default scale: the largest whose window fits in
    # 80 % of the 1280x1024 display, 3.
    scale=(--scale 1)
    [ $how = wait ] && scale=()
    (cd "$app" && exec "$exe" "${scale[@]}") >"$work/error.out" 2>&1 &
    pid=$!
    pids+=($pid)
    wid=$(find_window $pid)
    [ -n "$wid" ] || { fail "no window for the start-up error"; continue; }
    if [ $how = wait ]; then
        geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
        [ "$geometry" = "960x720" ] || fail "default window on 1280x1024 is $geometry, not 960x720"
        import -window "$wid" "$review/window-startup-error-default-scale.png"
    fi
    sleep 0.5
    if [ $how = key ]; then
        import -window "$wid" "$work/error.png"
        cp "$work/error.png" "$review/window-startup-error.png"
        mean=$(convert "$work/error.png" -colorspace Gray -format '%[fx:mean]' info:)
        text=$(convert "$work/error.png" -colorspace Gray -threshold 90% -format '%[fx:mean]' info:)
        awk "BEGIN { exit !($mean < 0.2 && $text > 0.001) }" ||
            fail "start-up error screen: mean brightness $mean, bright text share $text"
        xdotool windowfocus "$wid"
        xdotool key x
        sleep 1
        kill -0 $pid 2>/dev/null && fail "a key press did not close the start-up error"
    elif [ $how = close ]; then
        kill -TERM $pid    # as a window close: ends at once, with the error's code
        sleep 1
        kill -0 $pid 2>/dev/null && fail "closing did not end the start-up error"
    else
        sleep 1
        kill -0 $pid 2>/dev/null || fail "the start-up error closed before its three seconds"
        sleep 3
    fi
    wait $pid
    code=$?
    [ $code -eq 10 ] || fail "start-up error ($how) ended with code $code, not 10"
    grep -q '^\*\*Error: Cant find "./ti92.rom"!$' "$work/error.out" || fail "start-up error message missing"
done
echo "start-up error shown on a dark screen, closed by a key, a close or after three seconds, code 10"

[ $status -eq 0 ] && echo "window test passed"
exit $status

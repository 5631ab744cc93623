#!/usr/bin/env bash
# The libretro core in the real RetroArch on a virtual display (Xvfb), for a
# fixed number of frames (--max-frames, with its screenshot at the end):
#   retroarch_test.sh CORE ROM LCD_TEXT REVIEW_DIR [PRELOAD]
# PRELOAD: the sanitizer runtime a sanitized core needs loaded first, which
# RetroArch itself does not link.
# RetroPad A comes through the front end's keyboard mapping (the key x):
# tapped, it closes the main menu that the first frame opens; held, it shows
# on the demo's KEY line. The screenshot must show the demo's
# title and that key. Skipped where RetroArch, a session bus, Xvfb, xdotool
# or ImageMagick is missing. (bench/retroarch-fps.sh times the same run.)
set -uo pipefail
core=$1 rom=$2 lcd_text=$3 review=$4 preload=${5:-}
source "$(dirname "$0")/../support/window_session.sh"
need retroarch dbus-run-session Xvfb xdotool import

work=$session_dir/ra
mkdir -p "$work"/{saves,system,states,shots} "$review"
cp "$rom" "$work/ti92.rom"
# No sound card, no menu of its own, its keyboard as player 1's RetroPad;
# the window (twice the core's size, unfiltered) as the screenshot: the
# screenshot of the core's raw frame came out blank at the exit under ctest,
# though the window showed the demo until then.
cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
menu_driver = "null"
video_driver = "gl"
video_vsync = "false"
vrr_runloop_enable = "true"
video_gpu_screenshot = "true"
video_smooth = "false"
video_scale = "2"
video_windowed_fullscreen = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
savefile_directory = "$work/saves"
savestate_directory = "$work/states"
system_directory = "$work/system"
screenshot_directory = "$work/shots"
input_driver = "x"
input_player1_a = "x"
CFG

start_display 640x480x24
frames=2400
runtime=()
[ -n "$preload" ] && runtime=("LD_PRELOAD=$preload" ASAN_OPTIONS=detect_leaks=0)
start_process "$work" "$work/retroarch.log" "${runtime[@]}" -- dbus-run-session -- retroarch -c "$work/retroarch.cfg" \
    -L "$core" --max-frames=$frames --max-frames-ss --max-frames-ss-path="$work/shots/end.png" -v "$work/ti92.rom"
ra=$started
wait_window --name RetroArch
# The main menu opens once the splash is over and waits for every button
# to be released before it acts: x is tapped until the window shows the
# demo, then held to the end.
demo_shown() {
    tap x
    sleep 0.3
    capture "$work/window.png" && [[ "$("$lcd_text" "$work/window.png" "$rom" 1 0 30)" == *"GRAPHITE DEMO"* ]]
}
poll "$E2E_DEADLINE" demo_shown || fail "the demo did not appear after the main menu"
xdotool keydown x || fail "xdotool could not hold x"
# The window with the button held, for review.
sleep 5
capture "$review/retroarch-window-held.png"
wait_process "$ra" "RetroArch" 120
xdotool keyup x
wid=  # the window is gone: nothing to keep of it
[ "$exit_code" -eq 0 ] || fail "RetroArch ended with $exit_code: $(tail -5 "$work/retroarch.log")"
[ -f "$work/shots/end.png" ] || fail "no screenshot at the end of --max-frames"
cp "$work/shots/end.png" "$review/retroarch-end.png"
title=$("$lcd_text" "$work/shots/end.png" "$rom" 1 0 30)
key=$("$lcd_text" "$work/shots/end.png" "$rom" 6 10 16)
echo "title: '$title', KEY: '$key'"
[[ "$title" == *"GRAPHITE DEMO"* ]] || fail "the screenshot does not show the demo's title (read '$title')"
# A's key in the default mapping.
[[ "$key" == *BACKSPACE* ]] || fail "the held button does not show on the KEY line (read '$key')"
[ -f "$work/saves/graphite/ti92.mem" ] || fail "no memory file saved when RetroArch closed the core"

echo "PASSED"

#!/usr/bin/env bash
# The libretro core in the real RetroArch on a virtual display (Xvfb), for a
# fixed number of frames (--max-frames, with its screenshot at the end):
#   retroarch_test.sh CORE ROM LCD_TEXT REVIEW_DIR
# The front end holds RetroPad A through its keyboard mapping (the key x):
# the press closes the main menu that the first frame opens, and the held
# button shows on the demo's KEY line. The screenshot must show the demo's
# title and that key. Skipped where RetroArch, a session bus, Xvfb or
# xdotool is missing. (bench/retroarch-fps.sh times the same run.)
set -uo pipefail
core=$1 rom=$2 lcd_text=$3 review=$4
source "$(dirname "$0")/../support/window_session.sh"
need retroarch dbus-run-session Xvfb xdotool

work=$session_dir/ra
mkdir -p "$work"/{saves,system,states,shots} "$review"
cp "$rom" "$work/ti92.rom"
# No sound card, no menu of its own, its keyboard as player 1's RetroPad;
# the raw frame of the core as the screenshot.
cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
menu_driver = "null"
video_driver = "gl"
video_vsync = "false"
vrr_runloop_enable = "true"
video_gpu_screenshot = "false"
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
frames=1200
start_process "$work" "$work/retroarch.log" -- dbus-run-session -- retroarch -c "$work/retroarch.cfg" \
    -L "$core" --max-frames=$frames --max-frames-ss --max-frames-ss-path="$work/shots/end.png" -v "$work/ti92.rom"
ra=$started
wait_window --name RetroArch
# The menu waits for every button to be released before it acts: taps
# until it has surely opened and closed (the splash lasts under a second),
# then the button held to the end.
for _ in $(seq 20); do
    tap x
    sleep 0.4
done
xdotool keydown x || fail "xdotool could not hold x"
wait_process "$ra" "RetroArch" 120
xdotool keyup x
wid=  # the window is gone: nothing to keep of it
[ "$exit_code" -eq 0 ] || fail "RetroArch ended with $exit_code: $(tail -5 "$work/retroarch.log")"
[ -f "$work/shots/end.png" ] || fail "no screenshot at the end of --max-frames"
cp "$work/shots/end.png" "$review/retroarch-end.png"
title=$("$lcd_text" "$work/shots/end.png" "$rom" 1 0 30)
key=$("$lcd_text" "$work/shots/end.png" "$rom" 6 10 12)
echo "title: '$title', KEY: '$key'"
[[ "$title" == *"GRAPHITE DEMO"* ]] || fail "the screenshot does not show the demo's title (read '$title')"
[ -n "$key" ] && [ "$key" != NONE ] || fail "the held button does not show on the KEY line (read '$key')"
[ -f "$work/saves/graphite/ti92.mem" ] || fail "no memory file saved when RetroArch closed the core"

echo "PASSED"

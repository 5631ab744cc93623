#!/usr/bin/env bash
# How fast the real RetroArch runs the core, paced by the front end to the
# core's 64 frames a second (vrr_runloop_enable), on a virtual display:
#   bench/retroarch-fps.sh CORE ROM [FRAMES]
# prints the frames, the seconds from start to exit and the rate. Start-up
# (about a second) is counted, so a long run shows the steady rate best.
set -uo pipefail
core=$1 rom=$2 frames=${3:-1280}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work"/{saves,system,states}
cp "$rom" "$work/ti92.rom"
cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
menu_driver = "null"
video_driver = "gl"
video_vsync = "false"
vrr_runloop_enable = "true"
pause_nonactive = "false"
config_save_on_exit = "false"
savefile_directory = "$work/saves"
savestate_directory = "$work/states"
system_directory = "$work/system"
CFG
Xvfb -displayfd 3 -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
start=${EPOCHREALTIME/./}
dbus-run-session -- retroarch -c "$work/retroarch.cfg" -L "$core" --max-frames="$frames" "$work/ti92.rom" \
    >"$work/log" 2>&1 || { tail "$work/log"; exit 1; }
end=${EPOCHREALTIME/./}
us=$((end - start))
echo "$frames frames in $((us / 1000)) ms: $((frames * 1000000000 / us / 1000)).$((frames * 1000000000 / us % 1000)) frames a second"

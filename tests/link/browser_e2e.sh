#!/usr/bin/env bash
# End to end, as a person would: in a real window under Xvfb, the file
# browser lists 92/, the Down key and B pick a variable file written by the
# desktop link software's file library, the demo ROM receives it and shows
# it on its LCD (screenshot kept for review), and after "save and exit" the
# memory file holds the variable's name and data in the calculator's RAM.
#   browser_e2e.sh EXE RUN_DIR REVIEW_DIR TIFILES_MAKER
# Exit 77 (skipped) where a tool is missing.
set -uo pipefail
exe=$1 run_dir=$2 review=$3 maker=${4:-}

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb xdotool import gzip od; do
    command -v "$tool" >/dev/null || skip "$tool not installed"
done
[ -n "$maker" ] && [ -x "$maker" ] || skip "no libtifiles helper (tifiles2 not found at configure time)"
[ -f "$run_dir/ti92.rom" ] || skip "no demo ROM (m68k cross tools missing)"

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

cp -r "$run_dir"/. "$work"/
rm -f "$work/ti92.mem" "$work/default.kbd" "$work/ti92.cfg"
rm -f "$work"/92/*
"$maker" var "$work/92/abc.92p" abc 0x12 10 || fail "the helper wrote no file"

# A display of our own.
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 640x480x16 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
done
[ -n "$xvfb_pid" ] || skip "no free X display number"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
SDL_VIDEODRIVER=x11 "$exe" >out.log 2>&1 &
app_pid=$!
win=$(timeout 20 xdotool search --sync --classname graphite-e2e-browser | head -1)
[ -n "$win" ] || fail "no emulator window"
xdotool windowfocus "$win" 2>/dev/null
sleep 1

press() {  # one key, held briefly as a person would
    xdotool keydown "$1"
    sleep 0.2
    xdotool keyup "$1"
    sleep 0.3
}
press Down   # from ".." to abc.92p
press b      # the handheld's B: open, i.e. load
for _ in $(seq 50); do grep -q "browse_and_load" out.log && break; sleep 0.1; done
grep -q "browse_and_load: 1" out.log || fail "the browser did not load the file: $(cat out.log)"
sleep 3      # back at the calculator: the transfer runs in well under a second

mkdir -p "$review"
import -window root -crop 320x240+0+0 "$review/browser-load-program.png" || fail "no screenshot"
echo "screenshot: $review/browser-load-program.png"

press Escape  # SELECT: save and exit
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the emulator did not exit"
app_pid=""
[ -f ti92.mem ] || fail "no memory file written"

# The snapshot holds RAM as it is: find the data where the ROM keeps them
# (RAM 0x10000) and its copy of the name (RAM 0x5D20) at the same distance.
gzip -dc ti92.mem | od -An -tx1 -v | tr -d ' \n' >mem.hex
file_hex=$(od -An -tx1 -v "92/abc.92p" | tr -d ' \n')
data_hex=${file_hex:164:$(( ${#file_hex} - 164 - 4 ))}   # offset 82 to the checksum
at=$(grep -ob "$data_hex" mem.hex | head -1 | cut -d: -f1)
[ -n "$at" ] || fail "the variable's data are not in the memory file"
ram_base=$(( at / 2 - 0x10000 ))
name_at=$(( (ram_base + 0x5D20) * 2 ))
[ "$(cut -c$((name_at + 1))-$((name_at + 8)) mem.hex)" = "61626300" ] ||
    fail "the ROM's copy of the name is not \"abc\""
echo "data of abc.92p found at RAM 0x10000 of ti92.mem, name \"abc\" at 0x5D20"
echo "PASSED"

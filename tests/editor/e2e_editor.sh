#!/usr/bin/env bash
# The comment editor in a real window under Xvfb, driven with desktop keys:
# a prepared comment file opens wrapped, "a" (the A button) deletes the
# character under the cursor, Escape (SELECT) leaves, and the file then
# holds the edited paragraph with CR LF line ends. A screenshot of the
# editor is kept for review.
#   e2e_editor.sh RUN_DIR REVIEW_DIR COMMAND...
# COMMAND runs in a copy of RUN_DIR; it is the editor alone
# (editor-window comment.txt) or the emulator, whose main menu opens by
# itself at start-up and is then led to its "Comments" entry.
set -u
run_dir=$1
review_dir=$2
shift 2

for tool in Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed; the editor's window test needs Xvfb, xdotool and ImageMagick"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$run_dir"/. "$work"/
rm -f "$work"/comment.txt "$work"/ti92.mem
para="The comment editor keeps free text beside the calculator. This paragraph is long enough to wrap over several lines of fifty-three columns."
printf '%s\r\nSecond paragraph.\r\n' "$para" > "$work/comment.txt"

display=
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ]; then
        Xvfb ":$n" -screen 0 320x240x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        sleep 1
        if kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
        xvfb_pid=
    fi
done
[ -n "$display" ] || { echo "FAIL: no X display could be started"; exit 1; }
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_WMCLASS=graphite-e2e

cd "$work"
"$@" >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 20 xdotool search --sync --class graphite-e2e | head -1)
[ -n "$window" ] || { echo "FAIL: no window appeared"; cat "$work/app.log"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
key() { xdotool key --delay 200 "$@"; sleep 0.6; }

if [ "${E2E_THROUGH_MENU:-0}" = 1 ]; then
    sleep 2          # the main menu opens at the first tick, on "Load Program"
    key Down x       # "Comments"
fi
sleep 1
key a                # delete the "T"
import -window root "$review_dir/editor.png"
key Escape           # leave: the edited file is saved

expected=$(printf '%s\r\nSecond paragraph.\r\n\r\n\r\n' "${para:1}")
for _ in $(seq 1 50); do
    [ "$(cat comment.txt 2>/dev/null)" = "$expected" ] && break
    sleep 0.2
done
if [ "$(cat comment.txt)" != "$expected" ]; then
    echo "FAIL: comment.txt holds:"
    od -c comment.txt | head -20
    exit 1
fi
echo "comment.txt as expected; screenshot in $review_dir/editor.png"
exit 0

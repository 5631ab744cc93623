#!/usr/bin/env bash
# The libretro core in the real RetroArch on a virtual display (Xvfb),
# installed as a user installs it: the core and its info file copied into a
# fresh RetroArch's cores and info folders, nothing else.
#   retroarch_test.sh CORE INFO ROM LCD_TEXT REVIEW_DIR [PRELOAD [SYSTEM_TEXT]]
# PRELOAD: the sanitizer runtime a sanitized core needs loaded first, which
# RetroArch itself does not link. SYSTEM_TEXT: lcd-text, which reads the
# system ROM's screen.
# RetroPad A comes through the front end's keyboard mapping (the key x):
# tapped, it closes the main menu that the first frame opens; held, it shows
# on the demo's KEY line. The screenshot must show the demo's
# title and that key. RetroArch writes the core's options into its options
# file as it closes. Then save states through the front end: the state
# RetroArch saved as that run closed is loaded at the start of further runs
# (its automatic save and load), and a run cut in two by a state goes on
# exactly as the run that was not: the memory files saved at the end match.
# Then RetroArch started with the core and no content, as its "Start Core":
# the core boots the system ROM it carries to the system's home screen.
# Last, keys typed on RetroArch's keyboard in its game focus mode reach the
# calculator: the demo's KEY line shows each one held, LAST once let go.
# Skipped where RetroArch, a session bus, Xvfb, xdotool or ImageMagick is
# missing. (bench/retroarch-fps.sh times a paced run like the first one.)
set -uo pipefail
built_core=$1 built_info=$2 rom=$3 lcd_text=$4 review=$5 preload=${6:-} system_text=${7:-}
source "$(dirname "$0")/../support/window_session.sh"
need retroarch dbus-run-session Xvfb xdotool import

# The whole install: two files.
install=$session_dir/retroarch-install
mkdir -p "$install/cores" "$install/info"
cp "$built_core" "$install/cores/graphite_libretro.so" || fail "cannot copy the core"
cp "$built_info" "$install/info/graphite_libretro.info" || fail "cannot copy the info file"
core=$install/cores/graphite_libretro.so
installed=$(find "$install" -type f | wc -l)
[ "$installed" -eq 2 ] || fail "the install holds $installed files, not the core and its info file"

work=$session_dir/ra
mkdir -p "$review"
cp "$rom" "$session_dir/ti92.rom"
# No sound card, no menu of its own, its keyboard as player 1's RetroPad;
# the window (twice the core's size, unfiltered) as the screenshot: the
# screenshot of the core's raw frame came out blank at the exit under ctest,
# though the window showed the demo until then.
# Its save state written as the content closes and read as it opens, which
# it does only for a core its info file says can save states; the core's
# options in a file of the run's own; the core's log lines (info and up) in
# RetroArch's. The system folder is empty: the core brings its pictures.
write_config() {  # write_config DIR PACED: DIR/retroarch.cfg, with DIR's folders
    local work=$1 paced=$2
    mkdir -p "$work"/{saves,system,states,shots}
    cat >"$work/retroarch.cfg" <<CFG
audio_driver = "null"
menu_driver = "null"
video_driver = "gl"
video_vsync = "false"
vrr_runloop_enable = "$paced"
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
savestate_auto_save = "true"
savestate_auto_load = "true"
savestate_file_compression = "false"
libretro_directory = "$install/cores"
libretro_info_path = "$install/info"
core_info_cache_enable = "false"
global_core_options = "true"
core_options_path = "$work/options.cfg"
libretro_log_level = "1"
CFG
}
write_config "$work" true
# F8 takes RetroArch's screenshot (of the window, video_gpu_screenshot) and
# Escape closes it at once, as a user's quit: the content is closed, its
# state and memory file saved, as at the end of --max-frames. No messages
# of its own over the core's picture.
cat >>"$work/retroarch.cfg" <<CFG
input_screenshot = "f8"
input_exit_emulator = "escape"
quit_press_twice = "false"
video_font_enable = "false"
menu_enable_widgets = "false"
CFG

start_display 640x480x24
runtime=()
[ -n "$preload" ] && runtime=("LD_PRELOAD=$preload" ASAN_OPTIONS=detect_leaks=0)
start_process "$work" "$work/retroarch.log" "${runtime[@]}" -- dbus-run-session -- retroarch -c "$work/retroarch.cfg" \
    -L "$core" -v "$session_dir/ti92.rom"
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
# The window with the button held, for review, once the KEY line shows it;
# then RetroArch's screenshot, and RetroArch closed with the button held.
key_shown() {
    capture "$review/retroarch-window-held.png" &&
        [[ "$("$lcd_text" "$review/retroarch-window-held.png" "$rom" 6 10 16)" == *BACKSPACE* ]]
}
poll "$E2E_DEADLINE" key_shown || fail "the held button did not show on the window's KEY line"
# The screenshot is written in the background: whole once its last chunk
# (IEND) is there. RetroArch reads its keys once a frame, so a tap it missed
# is sent again.
shot_taken() {
    shot=$(find "$work/shots" -name '*.png' | head -1)
    [ -n "$shot" ] || { tap F8; return 1; }
    [ "$(tail -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ]
}
poll "$E2E_DEADLINE" shot_taken || fail "F8 took no screenshot: $(tail -5 "$work/retroarch.log")"
closed() { ended "$ra" || { tap Escape; ended "$ra"; }; }
poll "$E2E_DEADLINE" closed || fail "Escape did not close RetroArch"
wait_process "$ra" "RetroArch"
xdotool keyup x
wid=  # the window is gone: nothing to keep of it
[ "$exit_code" -eq 0 ] || fail "RetroArch ended with $exit_code: $(tail -5 "$work/retroarch.log")"
cp "$shot" "$review/retroarch-end.png"
title=$("$lcd_text" "$shot" "$rom" 1 0 30)
key=$("$lcd_text" "$shot" "$rom" 6 10 16)
echo "title: '$title', KEY: '$key'"
[[ "$title" == *"GRAPHITE DEMO"* ]] || fail "the screenshot does not show the demo's title (read '$title')"
# A's key in the default mapping.
[[ "$key" == *BACKSPACE* ]] || fail "the held button does not show on the KEY line (read '$key')"
[ -f "$work/saves/graphite/ti92.mem" ] || fail "no memory file saved when RetroArch closed the core"
grep -q "does not support save states" "$work/retroarch.log" && fail "RetroArch offers no save states for the installed core"
for told in SET_CORE_OPTIONS_V2 SET_INPUT_DESCRIPTORS SET_KEYBOARD_CALLBACK SET_MEMORY_MAPS; do
    grep -q "$told" "$work/retroarch.log" || fail "RetroArch's log does not show the core's $told"
done
# The core's options, each with its default, as RetroArch lists them.
for option in 'graphite_video_mode = "max"' 'graphite_skip_frames = "0"' 'graphite_fps = "off"' \
    'graphite_swap_analog = "no"' 'graphite_skin = "default"' 'graphite_keyboard = "on"'; do
    grep -qxF "$option" "$work/options.cfg" 2>/dev/null ||
        fail "RetroArch's options file lacks $option: $(cat "$work/options.cfg" 2>&1)"
done
cp "$work/options.cfg" "$review/retroarch-options.cfg"
echo "core options: $(tr '\n' ' ' <"$work/options.cfg")"

# run_from_state NAME FRAMES STATE: RetroArch for FRAMES frames in a folder of
# its own, loading STATE at the start; the state it saves at the end in
# $state_out, the frame the core took the state up at in $taken_at.
run_from_state() {
    local dir=$session_dir/$1 frames=$2 state=$3
    write_config "$dir" false  # no window to watch: as fast as it goes
    state_out=$dir/states/$state_name
    mkdir -p "$(dirname "$state_out")"
    cp "$state" "$state_out"
    start_process "$dir" "$dir/retroarch.log" "${runtime[@]}" -- dbus-run-session -- retroarch \
        -c "$dir/retroarch.cfg" -L "$core" --max-frames="$frames" -v "$session_dir/ti92.rom"
    wait_process "$started" "RetroArch ($1)" 120
    [ "$exit_code" -eq 0 ] || fail "RetroArch ($1) ended with $exit_code: $(tail -5 "$dir/retroarch.log")"
    taken_at=$(sed -n 's/.*taken up at frame \([0-9]*\).*/\1/p' "$dir/retroarch.log" | head -1)
    [ -n "$taken_at" ] || fail "RetroArch ($1) did not load the state at the start: $(grep -i state "$dir/retroarch.log")"
    cmp -s "$state" "$state_out" && fail "RetroArch ($1) saved no new state as it closed"
    mem_out=$dir/saves/graphite/ti92.mem
    [ -f "$mem_out" ] || fail "RetroArch ($1) saved no memory file"
}
first_state=$(find "$work/states" -name '*.state.auto' | head -1)
[ -n "$first_state" ] || fail "RetroArch saved no state as it closed: $(ls -R "$work/states")"
state_name=${first_state#"$work/states/"}
# Each run shows the splash before the machine starts, for the same frames
# every time; from the frame it starts in, the machine runs one frame a
# frame: FRAMES - taken_at + 1 frames of emulation in a run.
run_from_state first 150 "$first_state"
cut_at=$taken_at split_mem=$mem_out
run_from_state second 150 "$state_out"
cmp -s "$mem_out" "$split_mem" && fail "the machine did not run in the second half: nothing to compare"
split_mem=$mem_out
whole=$((150 + 150 - taken_at + 1))
run_from_state whole "$whole" "$first_state"
[ "$taken_at" -eq "$cut_at" ] || fail "the splash lasted $cut_at frames, then $taken_at"
cmp "$mem_out" "$split_mem" || fail "the run cut by a save state did not continue as the whole run ($whole frames)"
echo "save state: 150 + 150 frames (the machine up at frame $taken_at of each) equal $whole at once"

# "Start Core": no content on the command line. The LCD one to one in the
# middle of the picture (video mode "normal"), so at twice the size in the
# window; cut out and halved, it is the LCD picture lcd-text reads. x (the
# RetroPad's A) is tapped until the main menu is gone and the home screen
# shows; on the calculator it is a backspace on an empty entry line.
if ! grep -qxF 'supports_no_game = "true"' "$built_info"; then
    echo "Start Core: not offered (the core was built without the system ROM)"
elif [ -z "$system_text" ]; then
    echo "Start Core: not tried (no lcd-text given to read the system's screen)"
else
    nocontent=$session_dir/nocontent
    write_config "$nocontent" true
    cat >>"$nocontent/retroarch.cfg" <<CFG
input_exit_emulator = "escape"
quit_press_twice = "false"
video_font_enable = "false"
menu_enable_widgets = "false"
CFG
    echo 'graphite_video_mode = "normal"' >"$nocontent/options.cfg"
    start_process "$nocontent" "$nocontent/retroarch.log" "${runtime[@]}" -- dbus-run-session -- retroarch \
        -c "$nocontent/retroarch.cfg" -L "$core" -v
    ra=$started
    wait_window --name RetroArch
    home_shown() {
        tap x
        sleep 0.3
        capture "$nocontent/window.png" &&
            convert "$nocontent/window.png" -crop 480x256+80+112 +repage -sample 50% "$nocontent/lcd.png" &&
            "$system_text" "$nocontent/lcd.png" >"$nocontent/lcd.txt" 2>/dev/null &&
            grep -q EXACT "$nocontent/lcd.txt"
    }
    poll "$E2E_DEADLINE" home_shown ||
        fail "Start Core did not show the system's home screen: $(cat "$nocontent/lcd.txt" 2>&1 | head -3)"
    cp "$nocontent/window.png" "$review/retroarch-start-core.png"
    echo "Start Core: the system's status line reads '$(head -1 "$nocontent/lcd.txt" | tr -s ' ')'"
    closed() { ended "$ra" || { tap Escape; ended "$ra"; }; }
    poll "$E2E_DEADLINE" closed || fail "Escape did not close RetroArch (Start Core)"
    wait_process "$ra" "RetroArch (Start Core)"
    wid=
    [ "$exit_code" -eq 0 ] || fail "RetroArch (Start Core) ended with $exit_code: $(tail -5 "$nocontent/retroarch.log")"
    grep -q "no content: Graphite's system ROM" "$nocontent/retroarch.log" ||
        fail "the core's log does not say it started its system ROM: $(grep Graphite "$nocontent/retroarch.log")"
    [ -f "$nocontent/saves/graphite/system.mem" ] ||
        fail "no system.mem saved as RetroArch closed: $(ls "$nocontent/saves/graphite" 2>&1)"
fi

# Typing: RetroArch in game focus mode from the start (its keyboard goes to
# the core alone), the calculator going on from the first run's state (no
# main menu to leave), the frames-per-second option on.
typing=$session_dir/typing
write_config "$typing" true
cp "$first_state" "$typing/states/$state_name"
cat >>"$typing/retroarch.cfg" <<CFG
input_auto_game_focus = "1"
video_font_enable = "false"
menu_enable_widgets = "false"
CFG
echo 'graphite_fps = "on"' >"$typing/options.cfg"
start_process "$typing" "$typing/retroarch.log" "${runtime[@]}" -- dbus-run-session -- retroarch \
    -c "$typing/retroarch.cfg" -L "$core" -v "$session_dir/ti92.rom"
ra=$started
wait_window --name RetroArch
line_reads() {  # line_reads LINE TEXT: the demo's text line LINE ends in TEXT
    capture "$typing/window.png" && [[ "$("$lcd_text" "$typing/window.png" "$rom" "$1" 10 16)" == *"$2" ]]
}
let_go() {  # let_go TEXT: no key held, TEXT the last one pressed
    capture "$typing/window.png" && [[ "$("$lcd_text" "$typing/window.png" "$rom" 6 10 16)" == NONE ]] &&
        [[ "$("$lcd_text" "$typing/window.png" "$rom" 7 10 16)" == *"$1" ]]
}
poll "$E2E_DEADLINE" line_reads 6 NONE || fail "the demo did not come back from the state with no key held"
# xdotool's key names, and what the demo names the calculator key.
for typed in 2:2 plus:+ parenleft:\( Return:ENTER1 BackSpace:BACKSPACE Left:LEFT a:A; do
    key=${typed%%:*} shown=${typed#*:}
    xdotool keydown "$key" || fail "xdotool could not hold $key"
    poll "$E2E_DEADLINE" line_reads 6 " $shown" || fail "the typed $key did not show on the KEY line"
    [ "$key" = plus ] && cp "$typing/window.png" "$review/retroarch-typed-held.png"
    xdotool keyup "$key"
    poll "$E2E_DEADLINE" let_go " $shown" || fail "the typed $key was not let go, or is not the LAST key"
    echo "typed $key: the calculator's $shown"
done
grep -q "Game Focus => ON" "$typing/retroarch.log" || fail "RetroArch did not hand its keyboard to the core"
cp "$typing/window.png" "$review/retroarch-typed.png"
stop_process "$ra"
wid=

echo "PASSED"

# Sourced by the end-to-end tests that run a program in a real X window on a
# virtual display of their own, drive it with xdotool and read the window
# back with ImageMagick. What it gives them:
#
#   skip WHY, fail WHY             end the test as skipped (77) or failed (1)
#   need TOOL...                   skip unless every tool is installed
#   skip_unless_program_runs EXE   skip where this machine cannot execute EXE
#   start_process DIR LOG [NAME=VALUE]... -- PROGRAM ARG...
#                                  a program started; its process id in $started
#   wait_process PID WHAT [S]      until it ends; its exit code in $exit_code
#   stop_process PID               SIGTERM, then SIGKILL
#   poll S CMD [ARG]...            CMD until it succeeds, up to S seconds
#   start_display [WxHxD]          Xvfb, on a display number it picks itself
#   wait_window SEARCH...          the program's window, mapped and focused,
#                                  its id in $wid (SEARCH as for xdotool search)
#   tap KEY                        one key pressed and released
#   capture FILE, colour_share, wait_colour, wait_cyan, menu_row, menu_walk,
#   wait_region_change, wait_region_back
#                                  the window read back, and waits on it
#
# Every wait polls for the program's answer up to a generous deadline
# ($E2E_DEADLINE seconds, 60 by default): a loaded machine only makes the
# test slower. Everything started is stopped when the test ends, however it
# ends; a test killed outright takes its programs with it (they get SIGTERM
# when the test's shell dies).

E2E_DEADLINE=${E2E_DEADLINE:-60}
session_dir=$(mktemp -d)
started_pids=()
started_logs=()
wid=
window_scale=1   # window pixels per screen pixel: the waits take screen coordinates

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# The window as it was when the test failed is kept beside the review
# pictures, when the test has a window and a review folder; the last words
# of every program it started are shown.
fail() {
    echo "FAILED: $*"
    local i state
    for i in "${!started_pids[@]}"; do
        state=running
        ended "${started_pids[i]}" && state=ended
        echo "-- process ${started_pids[i]} ($state), its output in ${started_logs[i]}"
        [ -s "${started_logs[i]}" ] && tail -5 "${started_logs[i]}"
    done
    if [ -n "${wid:-}" ] && [ -n "${review:-}" ]; then
        mkdir -p "$review"
        capture "$review/failed-${E2E_NAME:-$(basename "$0" .sh)}.png" &&
            echo "the window at the failure: $review/failed-${E2E_NAME:-$(basename "$0" .sh)}.png"
    fi
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install xvfb xdotool imagemagick)"
    done
}

# The program is given two unknown arguments, which every program under test
# answers with its usage; the shell's 126 means the system could not execute
# the file, as with the ARM build's programs on a PC (only an emulator runs
# them).
skip_unless_program_runs() {  # skip_unless_program_runs EXE
    SDL_VIDEODRIVER=dummy "$1" --no-such-option --no-such-option >/dev/null 2>&1 </dev/null
    [ $? -eq 126 ] && skip "this machine cannot execute $1 (built for another processor, or not executable)"
    return 0
}

# ---- Processes -------------------------------------------------------------

# A child started through setpriv is sent SIGTERM when the shell that started
# it dies, so that a test killed by its timeout leaves nothing running.
death_signal=()
command -v setpriv >/dev/null && death_signal=(setpriv --pdeathsig TERM)

# start_process DIR LOG [NAME=VALUE]... -- PROGRAM ARG...
# PROGRAM in the working directory DIR, with the variables given set over the
# test's environment, standard output and error into LOG, standard input from
# /dev/null; descriptors the caller opened are passed on. Its id in $started.
start_process() {
    local dir=$1 log=$2
    shift 2
    local vars=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    [ $# -gt 0 ] || fail "start_process: no program given"
    (cd "$dir" && exec env "${vars[@]}" "${death_signal[@]}" "$@") >"$log" 2>&1 </dev/null &
    started=$!
    started_pids+=("$started")
    started_logs+=("$log")
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# wait_process PID WHAT [SECONDS]: until the process ends (failing the test
# with "WHAT" past the deadline); its exit code in $exit_code, the moment it
# was seen to end in $ended_at (microseconds, as now_us).
wait_process() {
    local pid=$1 what=$2 limit=${3:-$E2E_DEADLINE}
    poll "$limit" ended "$pid" || fail "$what: still running after $limit s"
    ended_at=$(now_us)
    wait "$pid"
    exit_code=$?
}

stop_process() {  # stop_process PID: SIGTERM, up to five seconds to end, then SIGKILL
    running "$1" || return 0
    kill -TERM "$1" 2>/dev/null
    poll 5 ended "$1" || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

session_end() {
    local i
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do stop_process "${started_pids[i]}"; done
    rm -rf "$session_dir"
}
trap session_end EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- Waits -----------------------------------------------------------------

now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# poll SECONDS CMD [ARG]...: runs CMD every tenth of a second until it
# succeeds (0) or SECONDS have passed (1).
poll() {
    local end=$(($(now_us) + $1 * 1000000))
    shift
    until "$@"; do
        [ "$(now_us)" -ge "$end" ] && return 1
        sleep 0.1
    done
    return 0
}

# ---- The display -----------------------------------------------------------

# An X authority file with one cookie for any host and any display number
# (family 0xFFFF, no address, no number): written before the server has
# picked its number, read by the server and by every client.
write_cookie() {
    { printf '\xff\xff\x00\x00\x00\x00\x00\x12MIT-MAGIC-COOKIE-1\x00\x10'; head -c 16 /dev/urandom; } >"$1"
}

display_written() { [ "$(tail -c 1 "$session_dir/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; }
xvfb_settled() { display_written || ended "$xvfb_pid"; }

# start_display [WxHxD]: Xvfb on a display number of its own choice, written
# to descriptor 3 (-displayfd), for clients with its cookie only and over no
# TCP port. -noreset: by default the server resets when its last client
# leaves, and a program connecting during the reset is turned away (the
# X tools come and go between the test's steps, so that happens often).
# DISPLAY and XAUTHORITY are exported for the programs the test starts.
start_display() {
    local screen=${1:-640x480x24}
    export XAUTHORITY=$session_dir/xauthority
    write_cookie "$XAUTHORITY"
    exec 3>"$session_dir/display"
    start_process "$session_dir" "$session_dir/xvfb.log" -- \
        Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "$screen"
    exec 3>&-
    xvfb_pid=$started
    poll "$E2E_DEADLINE" xvfb_settled
    display_written || fail "Xvfb wrote no display number: $(cat "$session_dir/xvfb.log")"
    export DISPLAY=":$(head -1 "$session_dir/display")"
    unset SDL_VIDEODRIVER
    poll "$E2E_DEADLINE" xdotool getdisplaygeometry >/dev/null 2>&1 ||
        fail "no client could connect to Xvfb on $DISPLAY: $(cat "$session_dir/xvfb.log")"
}

# ---- The window ------------------------------------------------------------

window_found() { wid=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1); [ -n "$wid" ]; }

# Focus set and read back: a window not yet mapped refuses it, and with the
# focus left on the root the keys would go to whatever lies under the
# pointer.
focus_taken() {
    xdotool windowfocus "$wid" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]
}

# wait_window SEARCH...: the first window xdotool search SEARCH finds that is
# mapped, given the keyboard focus; its id in $wid.
wait_window() {
    wid=
    poll "$E2E_DEADLINE" window_found "$@" ||
        fail "no window ($*) appeared; the display holds: $(xdotool search --name '' getwindowname %@ 2>&1 | tr '\n' ' ')"
    poll "$E2E_DEADLINE" focus_taken || fail "window $wid did not take the keyboard focus"
}

# One key, pressed and released (held 20 ms, well inside the menus' repeat
# interval of 0.15 s). The caller waits for the program's answer before the
# next key: SDL takes a release and a press of the same key that reach it
# within 2 ms of each other for the keyboard's auto-repeat and drops both,
# and a stalled server can hand over two taps queued that close.
tap() { xdotool key --delay 40 "$1" || fail "xdotool could not send $1"; }

capture() { import -window "$wid" "$1" 2>/dev/null; }  # capture FILE: the window as a picture

# A rectangle of the screen (x, y, width, height in screen pixels) as a
# geometry of the window picture.
geometry() { echo "$(($3 * window_scale))x$(($4 * window_scale))+$(($1 * window_scale))+$(($2 * window_scale))"; }

# ImageMagick -fx tests of a pixel's colour.
CYAN='(r<0.3 && g>0.8 && b>0.8)'  # the menus' highlight, the help and comment text
RED='(r>0.8 && g<0.2 && b<0.2)'   # the menus' prompts and failures
SUCCESS='(r>0.45 && r<0.7 && g>0.45 && g<0.7 && b<0.1)'  # the menus' "File loaded !" and the like

# colour_share FX X Y W H: percent of the rectangle's pixels that pass FX.
colour_share() {
    local shot="$session_dir/share.png"
    capture "$shot" || { echo 0; return; }
    convert "$shot" -crop "$(geometry "$2" "$3" "$4" "$5")" +repage -fx "$1 ? 1 : 0" \
        -format '%[fx:int(100*mean)]' info: 2>/dev/null || echo 0
}

colour_is() {  # colour_is some|none FX X Y W H
    local p
    p=$(colour_share "$2" "$3" "$4" "$5" "$6")
    if [ "$1" = some ]; then [ "$p" -ge 5 ]; else [ "$p" -lt 1 ]; fi
}

# wait_colour FX X Y W H some|none WHAT: until the rectangle holds text of
# that colour (some: 5 % of its pixels), or holds none.
wait_colour() {
    poll "$E2E_DEADLINE" colour_is "$6" "$1" "$2" "$3" "$4" "$5" || fail "$7"
}
wait_cyan() { wait_colour "$CYAN" "$@"; }  # wait_cyan X Y W H some|none WHAT

# The main menu's items lie at x 10 on rows 10 pixels high whose tops are
# multiples of 10, from 10 to 200. menu_row prints the top of the row whose
# first 24 pixels (every label's first four letters) hold the most cyan, or
# -1 when none holds any: the menu is not shown.
menu_row() {
    local shot="$session_dir/menu.png"
    capture "$shot" || { echo -1; return; }
    convert "$shot" -crop "$(geometry 10 0 24 210)" +repage -fx "$CYAN ? 1 : 0" -colorspace gray \
        -scale '1x21!' -depth 8 -compress none pgm:- 2>/dev/null |
        awk 'NR > 3 { for (i = 1; i <= NF; i++) v[n++] = $i }
             END { best = -1; top = 12; for (i = 0; i < n; i++) if (v[i] > top) { top = v[i]; best = i * 10 }; print best }'
}
menu_row_is() { [ "$(menu_row)" = "$1" ]; }

wait_menu_row() {  # wait_menu_row ROW WHAT: until the highlight is on the row (-1: the menu has closed)
    poll "$E2E_DEADLINE" menu_row_is "$1" || fail "$2 (the highlight is on row $(menu_row), not $1)"
}

# menu_walk KEY ROW...: KEY once for each row, each time waiting for the
# highlight to land on that row.
menu_walk() {
    local key=$1 row
    shift
    for row in "$@"; do
        tap "$key"
        wait_menu_row "$row" "$key did not move the main menu's highlight to row $row"
    done
}

# region FILE X Y W H: the rectangle of the window now, as a picture.
region() {
    local shot="$session_dir/region.png"
    capture "$shot" && convert "$shot" -crop "$(geometry "$2" "$3" "$4" "$5")" +repage "$1"
}

# Pixels of two pictures that differ beyond 2 %.
differs() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

region_changed() {  # region_changed BEFORE X Y W H
    region "$session_dir/now.png" "$2" "$3" "$4" "$5" || return 1
    [ "$(differs "$1" "$session_dir/now.png")" != 0 ]
}
region_back() {  # region_back BEFORE X Y W H
    region "$session_dir/now.png" "$2" "$3" "$4" "$5" || return 1
    [ "$(differs "$1" "$session_dir/now.png")" = 0 ]
}

# wait_region_change BEFORE X Y W H WHAT: until the rectangle differs from
# the picture BEFORE (taken of the same rectangle with region);
# wait_region_back: until it is the same again.
wait_region_change() { poll "$E2E_DEADLINE" region_changed "$@" || fail "$6"; }
wait_region_back() { poll "$E2E_DEADLINE" region_back "$@" || fail "$6"; }

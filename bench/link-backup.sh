#!/usr/bin/env bash
# The link at full speed: a 30,000-byte backup sent by the desktop link
# software's protocol library (default timeout) through the cable shim,
# socat and dev/ti into the demo ROM, running paced in a window on a
# virtual display, as in the README's "Link to a PC". Prints the wall time
# of each of RUNS sends and their median; then the same for a variable of
# 65,000 bytes (the most one data packet holds, nearly) sent and asked
# for back. With "system", the project's system ROM receives them instead
# (it keeps no backup that large, but answers every packet of it), and the
# variable is 16,000 bytes, which its variables have room for; then the
# system's own backup is asked for and sent back. VAR_BYTES sets the
# variable's size for either ROM.
#   [VAR_BYTES=N] bench/link-backup.sh BUILD_DIR [RUNS] [system]
# Needs what the link peer test needs (Xvfb, xdotool, ImageMagick, socat,
# the libticalcs helpers built in BUILD_DIR/tools).
set -uo pipefail
build=$(cd "${1:?usage: link-backup.sh BUILD_DIR [RUNS] [system]}" && pwd) runs=${2:-5} rom=${3:-demo}
run_dir=$build/run review=$build/review
source "$(dirname "$0")/../tests/link/helpers/session.sh"
need Xvfb xdotool import socat
peer=$build/tools/ticalcs-peer shim=$build/tools/link-cable-shim.so maker=$build/tools/tifiles-maker
[ -x "$peer" ] && [ -f "$shim" ] && [ -x "$maker" ] || skip "no link peer helpers in $build/tools"
prepare_folder
var_bytes=65000
if [ "$rom" = system ]; then
    [ -f "$run_dir/system.rom" ] || skip "no system ROM in $run_dir"
    cp "$run_dir/system.rom" "$work/ti92.rom"
    var_bytes=16000
fi
var_bytes=${VAR_BYTES:-$var_bytes}
"$maker" backup "$work/92/b30.92b" 30000 || fail "the helper wrote no backup"
"$maker" var "$work/92/v64.92p" v64 0x0c $var_bytes || fail "the helper wrote no variable"
cable=$session_dir/cable
start_process "$work" "$session_dir/socat.log" -- \
    socat pty,raw,echo=0,link="$work/dev/ti" pty,raw,echo=0,link="$cable"
poll "$E2E_DEADLINE" test -L "$work/dev/ti" -a -e "$cable" || fail "socat made no pseudo-terminals"
start_display
start_emulator
leave_menu
# timed WHAT ARGS...: the library's run, its wall time in $t (microseconds).
timed() {
    local what=$1
    shift
    local t0
    t0=$(now_us)
    GRAPHITE_CABLE=$cable LD_PRELOAD=$shim "$peer" "$@" >"$session_dir/peer.log" 2>&1 ||
        fail "$what did not go through: $(grep -v CRITICAL "$session_dir/peer.log")"
    t=$(( $(now_us) - t0 ))
    printf '%s: %d.%03d s\n' "$what" $((t / 1000000)) $((t / 1000 % 1000))
}
# Between two runs a pause: the library does not wait for the acknowledge
# of a backup's end, which the calculator sends at its next frame (up to
# 16 ms later, paced); a run started at once would take it for its own.
seconds() { printf '%d.%03d s' $(($1 / 1000000)) $(($1 / 1000 % 1000)); }
times=()
for ((i = 0; i < runs; i++)); do
    timed "backup of 30000 bytes" send "$work/92/b30.92b"
    times+=("$t")
    sleep 0.25
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "median of $runs: $(seconds "$median")"
timed "variable of $var_bytes bytes sent" send "$work/92/v64.92p"
sleep 0.25
timed "variable of $var_bytes bytes asked for back" recv main v64 0x0c "$session_dir/v64.92p"
cmp <(tail -c +65 "$work/92/v64.92p") <(tail -c +65 "$session_dir/v64.92p") || fail "the variable came back changed"
# The system ROM makes a backup of its variables (the variable just sent
# among them) when asked for one, and takes it back.
if [ "$rom" = system ]; then
    sleep 0.25
    timed "the system's backup asked for" recv-backup "$session_dir/system.92b"
    echo "its size: $(($(stat -c %s "$session_dir/system.92b") - 84)) bytes"
    sleep 0.25
    timed "the system's backup sent back" send "$session_dir/system.92b"
fi

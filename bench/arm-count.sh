#!/usr/bin/env bash
# bench/arm-count.sh PLUGIN BUILD_DIR [TOP]
#
# The ARM figures of a cross build (bench/README.md): its m68k-bench run
# under qemu-user with the instruction counter PLUGIN (build/bench/
# libinsn_count.so), each figure the difference of two runs so that the
# start-up cancels:
#   bare processor  ARM instructions per emulated instruction, r40 - r20
#   busy machine    M ARM instructions per emulated second, r40 - r20 in
#                   the whole machine (one emulated second is 1,024 ticks)
#   still screen    M per emulated second, 20,480 - 10,240 ticks of still.rom
# With TOP, the bare r40 run is counted again and its TOP functions listed
# by the instructions they executed themselves.
set -euo pipefail
plugin=$(realpath "$1")
dir=$2
top=${3:-0}
mapfile -t emulator <"$dir/bench/emulator"
bench=$dir/bench/m68k-bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

run() {  # run NAME ARGS...: the bench's output in NAME.out, the count in NAME.count
    local name=$1
    shift
    "${emulator[@]}" -plugin "$plugin,out=$out/$name.count" "$bench" "$@" >"$out/$name.out"
}
field() { awk -v k="$2" '$1 == k { print $2 }' "$out/$1.out"; }
ticks() { awk '$1 == "ticks" { print $2 }' "$out/$1.out"; }
insns() { awk '$1 == "insns" { print $2 }' "$out/$1.count"; }

run bare20 --bare "$dir/bench/workload-r20.rom"
run bare40 --bare "$dir/bench/workload-r40.rom"
run busy20 "$dir/bench/workload-r20.rom"
run busy40 "$dir/bench/workload-r40.rom"
run still1 --ticks 10240 "$dir/bench/still.rom"
run still2 --ticks 20480 "$dir/bench/still.rom"
for r in bare20 bare40 busy20 busy40 still1 still2; do
    echo "$r: ARM instructions $(insns $r), emulated $(field $r instructions)," \
        "ticks $(ticks $r), ram crc32 $(awk '$1 == "ram" && $2 == "crc32" { print $3 }' "$out/$r.out")"
done
awk -v a="$(insns bare20)" -v b="$(insns bare40)" -v x="$(field bare20 instructions)" \
    -v y="$(field bare40 instructions)" 'BEGIN { printf "bare processor: %.2f ARM instructions per emulated instruction\n", (b - a) / (y - x) }'
awk -v a="$(insns busy20)" -v b="$(insns busy40)" -v x="$(ticks busy20)" -v y="$(ticks busy40)" \
    'BEGIN { printf "busy machine: %.2f M ARM instructions per emulated second\n", (b - a) / ((y - x) / 1024) / 1e6 }'
awk -v a="$(insns still1)" -v b="$(insns still2)" \
    'BEGIN { printf "still screen: %.3f M ARM instructions per emulated second\n", (b - a) / 10 / 1e6 }'
if [ "$top" -gt 0 ]; then
    # Each function's own count in r40 less that in r20, as the figure
    # itself: start-up cancels. (Code outside the program, in its shared
    # libraries and their call stubs, has no symbol of its own.)
    for r in 20 40; do
        "${emulator[@]}" -plugin "$plugin,out=$out/profile$r,top=1000000" "$bench" --bare \
            "$dir/bench/workload-r$r.rom" >/dev/null
    done
    echo "bare processor, r40 - r20, the functions that executed the most ARM instructions themselves:"
    awk -v total="$(($(insns bare40) - $(insns bare20)))" -v top="$top" '
        FNR == 1 { next }
        { name = $3; for (i = 4; i <= NF; i++) name = name " " $i }
        FILENAME ~ /profile20$/ { count[name] -= $1; next }
        { count[name] += $1 }
        END { for (n in count) printf "%d %s\n", count[n], n }' "$out/profile20" "$out/profile40" |
        sort -nr | head -n "$top" | c++filt |
        sed -E 's/void m68k::([a-z_]+)<&\(void m68k::\(anonymous namespace\)::([a-z_0-9]+<[^>]*>)\([^)]*\)\)>\([^)]*\)( \[clone [^]]*\])?/\1 \2/' |
        awk -v total="$(($(insns bare40) - $(insns bare20)))" '
            { n = $1; $1 = ""; printf "%12d %6.2f%% %s\n", n, 100 * n / total, substr($0, 2) }'
fi

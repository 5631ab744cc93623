#!/bin/bash
# times.sh [BUILD_DIR]: builds the arithmetic's benchmark images and runs
# each with m68k-bench --bare, printing the entry line, the instructions of
# the run (start-up included: a few dozen) and the emulated seconds they
# take at the machine's rate of 641 instructions a tick, 1024 ticks a second.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target calc-bench m68k-bench >/dev/null
mapfile -t labels < <(grep -E '^    (LINE\(|\{[a-z_0-9]+, )' "$here/calc_bench.c" | sed -E 's/^[^"]*"(.*)"[^"]*$/\1/')
printf '%-22s %12s %9s\n' line instructions seconds
for n in "${!labels[@]}"; do
    count=$("$build/bench/m68k-bench" --bare "$build/bench/calc/line-$n.rom" | awk '/^instructions/{print $2}')
    awk -v l="${labels[$n]}" -v c="$count" 'BEGIN{printf "%-22s %12d %9.3f\n", l, c, c / (641 * 1024)}'
done

#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds, and either starts the
# emulator from its ready-to-run folder or runs every test in both the
# release and the sanitizer configuration.
#   tools/dev.sh run [ARGS]  install, build the program and its run folder
#                            only, start build/run/graphite ARGS (e.g. --scale 2)
#                            on the system ROM (GRAPHITE_ROM=demo: the demo ROM)
#   tools/dev.sh test        install, build everything in both configurations,
#                            run all tests; then, where clang++ is installed,
#                            build the fuzzers in build-fuzz/ and run each for
#                            a short while (skipped, with a line, without it)
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${GRAPHITE_JOBS:-$(nproc 2>/dev/null || echo 2)}  # GRAPHITE_JOBS: fewer on a shared machine

packages=(g++ cmake make pkg-config libsdl1.2-dev libsdl-image1.2-dev libpng-dev zlib1g-dev
          binutils-m68k-linux-gnu gcc-m68k-linux-gnu libgtest-dev)
# Only the tests need these: the program in a real window on a virtual display,
# the desktop link software's libraries with socat as peers on the link, and
# the debugger that talks to --gdb. RetroArch (with its libretro.h and a
# session bus) runs the libretro core. The desktop install's menu entry and
# Debian package are checked with desktop-file-validate and lintian; GMP and
# MPFR are the oracles of the system ROM's arithmetic, qemu-user runs its
# 68000 build against the PC's.
test_packages=(xvfb xauth xdotool imagemagick libtifiles-dev libticalcs-dev libticables-dev socat gdb-multiarch
               retroarch retroarch-dev dbus desktop-file-utils lintian libgmp-dev libmpfr-dev qemu-user)

install_missing() {  # install_missing [extra packages...]
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo=sudo
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

timed() {  # timed WHAT COMMAND...: the command, then how long it took
    local what=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "$what: $((SECONDS - start)) s"
    return $status
}

configure() {  # configure DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" "$@"
}

build() {  # build DIR [cmake options...]
    configure "$@"
    cmake --build "$1" -j"$jobs"
}

# The program and what its run folder needs (pictures, skins, help text and,
# with the m68k cross tools, the demo ROM); no tests, tools or benchmarks.
build_run_folder() {
    configure build -DCMAKE_BUILD_TYPE=Release
    local targets=(graphite assets)
    # (the listing is read whole: grep -q would cut the pipe short)
    local listing
    listing=$(cmake --build build --target help)
    [[ $listing == *' demo_rom'* ]] && targets+=(demo_rom)
    [[ $listing == *' system_rom'* ]] && targets+=(system_rom)
    cmake --build build -j"$jobs" --target "${targets[@]}"
}

# The libFuzzer programs, built by clang in build-fuzz/ (nothing but them
# and what they link) and run by their tests (label fuzz): each for a fixed
# time from a fixed seed (GRAPHITE_FUZZ_SECONDS, cmake/tools.cmake). clang is
# not installed for them.
run_fuzzers() {
    if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
        echo "clang/clang++ not found: the fuzzers are skipped"
        return 0
    fi
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=Release -DGRAPHITE_FUZZ=ON &&
        cmake --build build-fuzz -j"$jobs" --target fuzzers &&
        (cd build-fuzz && ctest -j"$jobs" -L fuzz --output-on-failure)
}

case "${1:-}" in
run)
    shift
    install_missing
    build_run_folder
    cd build/run
    # The run folder's ti92.rom is the demo ROM, which the tests boot; the
    # system ROM takes its place while the program runs, and every build
    # puts the demo back as well.
    # The demo goes back however the run ends (Ctrl-C in the terminal too).
    if [ "${GRAPHITE_ROM:-system}" = system ] && [ -f system.rom ]; then
        trap '[ -f ../rom/demo/demo.rom ] && cp ../rom/demo/demo.rom ti92.rom' EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
        cp system.rom ti92.rom
        status=0
        ./graphite "$@" || status=$?
        exit $status
    fi
    exec ./graphite "$@"
    ;;
test)
    install_missing "${test_packages[@]}"
    timed "release build" build build -DCMAKE_BUILD_TYPE=Release
    timed "sanitizer build" build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAPHITE_SANITIZE=ON
    status=0
    (cd build && timed "release tests" ctest -j"$jobs" --output-on-failure) || status=1
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 timed "sanitizer tests" ctest -j"$jobs" --output-on-failure) ||
        status=1
    timed "fuzzers" run_fuzzers || status=1
    exit $status
    ;;
# tools/dev.sh arm: install the armel cross tools, build for 32-bit ARM in
# build-arm/, run all tests under qemu-arm. armhf (ARMv7 hard-float, in
# build-armhf/) and arm64 (in build-arm64/): the libretro core, its tests,
# the conformance run and the benchmark under qemu (see tools/dev-arm.sh).
arm | armhf | arm64)
    install_missing
    source "$root/tools/dev-arm.sh"
    arch=$1
    [ "$arch" = arm ] && arch=armel
    arm_main "$arch"
    ;;
*)
    echo "usage: $0 run [--scale N] | test | arm | armhf | arm64" >&2
    exit 2
    ;;
esac

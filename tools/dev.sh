#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds, and either starts the
# emulator from its ready-to-run folder or runs every test in both the
# release and the sanitizer configuration.
#   tools/dev.sh run    install, build, start build/run/graphite
#   tools/dev.sh test   install, build both configurations, run all tests
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(g++ cmake make pkg-config libsdl1.2-dev libsdl-image1.2-dev libpng-dev zlib1g-dev
          binutils-m68k-linux-gnu gcc-m68k-linux-gnu libgtest-dev
          libtifiles-dev libticalcs-dev libticables-dev socat)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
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

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" "$@"
    cmake --build "$dir" -j"$jobs"
}

case "${1:-}" in
run)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    cd build/run
    exec ./graphite
    ;;
test)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAPHITE_SANITIZE=ON
    status=0
    (cd build && ctest -j"$jobs" --output-on-failure) || status=1
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j"$jobs" --output-on-failure) || status=1
    exit $status
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

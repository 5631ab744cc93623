# The ARM builds, sourced by tools/dev.sh for `dev.sh arm`, `dev.sh armhf`
# and `dev.sh arm64`.
#
# armel: the handheld the program was made for runs Linux on a 32-bit ARM
# processor; Debian's armel port (ARMv5TE, little-endian, soft-float) is the
# closest match. It builds the whole program and runs every test.
# armhf (32-bit ARMv7-A, hardware floating point) and arm64 (64-bit ARM):
# the handhelds of today, mostly running the libretro core in RetroArch.
# They build the core, its in-process tests, the conformance runner and the
# benchmark, and run those.
#
# Each cross compiler comes with its own C library; that architecture's
# builds of SDL, SDL_image, libpng, zlib and GoogleTest are downloaded as
# Debian packages and unpacked into BUILD/sysroot, which the toolchain file
# (cmake/ARCH.cmake) searches. The generators the build runs (opcode
# handler lists, pictures), the benchmark the ARM results are compared with
# and the instruction counter of the ARM figures (bench/README.md) are built
# for this machine in the Release folder build/ (which `dev.sh test` has
# built already). The tests then run under qemu-user.

arm_select() {  # arm_select armel|armhf|arm64
    arm_arch=$1
    case $arm_arch in
    armel) arm_dir=$root/build-arm arm_triplet=arm-linux-gnueabi arm_compiler=g++-arm-linux-gnueabi ;;
    armhf) arm_dir=$root/build-armhf arm_triplet=arm-linux-gnueabihf arm_compiler=g++-arm-linux-gnueabihf ;;
    arm64) arm_dir=$root/build-arm64 arm_triplet=aarch64-linux-gnu arm_compiler=g++-aarch64-linux-gnu ;;
    *) echo "unknown ARM architecture $arm_arch" >&2; return 2 ;;
    esac
    arm_root=$arm_dir/sysroot
    arm_tools=("$arm_compiler" qemu-user)
}
# Headers, pkg-config files and link libraries (their own dependencies on
# other -dev packages are not needed: the headers used include none of them).
arm_dev_packages=(libsdl1.2-dev libsdl-image1.2-dev libpng-dev zlib1g-dev libgtest-dev)
# The shared libraries the program loads; apt resolves what they load in turn.
arm_runtime_packages=(libsdl1.2debian libsdl-image1.2 libpng16-16 zlib1g)
# These come with the cross compiler, built from the same sources; a second
# copy in the sysroot would give the loader two C libraries to choose from.
arm_toolchain_packages=(libc6 libgcc-s1 libstdc++6 gcc-12-base)
# Debian's ports of these architectures; the security suite is left out (it
# carried no armel).
arm_mirror=${GRAPHITE_ARM_MIRROR:-http://deb.debian.org/debian}
arm_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# apt on a private state folder that knows only the target architecture, so
# nothing on this machine changes (no foreign architecture is added).
arm_apt() {
    local state=$arm_dir/apt
    apt-get -q -o APT::Architecture="$arm_arch" -o APT::Architectures="$arm_arch" \
        -o APT::Sandbox::User="$(id -un)" \
        -o Dir::State="$state" -o Dir::State::Lists="$state/lists" \
        -o Dir::State::status="$state/status" -o Dir::Cache="$state/cache" \
        -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/none" \
        -o Dir::Etc::Parts="$state/none" -o Dir::Etc::Preferences="$state/none/prefs" \
        -o Dir::Etc::PreferencesParts="$state/none" "$@"
}

# Fetches and unpacks the target's libraries once; kept while the package list
# (and the suite) stays the same.
arm_fetch_libraries() {
    local stamp="$arm_arch $arm_suite ${arm_dev_packages[*]} ${arm_runtime_packages[*]}"
    if [ -f "$arm_root/.packages" ] && [ "$(cat "$arm_root/.packages")" = "$stamp" ]; then
        echo "$arm_arch libraries: reusing $arm_root"
        return
    fi
    local state=$arm_dir/apt
    rm -rf "$state" "$arm_root.new"
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/none" "$state/debs"
    : >"$state/status"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $arm_mirror $arm_suite main" \
        >"$state/sources.list"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $arm_mirror $arm_suite-updates main" \
        >>"$state/sources.list"
    arm_apt update
    local resolved wanted=() p
    resolved=$(arm_apt install -s --no-install-recommends "${arm_runtime_packages[@]}")
    for p in $(awk '/^Inst /{print $2}' <<<"$resolved"); do
        [[ " ${arm_toolchain_packages[*]} " == *" $p "* ]] || wanted+=("$p")
    done
    wanted+=("${arm_dev_packages[@]}")
    echo "$arm_arch libraries: ${wanted[*]}"
    (cd "$state/debs" && arm_apt download "${wanted[@]}")
    mkdir -p "$arm_root.new"
    for p in "$state"/debs/*.deb; do dpkg -x "$p" "$arm_root.new"; done
    # Links to absolute paths (libz.so -> /lib/...) would leave the sysroot;
    # point them at the same file inside it.
    local link target
    while IFS= read -r -d '' link; do
        target=$(readlink "$link")
        if [[ $target == /* ]]; then ln -sfnr "$arm_root.new$target" "$link"; fi
    done < <(find "$arm_root.new" -type l -print0)
    # Relative links stay right when the tree moves into place.
    rm -rf "$arm_root"
    mv "$arm_root.new" "$arm_root"
    echo "$stamp" >"$arm_root/.packages"
}

# ctest lists skipped tests by name only; their reasons are in its log
# (gtest's skips, and the scripts' "SKIPPED: ..." lines).
arm_skip_reasons() {
    awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
         /^SKIPPED: / { print "skipped: " test ": " substr($0, 10) }
         /: Skipped$/ { reason = "(no reason given)"; getline line
                         if (line !~ /^\[  SKIPPED \]/) { reason = line; next } $0 = line }
         /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "skipped: " $4 ": " reason }' \
        "$arm_dir/Testing/Temporary/LastTest.log"
}

# armel: every target but the benchmarks that no test starts (they are run
# by hand, bench/README.md), the layer probes (their tests build them, and
# one must fail) and CMake's own. armhf and arm64: the core, its tests, the
# conformance runner and the benchmark with its workloads.
arm_test_targets() {
    if [ "$arm_arch" != armel ]; then
        echo graphite_libretro test_libretro demo_rom m68k-conformance m68k-bench bench-workload \
            bench-workload-host-short bench-workload-host-full
        return
    fi
    # (Neither the install's targets nor the package's are builds.)
    cmake --build "$arm_dir" --target help | awk '$1 == "..." && $2 !~ /\./ && $2 !~ /\// && $2 !~ /^layer_probe_/ &&
        $2 !~ /^(all|clean|depend|edit_cache|rebuild_cache|test|install|package|package_source|list_install_components|libretro-bench|startup-bench)$/ { print $2 }'
}
# The tests those targets serve (every test for armel).
arm_test_selection() {
    [ "$arm_arch" = armel ] || echo "-R ^(test_libretro_whole|m68k_conformance|m68k_conformance_rules|m68k_bench_.*)$"
}

arm_main() {  # arm_main armel|armhf|arm64
    arm_select "$1" || return 2
    install_missing "${arm_tools[@]}"
    mkdir -p "$arm_dir"
    arm_fetch_libraries
    local host=$root/build start=$SECONDS qemu=qemu-arm
    [ "$arm_arch" = arm64 ] && qemu=qemu-aarch64
    configure "$host" -DCMAKE_BUILD_TYPE=Release
    # The system ROM the core carries is built once, here (where the m68k
    # cross compiler is installed); a cross build without it makes a core
    # that starts only with content.
    local host_targets=(gen-handlers gen-assets pack-assets m68k-bench insn_count) listing
    listing=$(cmake --build "$host" --target help)
    [[ $listing == *' system_rom'* ]] && host_targets+=(system_rom)
    cmake --build "$host" -j"$jobs" --target "${host_targets[@]}"
    local system_rom=""
    [ -f "$host/run/system.rom" ] && system_rom=$host/run/system.rom
    configure "$arm_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arm_arch.cmake" \
        -DGRAPHITE_HOST_SYSTEM_ROM="$system_rom" \
        -DGRAPHITE_SYSROOT="$arm_root" \
        -DGRAPHITE_HOST_GEN_HANDLERS="$host/gen-handlers" \
        -DGRAPHITE_HOST_GEN_ASSETS="$host/gen-assets" \
        -DGRAPHITE_HOST_PACK_ASSETS="$host/pack-assets" \
        -DGRAPHITE_HOST_M68K_BENCH="$host/bench/m68k-bench"
    local targets
    targets=$(arm_test_targets)
    # shellcheck disable=SC2086  # one target a word
    cmake --build "$arm_dir" -j"$jobs" --target $targets
    echo "$arm_arch build: $((SECONDS - start)) s"
    start=$SECONDS
    local status=0
    # shellcheck disable=SC2046  # the selection's words
    (cd "$arm_dir" && ctest -j"$jobs" --output-on-failure $(arm_test_selection)) || status=1
    arm_skip_reasons
    echo "$arm_arch tests under $qemu: $((SECONDS - start)) s"
    return $status
}

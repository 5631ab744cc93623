#!/usr/bin/env bash
# The desktop install, as a user gets it: `cmake --install` into a staging
# folder, the files where the desktop looks for them, the menu entry
# validated, the program started from the staged place making the user's
# own folder (once), and the Debian package cpack builds, its dependencies
# and contents listed (and checked by lintian where installed).
#   install_test.sh BUILD_DIR [CROSS]
# A cross build (CROSS true) checks the install's files only: this machine
# cannot start the target's program from a script, nor find the target's
# libraries for the package's dependencies.
set -uo pipefail
build=$1
cross=${2:-}
work=$(mktemp -d /tmp/graphite-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

stage=$work/stage
cmake --install "$build" --prefix "$stage/usr" >/dev/null || fail "cmake --install"
for f in bin/graphite share/graphite/help.txt share/graphite/menu.png share/graphite/graphics/default/keys1_t.png \
         share/graphite/graphics/sunlight/keys5_s.png share/graphite/92/note.92t share/graphite/92/hello.92p \
         share/graphite/92/backup.92b share/graphite/kbd/numbers.kbd share/graphite/kbd/menus.kbd \
         share/applications/graphite.desktop \
         share/man/man1/graphite.1.gz; do
    [ -f "$stage/usr/$f" ] || fail "not installed: $f"
done
if [ -f "$build/rom/demo/demo.rom" ]; then
    cmp -s "$build/rom/demo/demo.rom" "$stage/usr/share/graphite/demo.rom" || fail "the demo ROM is not installed"
fi
if [ -f "$build/run/system.rom" ]; then
    cmp -s "$build/run/system.rom" "$stage/usr/share/graphite/system.rom" || fail "the system ROM is not installed"
    made_with="Graphite's own system ROM"
else
    made_with="the demo ROM"
fi
for size in 16 22 24 32 48 64 128 256; do
    icon=$stage/usr/share/icons/hicolor/${size}x${size}/apps/graphite.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    # PNG: the width and height words of its header.
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$stage/usr/share/applications/graphite.desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: the menu entry is not validated"
fi
if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$stage/usr/share/man/man1/graphite.1.gz" 2>&1 | grep -q "F11" || fail "the manual page"
fi

case "${cross^^}" in
    TRUE | ON | YES | 1)
        echo "a cross build: the staged program is not started and no package is built"
        echo "install test passed"
        exit 0
        ;;
esac

# Started from the staged place: the user's folder is made with the
# defaults, said in one line, and used (the settings and memory written
# there on SIGTERM); a second start says nothing of it.
start() {  # start ENV...: the program until SIGTERM, its output in $work/out
    (cd "$work" && exec env "$@" SDL_VIDEODRIVER=dummy "$stage/usr/bin/graphite" >"$work/out" 2>&1) &
    local pid=$!
    # The link device opens once the splash is over; a quit signal is read
    # from then on.
    for _ in $(seq 200); do
        [ -e "$folder/dev/ti" ] && break
        sleep 0.1
    done
    sleep 1
    kill -TERM $pid 2>/dev/null
    wait $pid
}
folder=$work/xdg/graphite
start XDG_DATA_HOME="$work/xdg" HOME="$work/home"
grep -qx "graphite: made $folder, your folder of calculator files, with $made_with and samples" "$work/out" ||
    fail "no line for the made folder: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "more than one line: $(cat "$work/out")"
for f in 92/note.92t 92/hello.92p 92/backup.92b kbd/numbers.kbd kbd/menus.kbd ti92.cfg ti92.mem; do
    [ -f "$folder/$f" ] || fail "not in the user's folder: $f ($(ls "$folder"); $(cat "$work/out"))"
done
for d in save scr dev; do [ -d "$folder/$d" ] || fail "no $d/ in the user's folder"; done
[ ! -e "$work/ti92.cfg" ] || fail "the working folder was written"
start XDG_DATA_HOME="$work/xdg" HOME="$work/home"
[ ! -s "$work/out" ] || fail "a second start said: $(cat "$work/out")"
# Without XDG_DATA_HOME, under HOME.
folder=$work/home/.local/share/graphite
start -u XDG_DATA_HOME HOME="$work/home"
[ -f "$folder/ti92.mem" ] || fail "nothing under HOME/.local/share/graphite: $(cat "$work/out")"

# The Debian package.
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not installed: no package built"; exit 0; }
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb"
dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl1.2debian libsdl-image1.2 libpng16-16 zlib1g libc6 libstdc++6; do
    [[ $depends == *"$lib"* ]] || fail "the package does not depend on $lib: $depends"
done
dpkg-deb -c "$deb" >"$work/contents"
cat "$work/contents"
for f in ./usr/bin/graphite ./usr/share/graphite/help.txt ./usr/share/applications/graphite.desktop \
         ./usr/share/icons/hicolor/48x48/apps/graphite.png ./usr/share/man/man1/graphite.1.gz; do
    grep -q " $f\$" "$work/contents" || fail "not in the package: $f"
done
if command -v lintian >/dev/null; then
    # Errors fail the test; warnings are listed.
    lintian --no-tag-display-limit "$deb" | tee "$work/lintian"
    ! grep -q '^E:' "$work/lintian" || fail "lintian reports errors"
else
    echo "lintian not installed: the package is not checked by it"
fi
echo "install test passed"

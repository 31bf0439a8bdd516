#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root (debootstrap, minbase) and runs the
# installed programs there: vnplay --version, vntool and md5check, and the sample game played
# headless to its end by its acts.
#   install-test.sh BUILD_DIR SOURCE_DIR
# The clean root is made once and kept as build/package-root/base.tar; downloaded packages
# are kept in build/package-root/archives, so later runs need no network for them.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cache=$build/package-root
mkdir -p "$cache/archives/partial"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing into a clean root needs root (chroot, mounts)"
    exit 77
fi

# Everything that mounts (debootstrap, the root's /proc and /dev) runs in a mount namespace
# of its own: nothing propagates to the machine's own /dev, and the mounts end with it, also
# when the run is killed. The folder is removed only after that, outside it.
if [ "${3:-}" != "--inside" ]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    status=0
    unshare --mount --propagation private "$0" "$build" "$source" --inside "$out" || status=$?
    exit $status
fi
out=$4

# 1. The package, made from this build.
root=
cleanup() {
    if [ -n "$root" ]; then
        for m in var/cache/apt/archives dev/pts dev proc; do
            umount "$root/$m" 2>/dev/null || true
        done
    fi
}
trap cleanup EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vnplay_*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# 2. A clean Debian 12.
if [ ! -f "$cache/base.tar" ]; then
    echo "making a clean Debian 12 root (debootstrap, once)"
    stage=$(mktemp -d "$cache/stage.XXXXXX")
    debootstrap --variant=minbase --cache-dir="$cache/archives" bookworm "$stage" \
        http://deb.debian.org/debian >"$cache/debootstrap.log" 2>&1 \
        || { tail -n 20 "$cache/debootstrap.log"; rm -rf "$stage"; exit 1; }
    tar -C "$stage" -cf "$cache/base.tar" .
    rm -rf "$stage"
fi
root=$out/root
mkdir "$root"
tar -C "$root" -xf "$cache/base.tar"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# 3. Install it as a user would: apt brings what the package depends on.
cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; exit 1; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" fonts-ipafont-gothic >>"$out/apt.log" 2>&1 \
    || { tail -n 30 "$out/apt.log"; exit 1; }

fail=0
check() { # check WHAT COMMAND...: runs COMMAND in the root, says what happened
    local what=$1
    shift
    if in_root "$@" >"$out/cmd.log" 2>&1; then
        echo "ok: $what"
    else
        echo "FAILED: $what (exit $?)"
        cat "$out/cmd.log"
        fail=1
    fi
}
check "vnplay --version" sh -c 'vnplay --version | grep -q "^vnplay 1\."'
check "the programs' files" sh -c 'test -L /usr/bin/vnplay && test -f /usr/lib/vnplay/libsystem.so &&
    test -f /usr/share/applications/vnplay.desktop && test -f /usr/share/man/man6/vnplay.6.gz &&
    test -f /usr/share/icons/hicolor/256x256/apps/vnplay.png'
check "md5check --text" sh -c 'test "$(md5check --text abc | cut -c1-32)" = "$(printf "abc\r\n" | md5sum | cut -c1-32)"'

# 4. The sample game, played headless by its acts with the installed vnplay.
mkdir -p "$root/tmp/game" "$root/tmp/run/config/korvane"
cp -rL "$build/demo/." "$root/tmp/game/"
rm -rf "$root/tmp/game/SAVE"
cp "$source/tests/e2e/demo/play.acts" "$root/tmp/run/"
printf '[General]\nMessageSpeed=1\n' >"$root/tmp/run/config/korvane/vndemo.ini"
check "vntool pak list" sh -c 'vntool pak list /tmp/game/data.pak | grep -qi "chapter2"'
check "the sample game played to its end" sh -c 'mkdir -m 700 /tmp/xdg &&
    XDG_RUNTIME_DIR=/tmp/xdg XDG_CONFIG_HOME=/tmp/run/config XDG_DATA_HOME=/tmp/run/data \
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
    vnplay --headless --autoplay /tmp/run/play.acts --trace /tmp/run/trace /tmp/game &&
    test "$(tail -n 1 /tmp/run/trace)" = "$(printf "end\tquit")" &&
    grep -q "^movie	" /tmp/run/trace'
exit $fail

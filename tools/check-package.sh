#!/bin/sh
# Builds the Debian package in a folder of its own (the program and its window
# module only, no tests or benchmarks, with Debian's build flags), checks it
# with lintian, its desktop entry with desktop-file-validate and its AppStream
# metainfo with appstreamcli, installs it with its debug symbols, checks what
# they put in place, runs the installed program and desktop launcher, and
# removes both again. Needs root (dpkg -i).
#   tools/check-package.sh [BUILD_DIR]       (default build-package)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-package}
. ./tools/build.sh

# Debian's hardening flags, as a distribution's build would give them (read by
# CMake when the folder is first configured).
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
# libdeflate and zlib stay shared in the package: Debian's security updates
# of them must reach the program, and lintian refuses an embedded zlib.
QWIZARD_CMAKE_FLAGS="-DQWIZARD_TESTS=OFF -DQWIZARD_BENCHMARKS=OFF -DQWIZARD_STATIC_COMPRESSION=OFF -DCMAKE_INSTALL_PREFIX=/usr" \
    qwizard_build "$build" >/dev/null
rm -f "$build"/qwizard_*.deb "$build"/qwizard-dbgsym_*.ddeb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$build" -maxdepth 1 -name 'qwizard_*.deb' | head -n 1)
ddeb=$(find "$build" -maxdepth 1 -name 'qwizard-dbgsym_*.ddeb' | head -n 1)
if [ -z "$deb" ] || [ -z "$ddeb" ]; then
    echo "cpack made no package and debug package in $build"
    exit 1
fi
echo "package: $deb"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Section|Depends):'

# No error and no warning, but the one the README explains: the package is not
# an upload to Debian, so its first changelog entry closes no ITP bug.
status=0
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" "$ddeb" \
    >"$build/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$build/lintian.txt" || true
[ "$status" = 0 ] || { echo "lintian finds errors or warnings in the package"; exit 1; }
echo "lintian: no errors, no warnings"

dpkg -i "$deb" "$ddeb" >/dev/null
desktop-file-validate /usr/share/applications/qwizard.desktop
# What software centres list: the AppStream metainfo, valid (no network
# asked), launching the desktop entry the package installs.
metainfo=$(dpkg -L qwizard | grep '^/usr/share/metainfo/.*\.metainfo\.xml$' || true)
[ -n "$metainfo" ] || { echo "the package installs no AppStream metainfo"; exit 1; }
appstreamcli validate --no-net "$metainfo"
grep -q '<launchable type="desktop-id">qwizard.desktop</launchable>' "$metainfo" ||
    { echo "the metainfo does not launch qwizard.desktop"; exit 1; }
launcher=/usr/libexec/qwizard/qwizard-desktop
module=$(dpkg -L qwizard | grep '/qwizard-window\.so$')
lrs_module=$(dpkg -L qwizard | grep '/qwizard-lrs\.so$')
for f in /usr/bin/qwizard "$module" "$lrs_module" "$launcher" /usr/share/man/man6/qwizard.6.gz \
         /usr/share/applications/qwizard.desktop /usr/share/icons/hicolor/48x48/apps/qwizard.png \
         /usr/share/doc/qwizard/copyright /usr/share/doc/qwizard/changelog.Debian.gz \
         /usr/share/doc/qwizard/README.md /usr/share/doc/qwizard/Terminus-OFL.txt; do
    [ -e "$f" ] || { echo "missing after install: $f"; exit 1; }
done
grep -q "^Exec=$launcher " /usr/share/applications/qwizard.desktop ||
    { echo "the desktop entry does not start $launcher"; exit 1; }
# Every file as its sums say, and the program's debug symbols found by its build id.
dpkg --verify qwizard qwizard-dbgsym || { echo "installed files differ from the packages' sums"; exit 1; }
id=$(readelf -n /usr/bin/qwizard | sed -n 's/.*Build ID: *//p')
debug="/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
[ -f "$debug" ] || { echo "no debug symbols for /usr/bin/qwizard at $debug"; exit 1; }
if readelf -S /usr/bin/qwizard | grep -q '\.debug_info'; then
    echo "/usr/bin/qwizard is not stripped"; exit 1
fi

/usr/bin/qwizard --version
# The installed program finds its window module (with no display it can only
# say so, from inside the module).
said=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/qwizard --display=window </dev/null 2>&1 || true)
case "$said" in
    *"no graphical display"*) ;;
    *) echo "the installed program cannot load its window module: $said"; exit 1 ;;
esac

# And its Learning Record Store module: an empty queue is sent at once, by the
# module, to a store that need not be there.
state=$(mktemp -d)
said=$(HOME="$state" /usr/bin/qwizard lrs-send --lrs=http://127.0.0.1:9/xapi </dev/null 2>&1) ||
    { echo "the installed program cannot load its Learning Record Store module: $said"; rm -rf "$state"; exit 1; }
rm -rf "$state"

# The launcher runs the program in the user's own folder, made when missing,
# whatever folder it is started in: the configuration file is created there.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/keys.txt"
mkdir "$work/start"
status=0
(cd "$work/start" && env -u XDG_DATA_HOME HOME="$work/home" "$launcher" --display=headless \
    --keys="$work/keys.txt" --pause-scale=0 >/dev/null 2>&1) || status=$?
[ "$status" = 3 ] || { echo "the launcher's run ended with status $status, not 3 (keys ran out)"; exit 1; }
[ -f "$work/home/.local/share/qwizard/qwizard.cfg" ] ||
    { echo "the launcher made no configuration file in ~/.local/share/qwizard"; exit 1; }
[ -z "$(ls -A "$work/start")" ] || { echo "the launcher's run wrote to the folder it started in"; exit 1; }
echo "the desktop launcher runs the program in ~/.local/share/qwizard"

dpkg -r qwizard-dbgsym qwizard >/dev/null
for f in /usr/bin/qwizard "$module" "$lrs_module" "$launcher"; do
    [ ! -e "$f" ] || { echo "left behind after removal: $f"; exit 1; }
done
echo "package installs and removes cleanly"

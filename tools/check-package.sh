#!/bin/sh
# Builds the Debian package from a build folder, installs it, checks what it
# put in place, runs the installed program, and removes it again.
#   tools/check-package.sh BUILD_DIR
set -e
build=${1:-build}
cd "$(dirname "$0")/.."
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/qwizard_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb --info "$deb" | grep -E 'Package|Version|Depends'
dpkg -i "$deb" >/dev/null
for f in /usr/bin/qwizard /usr/lib/qwizard/qwizard-window.so /usr/share/man/man6/qwizard.6 /usr/share/applications/qwizard.desktop \
         /usr/share/doc/qwizard/README.md /usr/share/doc/qwizard/Terminus-OFL.txt; do
    [ -e "$f" ] || { echo "missing after install: $f"; exit 1; }
done
/usr/bin/qwizard --version
# The installed program finds its window module (with no display it can only
# say so, from inside the module).
said=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/qwizard --display=window </dev/null 2>&1 || true)
case "$said" in
    *"no graphical display"*) ;;
    *) echo "the installed program cannot load its window module: $said"; exit 1 ;;
esac
man -l /usr/share/man/man6/qwizard.6 >/dev/null 2>&1 || true
dpkg -r qwizard >/dev/null
[ ! -e /usr/bin/qwizard ] || { echo "left behind after removal: /usr/bin/qwizard"; exit 1; }
echo "package installs and removes cleanly"

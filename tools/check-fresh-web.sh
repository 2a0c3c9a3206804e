#!/bin/sh
# ./run --web as a new user runs it: in a fresh minimal Debian 12 root made
# with debootstrap, with nothing installed but the base system, from a copy
# of the tree, until the site answers with qwizard.wasm. It must install the
# build and web packages itself and none of the test packages (GoogleTest,
# Google Benchmark), and configure the native build without the tests; and
# once more after a configure of the native folder that failed, which it
# must configure again.
# Needs root (debootstrap, chroot, mounting /proc). Bounded in time.
#   tools/check-fresh-web.sh [DIR]      (default build-fresh: the root in DIR/root,
#                                       the logs of a failed check in DIR)
# QWIZARD_DEBIAN_MIRROR names the mirror (default deb.debian.org).
set -e
cd "$(dirname "$0")/.."
top=$(pwd)
work=${1:-build-fresh}
case "$work" in /*) ;; *) work="$top/$work" ;; esac
root="$work/root"
mirror=${QWIZARD_DEBIAN_MIRROR:-http://deb.debian.org/debian}
port=8765
# Minutes for each run of ./run --web; the whole check takes about two
# (most of it installing emscripten and building the page on two cores).
budget_minutes=30

[ "$(id -u)" = 0 ] || { echo "check-fresh-web: needs root (debootstrap, chroot)"; exit 1; }
command -v debootstrap >/dev/null || { echo "check-fresh-web: debootstrap is not installed"; exit 1; }

server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cleanup
mkdir -p "$work"

start=$(date +%s)
elapsed() { echo $(($(date +%s) - start)); }

echo "fresh root: debootstrap of bookworm into $root"
timeout 600 debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; echo "check-fresh-web: debootstrap failed"; exit 1; }
rm -f "$work/debootstrap.log"
echo "fresh root made in $(elapsed) s"

# The tree as committed (or, outside a checkout, without the build folders).
mkdir "$root/src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/src"
else
    tar --exclude='./build*' --exclude='./tests/web/node_modules' -cf - . | tar -xf - -C "$root/src"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"

# ./run --web in the root, on the cores CI has, until the site answers with
# qwizard.wasm (true) or the run ends or the budget is spent (false). The
# server is left running; timeout ends it at the end of the budget.
log="$work/web.log"
serve() {
    timeout $((budget_minutes * 60)) chroot "$root" /bin/sh -c \
        "cd /src && QWIZARD_JOBS=2 exec ./run --web --port=$port" >"$log" 2>&1 &
    server=$!
    while kill -0 "$server" 2>/dev/null; do
        if /usr/bin/python3 - "$port" <<'EOF'
import sys, urllib.request
try:
    with urllib.request.urlopen("http://127.0.0.1:%s/qwizard.wasm" % sys.argv[1], timeout=5) as r:
        sys.exit(0 if r.status == 200 and r.read(4) == b"\0asm" else 1)
except Exception:
    sys.exit(1)
EOF
        then
            return 0
        fi
        sleep 5
    done
    tail -30 "$log"
    return 1
}
stop_serving() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
}

serve || { echo "check-fresh-web: ./run --web served no qwizard.wasm (log: $log)"; exit 1; }
echo "./run --web in the fresh root served qwizard.wasm after $(elapsed) s"

# Nothing of the tests was installed or looked for.
for pkg in libgtest-dev libbenchmark-dev googletest; do
    if chroot "$root" dpkg-query -W -f="\${Status}" "$pkg" 2>/dev/null | grep -q "ok installed"; then
        echo "check-fresh-web: ./run --web installed the test package $pkg"
        exit 1
    fi
done
for option in QWIZARD_TESTS QWIZARD_BENCHMARKS; do
    grep -q "^$option:BOOL=OFF\$" "$root/src/build/CMakeCache.txt" ||
        { echo "check-fresh-web: the native build was configured with $option on"; exit 1; }
done
if grep -q "GTest_DIR\|benchmark_DIR" "$root/src/build/CMakeCache.txt"; then
    echo "check-fresh-web: the native build looked for GoogleTest or Google Benchmark"
    exit 1
fi
echo "no test package installed, the native build configured without tests and benchmarks"

# A native folder whose first configure failed (here for want of GoogleTest,
# as a ./test that could not install it leaves it) is configured again.
stop_serving
rm -rf "$root/src/build"
if chroot "$root" /bin/sh -c "cd /src && cmake -S . -B build -DQWIZARD_TESTS=ON" >"$work/failed.log" 2>&1; then
    echo "check-fresh-web: the configure with the tests on did not fail in the fresh root"
    exit 1
fi
[ -f "$root/src/build/CMakeCache.txt" ] || { echo "check-fresh-web: the failed configure left no cache"; exit 1; }
serve || { echo "check-fresh-web: ./run --web after a failed configure served nothing (log: $log)"; exit 1; }
echo "./run --web after a failed first configure served qwizard.wasm again after $(elapsed) s"
rm -f "$log" "$work/failed.log"

#!/bin/sh
# ./run --web [--port=N]: builds the browser site into build-web/site/
# (index.html, qwizard.js, qwizard.wasm) and serves it on 127.0.0.1, port
# 8000 unless another is given, until Ctrl+C. The folder can be copied as it
# is to any static web server.
set -e
cd "$(dirname "$0")/.."
port=8000
for arg in "$@"; do
    case "$arg" in
        --port=*) port=${arg#--port=} ;;
        *) echo "qwizard: unknown option $arg" >&2
           echo "usage: ./run --web [--port=N]" >&2
           exit 2 ;;
    esac
done
case "$port" in
    ''|*[!0-9]*) bad=1 ;;
    *) [ "$port" -ge 1 ] && [ "$port" -le 65535 ] && bad=0 || bad=1 ;;
esac
if [ "$bad" = 1 ]; then
    echo "qwizard: bad option --port=$port: expected a port number from 1 to 65535" >&2
    exit 2
fi
. ./tools/ensure-packages.sh
qwizard_ensure_packages build web
. ./tools/build.sh
. ./tools/build-web.sh
[ -f build-web/site/qwizard.wasm ] || echo "qwizard: building the web page (the first time takes a minute)..." >&2
qwizard_build_web build >/dev/null
echo "qwizard: serving build-web/site/ on http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"

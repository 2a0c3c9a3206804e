#!/bin/sh
# The web page's benchmarks (bench/WebBench.mjs): builds the site, installs
# the browser tests' locked npm packages and measures in Debian's headless
# chromium. Arguments go to the benchmark (--json=FILE).
set -e
cd "$(dirname "$0")/.."
. ./tools/ensure-packages.sh
qwizard_ensure_packages build test web
. ./tools/build.sh
. ./tools/build-web.sh
qwizard_build_web build >/dev/null
qwizard_web_test_packages
exec timeout 900 node bench/WebBench.mjs "$@"

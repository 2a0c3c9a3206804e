#!/bin/sh
# The browser tests: builds the native program (its headless runs are what
# the page is compared with, and its report's HTML page is tested too) and
# the site, installs the locked npm packages (the web tests' own, and the
# Learning Record Store of tests/lrs/ that the page sends to) and runs the
# tests in Debian's headless chromium, at most 15 minutes.
# Called by .ci/run; arguments go to node --test (--test-name-pattern=...).
set -e
cd "$(dirname "$0")/../.."
. ./tools/ensure-packages.sh
qwizard_ensure_packages build test web
. ./tools/build.sh
. ./tools/build-web.sh
qwizard_build build qwizard >/dev/null
qwizard_build_web build >/dev/null
qwizard_web_test_packages
# The Learning Record Store that the page's tests send to.
qwizard_npm_packages tests/lrs
exec timeout 900 node --test "$@" tests/web/web.test.mjs tests/web/report.test.mjs

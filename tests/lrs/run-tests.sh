#!/bin/sh
# The tests against a real Learning Record Store: builds the native program,
# installs the locked npm packages of tests/lrs/ (Learning Locker's statements
# service) and runs the tests under node, at most 15 minutes. Called by
# .ci/run; arguments go to node --test (--test-name-pattern=...).
set -e
cd "$(dirname "$0")/../.."
. ./tools/ensure-packages.sh
qwizard_ensure_packages build test
. ./tools/build.sh
. ./tools/build-web.sh
qwizard_build build qwizard >/dev/null
qwizard_build build qwizard-lrs >/dev/null
qwizard_npm_packages tests/lrs
exec timeout 900 node --test "$@" tests/lrs/lrs.test.mjs

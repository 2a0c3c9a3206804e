#!/bin/sh
# Runs shellcheck over every shell script of the tree: ./run, ./test, .ci/run,
# tools/*.sh, bench/*.sh, tests/*.sh and the desktop launcher
# (packaging/qwizard-desktop.in, whose @NAME@ words the build fills in).
# Sourced files are followed (-x).
set -e
cd "$(dirname "$0")/.."
scripts="run test .ci/run $(git ls-files 'tools/*.sh' 'bench/*.sh' 'tests/*.sh') packaging/qwizard-desktop.in"
# shellcheck disable=SC2086
shellcheck -x $scripts
echo "shellcheck: $(echo "$scripts" | wc -w) scripts clean"

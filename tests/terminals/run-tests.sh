#!/bin/sh
# The program in real terminals: xterm (sixel, a large font and its default
# one), kitty and mlterm under Xvfb, its pictures compared pixel for pixel
# with the headless snapshots of the same keys; and tmux, for the characters
# of the page as blocks and the shell's line after every end of a text
# flavour (tests/terminals/drive.py says what each case checks). Builds the
# program, installs what the cases need (tools/packages-test.txt) and runs
# them, at most 10 minutes (about a minute and a half). Called by .ci/run;
# --only=NAME runs the cases whose names start with NAME. The captures of
# failed cases are kept in build/terminals/.
set -e
cd "$(dirname "$0")/../.."
. ./tools/ensure-packages.sh
qwizard_ensure_packages build test
. ./tools/build.sh
qwizard_build build qwizard >/dev/null
# Debian's python3, which has the imaging packages (another on PATH may not).
exec timeout 600 /usr/bin/python3 tests/terminals/drive.py --binary build/qwizard --work build/terminals "$@"

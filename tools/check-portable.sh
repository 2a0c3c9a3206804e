#!/bin/sh
# Builds the program and its unit tests with a second compiler and standard
# library (clang with libc++, as a browser build uses), GoogleTest built from
# its sources with libc++ too, and runs the unit tests. The end-to-end runs in
# tmux and Xvfb are left to the main build: they try the terminal and the
# window, which the standard library does not change.
#   tools/check-portable.sh [BUILD_DIR]      (default build-portable)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-portable}
. ./tools/build.sh
# The compilers and flags are read when the folder is first configured.
CC=clang CXX=clang++ CXXFLAGS=-stdlib=libc++ LDFLAGS=-stdlib=libc++ \
    QWIZARD_CMAKE_FLAGS="-DQWIZARD_BENCHMARKS=OFF -DQWIZARD_GTEST_SOURCE=/usr/src/googletest" \
    qwizard_build "$build" >/dev/null
# Every object file of the program comes from libc++, none from libstdc++.
if nm -C "$build/qwizard_tests" | grep -q 'std::__cxx11::'; then
    echo "the clang build links libstdc++ (std::__cxx11 names in qwizard_tests)"
    exit 1
fi
cd "$build"
ctest -j"$(nproc)" --output-on-failure \
    -E 'EndToEnd|Tmux|TerminalSignals|TerminalFault|WholeRun|FileFaultsRun|Installed'
echo "the program and its unit tests build and pass with clang and libc++"

#!/bin/sh
# Configures (once) and builds a build folder. Sourced by ./run, ./test and .ci/run.
# QWIZARD_CMAKE_FLAGS adds configure flags; CI sets warnings as errors.
qwizard_build() {
    dir=$1
    shift
    flags="$QWIZARD_CMAKE_FLAGS"
    [ -n "$CI" ] && flags="$flags -DQWIZARD_WERROR=ON"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        # shellcheck disable=SC2086
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags "$@" || return 1
    fi
    cmake --build "$dir" -j"$(nproc)" || return 1
}

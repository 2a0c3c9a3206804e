#!/bin/sh
# Configures (once) and builds a build folder. Sourced by ./run, ./test and .ci/run.
#   qwizard_build DIR [TARGET]    (every target when none is named)
# QWIZARD_CMAKE_FLAGS adds configure flags; CI sets warnings as errors.
qwizard_build() {
    dir=$1
    target=${2:-all}
    flags="$QWIZARD_CMAKE_FLAGS"
    [ -n "$CI" ] && flags="$flags -DQWIZARD_WERROR=ON"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        # shellcheck disable=SC2086
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags || return 1
    fi
    cmake --build "$dir" --target "$target" -j"$(nproc)" || return 1
}

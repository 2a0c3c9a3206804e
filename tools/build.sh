#!/bin/sh
# Configures and builds a build folder. Sourced by ./run, ./test and .ci/run.
#   qwizard_build DIR [TARGET]    (every target when none is named)
# QWIZARD_CMAKE_FLAGS adds configure flags (-DNAME=VALUE ...); CI sets
# warnings as errors. A folder is configured when it has no cache yet, or
# again when one of the flags differs from what its cache holds, so ./run
# (tests off) and ./test (tests on) can share build/.
qwizard_build() {
    dir=$1
    target=${2:-all}
    flags="$QWIZARD_CMAKE_FLAGS"
    [ -n "$CI" ] && flags="$flags -DQWIZARD_WERROR=ON"
    configure=""
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        configure=yes
    else
        for flag in $flags; do
            case "$flag" in
                -D*=*)
                    name=${flag#-D}
                    value=${name#*=}
                    name=${name%%=*}
                    name=${name%%:*}
                    grep -q "^$name:[A-Z]*=$value\$" "$dir/CMakeCache.txt" || configure=yes
                    ;;
            esac
        done
    fi
    if [ -n "$configure" ]; then
        # shellcheck disable=SC2086
        cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags || return 1
    fi
    cmake --build "$dir" --target "$target" -j"$(nproc)" || return 1
}

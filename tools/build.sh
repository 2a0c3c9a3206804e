#!/bin/sh
# Configures and builds a build folder. Sourced by ./run, ./test and .ci/run.
#   qwizard_build DIR [TARGET]    (every target when none is named)
# QWIZARD_CMAKE_FLAGS adds configure flags (-DNAME=VALUE ...); CI sets
# warnings as errors; QWIZARD_JOBS caps the build's jobs (all cores unless
# set). A folder is configured when it has no cache yet, or no build files
# (its first configure failed), or again when one of the flags differs from
# what its cache holds, so ./run (tests off) and ./test (tests on) can share
# build/.
# Whether DIR was configured in full: a cache and a generator's build files.
# A cache alone is what a failed first configure leaves (a package missing,
# say): the folder is configured again, not left failing for ever.
qwizard_configured() {
    [ -f "$1/CMakeCache.txt" ] && { [ -f "$1/Makefile" ] || [ -f "$1/build.ninja" ]; }
}

# A folder not yet configured (or whose first configure failed) is configured
# without the tests and benchmarks: ./run and ./run --web install no test
# packages. One that ./test configured keeps them.
qwizard_without_tests_unless_configured() {
    if ! qwizard_configured "$1"; then
        QWIZARD_CMAKE_FLAGS="-DQWIZARD_TESTS=OFF -DQWIZARD_BENCHMARKS=OFF $QWIZARD_CMAKE_FLAGS"
    fi
}

qwizard_build() {
    dir=$1
    target=${2:-all}
    flags="$QWIZARD_CMAKE_FLAGS"
    [ -n "$CI" ] && flags="$flags -DQWIZARD_WERROR=ON"
    configure=""
    if ! qwizard_configured "$dir"; then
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
    cmake --build "$dir" --target "$target" -j"${QWIZARD_JOBS:-$(nproc)}" || return 1
}

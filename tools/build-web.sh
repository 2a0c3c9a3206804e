#!/bin/sh
# Builds the browser site with emscripten into build-web/site/ (index.html,
# qwizard.js, qwizard.wasm). Sourced by ./run --web, tests/web/run-tests.sh
# and bench/web/run.sh, from the top of the tree, after tools/build.sh:
#   qwizard_build_web [NATIVE_BUILD_DIR]    (build when none is named)
# The native build gives the glyph table's maker, fontgen.
qwizard_build_web() {
    native=${1:-build}
    qwizard_build "$native" fontgen || return 1
    flags=""
    [ -n "$CI" ] && flags="-DQWIZARD_WERROR=ON"
    # emscripten 3.1.6's optimising link needs the Debian node modules.
    NODE_PATH=/usr/share/nodejs
    export NODE_PATH
    if [ ! -f build-web/CMakeCache.txt ]; then
        # shellcheck disable=SC2086
        emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel \
            -DQWIZARD_HOST_FONTGEN="$(pwd)/$native/fontgen" $flags >/dev/null || return 1
    fi
    cmake --build build-web -j"$(nproc)" || return 1
}

#!/bin/sh
# Builds the browser site with emscripten into build-web/site/ (index.html,
# qwizard.js, qwizard.wasm). Sourced by ./run --web, tests/web/run-tests.sh
# and bench/web/run.sh, from the top of the tree, after tools/build.sh:
#   qwizard_build_web [NATIVE_BUILD_DIR]    (build when none is named)
# The native build gives the glyph table's maker, fontgen.
qwizard_build_web() {
    native=${1:-build}
    # Only fontgen is wanted of it: a new folder needs no test packages.
    (qwizard_without_tests_unless_configured "$native" && qwizard_build "$native" fontgen) || return 1
    flags=""
    [ -n "$CI" ] && flags="-DQWIZARD_WERROR=ON"
    # emscripten 3.1.6's optimising link needs the Debian node modules.
    NODE_PATH=/usr/share/nodejs
    export NODE_PATH
    if ! qwizard_configured build-web; then
        # shellcheck disable=SC2086
        emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
            -DQWIZARD_HOST_FONTGEN="$(pwd)/$native/fontgen" $flags >/dev/null || return 1
    fi
    cmake --build build-web -j"${QWIZARD_JOBS:-$(nproc)}" || return 1
}

# npm for the browser tests' locked packages: Debian's npm when there is no
# npm at all (a node from elsewhere brings its own, and refuses Debian's).
qwizard_ensure_npm() {
    command -v npm >/dev/null 2>&1 && return 0
    echo "qwizard: installing Debian's npm" >&2
    sudo_cmd=""
    [ "$(id -u)" = 0 ] || sudo_cmd="sudo"
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >&2
}

# The locked npm packages of a folder of tests (tests/web/: playwright-core,
# pngjs, axe-core; tests/lrs/: Learning Locker's statements service),
# installed once and again only when the lock changes.
#   qwizard_npm_packages FOLDER
qwizard_npm_packages() {
    qwizard_ensure_npm || return 1
    lock=$1/package-lock.json
    stamp=$1/node_modules/.qwizard-lock
    if [ -f "$stamp" ] && cmp -s "$lock" "$stamp"; then
        return 0
    fi
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error) || return 1
    cp "$lock" "$stamp"
}

qwizard_web_test_packages() {
    qwizard_npm_packages tests/web
}

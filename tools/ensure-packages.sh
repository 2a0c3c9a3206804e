#!/bin/sh
# Installs the Debian packages of the named lists that are missing. Sourced by
# ./run, ./test and .ci/run from the top of the tree:
#   qwizard_ensure_packages build [test] [web]
# reads tools/packages-build.txt, tools/packages-test.txt, ... (what goes in
# which list is said at the top of tools/packages-build.txt). Quick when
# everything is there: one dpkg-query call a package and nothing else.
qwizard_ensure_packages() {
    wanted=""
    for list in "$@"; do
        file="tools/packages-$list.txt"
        [ -f "$file" ] || { echo "qwizard: no package list $file" >&2; return 1; }
        wanted="$wanted $(sed -e 's/#.*//' "$file")"
    done
    missing=""
    for pkg in $wanted; do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        case "$status" in
            *"ok installed") ;;
            *) missing="$missing $pkg" ;;
        esac
    done
    [ -z "$missing" ] && return 0
    echo "qwizard: installing Debian packages:$missing" >&2
    if [ "$(id -u)" = 0 ]; then
        sudo_cmd=""
    elif command -v sudo >/dev/null 2>&1; then
        sudo_cmd="sudo"
    else
        echo "qwizard: need root or sudo to install:$missing" >&2
        return 1
    fi
    # A fresh machine is often busy with its own updates at first: wait for
    # the package manager's lock rather than fail.
    lock_wait="-o DPkg::Lock::Timeout=600"
    # shellcheck disable=SC2086
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get $lock_wait update -qq || return 1
    # shellcheck disable=SC2086
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get $lock_wait install -y -qq --no-install-recommends $missing >&2 || return 1
}

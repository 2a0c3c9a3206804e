#!/bin/sh
# Installs the Debian packages of tools/debian-packages.txt that are missing.
# Sourced by ./run, ./test and .ci/run. Quick when everything is there:
# one dpkg-query call and nothing else.
qwizard_ensure_packages() {
    list="tools/debian-packages.txt"  # the callers run from the top of the tree
    wanted=$(grep -v '^[[:space:]]*#' "$list" | grep -v '^[[:space:]]*$')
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
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
    # shellcheck disable=SC2086
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2 || return 1
}

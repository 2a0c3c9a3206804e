#!/bin/sh
# The platform, the program and its screens must build with a second
# compiler and standard library (clang with libc++), as a browser build
# would use: a syntax check of each of their sources.
set -e
cd "$(dirname "$0")/.."
status=0
for f in $(git ls-files 'src/platform/*.cpp' 'src/control/*.cpp' 'src/config/*.cpp' 'src/screens/*.cpp' \
                         'src/drills/*.cpp' 'src/results/*.cpp' 'src/chain/*.cpp' 'src/record/*.cpp' 'src/report/*.cpp'); do
    if ! clang++ -std=c++20 -stdlib=libc++ -fsyntax-only -Wall -Wextra -Werror -Isrc "$f"; then
        echo "not portable: $f"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the core builds with clang and libc++"
exit $status

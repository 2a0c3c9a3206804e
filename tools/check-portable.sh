#!/bin/sh
# Everything outside the terminal and window presenters must build with a
# second compiler and standard library (clang with libc++), as a browser build
# would use: a syntax check of each of those sources.
set -e
cd "$(dirname "$0")/.."
status=0
for f in $(git ls-files 'src/*.cpp' | grep -v -e '^src/platform/terminal/' -e '^src/platform/window/' -e '^src/main.cpp$'); do
    if ! clang++ -std=c++20 -stdlib=libc++ -fsyntax-only -Wall -Wextra -Werror -Isrc $(pkg-config --cflags libpng) "$f"; then
        echo "not portable: $f"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the core builds with clang and libc++"
exit $status

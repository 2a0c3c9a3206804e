#!/bin/sh
# Checks that every C++ file of src/, tests/, bench/, fuzz/ and tools/ is as
# clang-format (with the tree's .clang-format) would write it; names the files
# that are not. Fix them with clang-format -i.
set -e
cd "$(dirname "$0")/.."
files=$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' \
                     'fuzz/*.h' 'fuzz/*.cpp' 'tools/*.h' 'tools/*.cpp')
# shellcheck disable=SC2086
if ! clang-format --dry-run -Werror $files; then
    echo "not formatted: run clang-format -i on the files named above"
    exit 1
fi
echo "clang-format: $(echo "$files" | wc -w) files formatted"

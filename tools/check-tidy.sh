#!/bin/sh
# Runs clang-tidy (the checks of .clang-tidy, every finding an error) over the
# sources of src/ and tools/, with the compile commands of a configured build
# folder, several files at a time. Prints the findings; fails on any.
#   tools/check-tidy.sh [BUILD_DIR]      (default build)
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure $build first"; exit 1; }
# The generated glyph table must exist for the files that include it.
cmake --build "$build" --target qwizard_platform -j"${QWIZARD_JOBS:-$(nproc)}" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The sources this build compiles (the browser build's own are not among them).
sources=$(git ls-files 'src/*.cpp' 'tools/*.cpp' | while read -r f; do
    grep -q "\"file\": \"$(pwd)/$f\"" "$build/compile_commands.json" && echo "$f"
done)
echo "$sources" |
    xargs -P "${QWIZARD_JOBS:-$(nproc)}" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>&1 || status=$?
# Only the findings, each once (a header's finding comes from every file that
# includes it).
grep -E '(warning|error):' "$log" | sort -u || true
if [ "$status" != 0 ]; then
    echo "clang-tidy finds the above (or could not run: see the full output)"
    grep -vE 'warnings? generated|^Suppressed|^Use -header-filter|NOLINT' "$log" | head -40
    exit 1
fi
echo "clang-tidy: $(echo "$sources" | wc -l) files clean"

#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus. Fails on any crash, hang or sanitizer report.
#   tools/run-fuzz.sh [SECONDS_EACH]   (QWIZARD_JOBS=N caps the build's jobs)
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQWIZARD_FUZZ=ON \
    -DQWIZARD_TESTS=OFF -DQWIZARD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"${QWIZARD_JOBS:-$(nproc)}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in build-fuzz/*Fuzz; do
    name=$(basename "$target" Fuzz)
    corpus_name=$(echo "$name" | sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' | tr '[:upper:]' '[:lower:]')
    mkdir -p "$work/$corpus_name"
    [ -d "fuzz/corpus/$corpus_name" ] && cp -r "fuzz/corpus/$corpus_name/." "$work/$corpus_name/"
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/$corpus_name" 2>"$work/$name.log"; then
        status=1
        tail -n 40 "$work/$name.log"
        for f in "$work"/crash-* "$work"/timeout-* "$work"/oom-*; do
            [ -e "$f" ] || continue
            echo "artifact $f:"; od -c "$f" | head -20
        done
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$name.log" | sed "s/^/  $name /"
done
exit $status

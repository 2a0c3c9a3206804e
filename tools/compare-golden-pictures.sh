#!/bin/sh
# Checks that every golden picture in the working tree shows the same pixels
# as the one committed at a revision (HEAD when none is named), whatever the
# PNG encoding of either: run it before committing regenerated pictures.
#   tools/compare-golden-pictures.sh [REVISION]
# Needs ImageMagick's compare.
set -e
cd "$(dirname "$0")/.."
revision=${1:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
differ=0
for picture in $(git ls-files 'tests/golden/*.png'); do
    if ! git show "$revision:$picture" >"$work/old.png" 2>/dev/null; then
        echo "new: $picture"
        continue
    fi
    # AE: the number of pixels that differ at all.
    pixels=$(compare -metric AE "$work/old.png" "$picture" null: 2>&1 || true)
    if [ "$pixels" != "0" ]; then
        echo "differs ($pixels): $picture"
        differ=$((differ + 1))
    fi
    checked=$((checked + 1))
done
echo "$checked pictures compared with $revision, $differ differ"
[ "$differ" -eq 0 ]

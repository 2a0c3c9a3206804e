#!/bin/sh
# Checks that every golden picture in the working tree shows the same pixels
# as the one committed at a revision (HEAD when none is named), whatever the
# PNG encoding of either: run it before committing regenerated pictures. A
# picture renamed since that revision (the whole-run snapshots are named by
# what they show) is compared with the file it was renamed from.
#   tools/compare-golden-pictures.sh [REVISION]
# Needs ImageMagick's compare.
set -e
cd "$(dirname "$0")/.."
revision=${1:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# "NEW OLD" for each golden file renamed between the revision and HEAD.
git diff --name-status -M "$revision" HEAD -- tests/golden |
    awk '$1 ~ /^R/ {print $3 " " $2}' >"$work/renamed"
checked=0
differ=0
for picture in $(git ls-files 'tests/golden/*.png'); do
    old=$(awk -v new="$picture" '$1 == new {print $2; exit}' "$work/renamed")
    if ! git show "$revision:${old:-$picture}" >"$work/old.png" 2>/dev/null; then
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

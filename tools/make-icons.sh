#!/bin/sh
# Makes the program's icons from its own title screen: the framed title box of
# the EGA/VGA flavour, cut to a square (its four corners with their frames and
# shadow), with the title's "Q" and "W" enlarged inside. Writes
# doc/icons/qwizard-N.png for the hicolor sizes; they are kept in the tree, so
# building needs no ImageMagick.
#   tools/make-icons.sh [PROGRAM]     (default build/qwizard)
set -e
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/qwizard}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A configuration file holding 3 gives the EGA/VGA title at once; the empty key
# script ends the run at the first key wait, after the title's snapshots.
printf ' 3 \r\n' >"$work/QWIZARD.CFG"
: >"$work/keys.txt"
(cd "$work" && "$program" --display=headless --keys=keys.txt --snapshots=shots --pause-scale=0 >/dev/null 2>&1) || true
title="$work/shots/0001.png"
[ -f "$title" ] || { echo "make-icons: no title snapshot from $program" >&2; exit 1; }
# The title box stands at x 160..464, y 60..180, its shadow 15 pixels below
# and to the right; the interior is dark blue; "Q" and "W" are the cells of
# row 9, columns 30 and 39. The corners are 64 pixels each, so the square is
# 128 pixels and the sizes below are whole or simple fractions of it.
crop() { convert "$title" -crop "$1" +repage "$work/$2.png"; }
crop 64x64+160+60 tl; crop 64x64+416+60 tr; crop 64x64+160+132 bl; crop 64x64+416+132 br
crop 8x14+232+112 q; crop 8x14+304+112 w
convert \( "$work/tl.png" "$work/tr.png" +append \) \( "$work/bl.png" "$work/br.png" +append \) -append \
    -fill '#0000AA' -draw 'rectangle 21,21 91,91' "$work/box.png"
convert "$work/q.png" "$work/w.png" +append -filter point -resize 400% "$work/qw.png"
convert "$work/box.png" "$work/qw.png" -geometry +24+28 -composite "$work/qwizard-128.png"
mkdir -p doc/icons
for size in 16 32 48 64 128 256; do
    if [ "$size" -gt 128 ]; then filter=point; else filter=box; fi
    # -strip and a fixed date keep the files the same from one run to the next.
    convert "$work/qwizard-128.png" -filter "$filter" -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG24:doc/icons/qwizard-$size.png"
done
echo "make-icons: doc/icons/qwizard-{16,32,48,64,128,256}.png"

#!/bin/sh
# The soak on the real program: a headless run of SETS problem sets of 100
# problems each (100,000 problems with the default 1,000 sets), with no
# pauses, from a missing configuration file to the end. The key script is
# made up front: the adapter (1 Monochrome by default), no instructions,
# then addition, subtraction and division sets in turn with every try wrong
# (Enter in the column entry, 0 in division), "y" back to the menu, and at
# the end "n" and Enter on the results table.
#
# While the program runs, its resident set (VmRSS) and its open descriptors
# are read from /proc every few milliseconds. The script is read as a stream,
# so the resident set is flat from the first sets on when the run keeps
# nothing per key or per problem: the growth from the sample at a
# tenth of the run to the last sample must stay within 64 KiB, and the
# number of descriptors must never change once the run is under way.
#   bench/soak.sh [PROGRAM [SETS [ADAPTER]]]   (PROGRAM: build/qwizard)
set -eu
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/qwizard}")
sets=${2:-1000}
adapter=${3:-1}
case $adapter in 1|2|3) ;; *) echo "soak: the adapter is 1, 2 or 3"; exit 2 ;; esac
allowed_kib=64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v sets="$sets" -v adapter="$adapter" 'BEGIN {
    printf "%sn{Enter}", adapter;
    split("1 2 4", ops, " ");
    for (s = 1; s <= sets; ++s) {
        op = ops[(s - 1) % 3 + 1];
        wrong = (op == 4) ? "0{Enter}" : "{Enter}";
        try3 = wrong wrong wrong;
        line = "";
        for (p = 1; p <= 100; ++p) line = line try3;
        printf "%s100{Enter}%s%s", op, line, (s < sets ? "y{Enter}" : "n{Enter}{Enter}");
    }
}' >"$work/keys.txt"

mkdir "$work/run"
cd "$work/run"
start=$(date +%s.%N)
"$program" --display=headless --keys="$work/keys.txt" --pause-scale=0 --seed-time=30000 \
    </dev/null >/dev/null 2>"$work/stderr.txt" &
pid=$!
: >"$work/samples"
while kill -0 "$pid" 2>/dev/null; do
    rss=
    while read -r key value _; do
        [ "$key" = "VmRSS:" ] && rss=$value
    done <"/proc/$pid/status" 2>/dev/null || true
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    [ -n "$rss" ] && [ "$fds" -gt 0 ] && echo "$rss $fds" >>"$work/samples"
    sleep 0.01
done
status=0
wait "$pid" || status=$?
end=$(date +%s.%N)
cd - >/dev/null

if [ "$status" -ne 0 ]; then
    echo "soak: the program ended with status $status"; cat "$work/stderr.txt"; exit 1
fi
if [ "$(cat "$work/run/qwizard.cfg")" != "$(printf ' %s \r\n' "$adapter")" ]; then
    echo "soak: the configuration file was not written as chosen"; exit 1
fi
awk -v problems="$((sets * 100))" -v seconds="$start $end" -v allowed="$allowed_kib" '
    { rss[NR] = $1; fds[NR] = $2 }
    END {
        if (NR < 10) { printf "soak: only %d samples; run more sets\n", NR; exit 1 }
        early = int(NR / 10); if (early < 1) early = 1;
        fmin = fds[early]; fmax = fds[early];
        for (i = early; i <= NR; ++i) { if (fds[i] < fmin) fmin = fds[i]; if (fds[i] > fmax) fmax = fds[i] }
        growth = rss[NR] - rss[early];
        split(seconds, t, " "); printf "soak: %d problems in %.1f s, %d samples\n", problems, t[2] - t[1], NR;
        printf "soak: resident set %d KiB at a tenth of the run, %d KiB at the last sample (growth %d KiB)\n",
               rss[early], rss[NR], growth;
        printf "soak: open descriptors %d to %d from a tenth of the run on\n", fmin, fmax;
        if (growth > allowed) { printf "soak: FAIL: the resident set grew by more than %d KiB\n", allowed; exit 1 }
        if (fmin != fmax) { print "soak: FAIL: the number of open descriptors changed"; exit 1 }
        print "soak: ok";
    }' "$work/samples"

#!/bin/sh
# SPDX-License-Identifier: MIT
# quarvex-cli --find against the npm peer mf-finder, whole process each, on the same m/z
# values from standard input ([M+H]+, 5 ppm, C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4
# Br0-3, default rules; the peer with ion unsaturation -0.5..40). Installs the peer from the
# npm registry into a work folder (never needed by ./test).
#
#   bench/npm/finder_batch.sh [QUARVEX_CLI] [PEER_VALUES] [QUARVEX_VALUES]
#   defaults: build/cli/quarvex-cli, 200, 10000
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cli=$(cd "$(dirname "${1:-build/cli/quarvex-cli}")" && pwd)/$(basename "${1:-build/cli/quarvex-cli}")
peer_count=${2:-200}
own_count=${3:-10000}
work=${QUARVEX_BENCH_DIR:-${TMPDIR:-/tmp}/quarvex-finder-bench}
ranges='C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3'

for tool in node npm; do
    command -v "$tool" > /dev/null || { echo "finder_batch.sh needs node and npm (apt-get install nodejs npm)" >&2; exit 1; }
done
mkdir -p "$work"
cp "$here/package.json" "$here/find_peer.mjs" "$work/"
if [ ! -d "$work/node_modules/mf-finder" ]; then
    (cd "$work" && npm install --no-audit --no-fund --silent)
fi
peer_version=$(node -p "require('$work/node_modules/mf-finder/package.json').version")

# m/z spread evenly over 100-1000, never on a round number.
values() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%.5f\n", 100 + 900 * (i + 0.5) / n + 0.00123 }'; }
values "$peer_count" > "$work/values-$peer_count.txt"
values "$own_count" > "$work/values-$own_count.txt"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
run_quarvex() {
    "$cli" --find - --ion '[M+H]+' --format csv --ranges "$ranges" < "$1" > "$2"
}

start=$(now); run_quarvex "$work/values-$peer_count.txt" "$work/quarvex-$peer_count.csv"; end=$(now)
own_small=$(seconds "$start" "$end")
start=$(now)
(cd "$work" && node find_peer.mjs "$ranges" < "values-$peer_count.txt" > "peer-$peer_count.csv" 2> peer.log)
end=$(now)
peer_small=$(seconds "$start" "$end")
start=$(now); run_quarvex "$work/values-$own_count.txt" "$work/quarvex-$own_count.csv"; end=$(now)
own_large=$(seconds "$start" "$end")

# The three m/z values of the per-query figures, each timed inside the peer's process (after
# a first warm-up query); quarvex_finder_bench times them for quarvex.
printf '195.08765\n195.08765\n457.23345\n823.41225\n' > "$work/named.txt"
(cd "$work" && QUARVEX_PEER_TIMES=1 node find_peer.mjs "$ranges" < named.txt 2>&1 > /dev/null | sed 1d | grep 'm/z')

rows() { echo $(($(wc -l < "$1") - 1)); }
echo "values  tool                       seconds  candidates"
printf '%6s  %-25s %8s  %s\n' "$peer_count" "quarvex-cli --find -" "$own_small" "$(rows "$work/quarvex-$peer_count.csv")"
printf '%6s  %-25s %8s  %s\n' "$peer_count" "mf-finder $peer_version (node)" "$peer_small" "$(rows "$work/peer-$peer_count.csv")"
printf '%6s  %-25s %8s  %s\n' "$own_count" "quarvex-cli --find -" "$own_large" "$(rows "$work/quarvex-$own_count.csv")"
awk -v a="$peer_small" -v b="$own_small" 'BEGIN { printf "ratio (peer / quarvex-cli, %s values): %.1f\n", "'"$peer_count"'", a / b }'
echo "(the peer also keeps the odd-electron M that quarvex-cli's rules remove)"

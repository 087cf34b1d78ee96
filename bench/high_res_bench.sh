#!/bin/sh
# SPDX-License-Identifier: MIT
# The high-resolution figures of docs/high-resolution.md, peers in the same run:
#   bench/high_res_bench.sh [BUILD_DIR]      (default: build)
# 1. in-process: quarvex_high_res_bench (fine structure against IsoSpec's layered generator
#    and optimal envelope; profiles);
# 2. the npm peer (cheminfo's isotopic-distribution, getGaussian), installed here into
#    bench/npm-profile on first use (needs node and npm; never needed by the tests);
# 3. whole processes: 10,000 small molecules at R = 60,000 as csv; the albumin's fine structure
#    at coverage 0.999 as csv against isospec-print; the antibody at 0.9999 (peak memory).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cli="$build/cli/quarvex-cli"

echo "== in-process (Google Benchmark; CPU column is this process's time)"
# Quarvex and IsoSpec's layered generator interleaved at random, three times each (medians: the
# shared machine drifts by a third over minutes); the optimal envelope in a process of its own
# (what ran before in a process changes what its allocations cost by up to three times).
"$build/bench/quarvex_high_res_bench" --benchmark_min_time=0.3 --benchmark_filter='Fine/(Quarvex|IsoSpecLayered)' \
    --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    | grep -v '_mean\|_stddev\|_cv'
"$build/bench/quarvex_high_res_bench" --benchmark_min_time=0.3 --benchmark_filter='Fine/IsoSpecOptimal'
"$build/bench/quarvex_high_res_bench" --benchmark_min_time=0.5 --benchmark_filter='Profile' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true | grep -v '_mean\|_stddev\|_cv'

echo "== npm peer: isotopic-distribution getGaussian (median ms per call after warm-up)"
if [ ! -d "$here/npm-profile/node_modules/isotopic-distribution" ]; then
    mkdir -p "$here/npm-profile"
    npm install --prefix "$here/npm-profile" --no-save --no-audit --no-fund --silent \
        isotopic-distribution@3.8.3
fi
node "$here/npm_peer.js"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/quarvex-formulas" 10000 > "$tmp/formulas.txt"
measure() {  # LABEL COMMAND...: wall seconds, user+system CPU seconds, peak resident memory
    label=$1
    shift
    /usr/bin/time -f "$label: %e s wall, %U s user, %S s system, %M KB peak" "$@" > /dev/null
}
echo "== whole processes (best of five)"
for i in 1 2 3 4 5; do
    measure "10,000 formulas --resolution 60000 --format csv" sh -c "\"$cli\" --jobs 1 --resolution 60000 --format csv - < \"$tmp/formulas.txt\""
done
for i in 1 2 3 4 5; do
    measure "albumin --fine --coverage 0.999 --format csv" "$cli" --fine --coverage 0.999 --format csv C2934H4615N781O897S39
    measure "isospec-print albumin 0.999" "$build/bench/isospec-print" C2934H4615N781O897S39 0.999
done
measure "antibody --fine --coverage 0.9999 --format csv" "$cli" --fine --coverage 0.9999 --format csv C6464H9950N1706O2014S44

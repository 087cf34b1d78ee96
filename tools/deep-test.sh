#!/usr/bin/env bash
# The deep half of ./test --deep: the Debian package made from the Release build that ./test
# has just built and checked (tools/package-check.sh), the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# FUZZ_SECONDS (default 60) sets the time per fuzz target. Inputs may grow to 1100 bytes
# from the start (-len_control=0), so that formulas near the entry's 1024 characters and
# expanded formulas of many elements are tried, not only short ones.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks inside system libraries only, each named and explained in the file.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}

tools/package-check.sh build

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
tools/build.sh build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEX_SANITIZE=ON \
  -DQUARVEX_BUILD_BENCHMARKS=OFF
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

echo "== fuzz targets"
tools/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUARVEX_FUZZ=ON -DQUARVEX_BUILD_TESTS=OFF -DQUARVEX_BUILD_BENCHMARKS=OFF -DQUARVEX_BUILD_GUI=OFF
seconds=${FUZZ_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while read -r target; do
  [ -n "$target" ] || continue
  mkdir -p "$work/$target" fuzz/findings
  echo "-- $target (${seconds}s)"
  if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -max_len=1100 -len_control=0 \
      -artifact_prefix=fuzz/findings/"$target"- -print_final_stats=1 \
      "$work/$target" fuzz/corpus/"$target" 2>"$work/$target.log"; then
    tail -n 60 "$work/$target.log"
    echo "$target: finding saved under fuzz/findings/" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: ' "$work/$target.log" | tail -n 3
  fi
done < build-fuzz/fuzz/targets.txt
exit "$status"

#!/usr/bin/env bash
# tools/build.sh DIR [cmake options...]: configure (once) and build into DIR, Release by default.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=$1
shift
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" | sed -E '/^\[[0-9]+\/[0-9]+\] /d; /^ninja: no work to do/d'

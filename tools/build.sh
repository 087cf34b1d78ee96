#!/usr/bin/env bash
# tools/build.sh [--programs] DIR [cmake options...]: configure (once) and build into DIR,
# Release by default; --programs builds only the programs and the rendering module (what ./run
# starts), not the tests and benchmarks.
# Says what it does, one line per stage, and shows the build's own [n/m] progress: on a
# terminal in one line rewritten in place, in a log (CI) at every tenth of the way.
# Warnings and errors are shown whole.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
targets=()
if [ "${1:-}" = --programs ]; then
  targets=(quarvex-programs)
  shift
fi
dir=$1
shift
tty=0
[ -t 1 ] && tty=1
width=$( { [ "$tty" = 1 ] && tput cols 2>/dev/null; } || echo 100)
# ccache, where installed, keeps compiled objects across build folders and clones; paths
# inside the checkout are hashed relative to it, so another clone of the same sources hits.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "== $dir: first build -- this takes a few minutes on two cores; later builds only redo what changed"
  echo "== $dir: configuring (cmake)"
  log=$(mktemp)
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi
steps=$( (ninja -C "$dir" -n "${targets[@]}" 2>/dev/null || true) | grep -c '^\[' || true)
if [ "${steps:-0}" -gt 0 ]; then
  echo "== $dir: compiling and linking"
fi
target_args=()
[ ${#targets[@]} -eq 0 ] || target_args=(--target "${targets[@]}")
cmake --build "$dir" -j "$(nproc)" "${target_args[@]}" 2>&1 | awk -v tty="$tty" -v width="$width" -f tools/progress.awk

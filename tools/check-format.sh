#!/usr/bin/env bash
# tools/check-format.sh: fails when a tracked C++ file differs from what clang-format (the
# project's .clang-format) makes of it, naming the files. Fix with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

#!/bin/sh
# SPDX-License-Identifier: MIT
# tests/tools/progress_test.sh PROGRESS_AWK: the filter that turns the build's and the
# installer's output into progress lines, on a terminal and in a log.
set -u
awkfile=$1
fail() { echo "progress: $*" >&2; exit 1; }
check() {  # NAME EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: got
$3
expected
$2"
}

build=$(printf '%s\n' '[1/20] Building a' '[2/20] Building b' '[3/20] Building c' \
  'engine/x.cpp:1:2: warning: unused' '[4/20] Building d' '[10/20] Linking e' \
  '[11/20] Building f' '[20/20] Linking g' 'ninja: no work to do.')

# In a log: the first step, a line at every tenth of the way, the last step; the warning whole.
check log "$(printf '%s\n' '[1/20] Building a' '[2/20] Building b' \
  'engine/x.cpp:1:2: warning: unused' '[4/20] Building d' '[10/20] Linking e' \
  '[20/20] Linking g')" "$(printf '%s\n' "$build" | awk -v tty=0 -v width=80 -f "$awkfile")"

# On a terminal: one line rewritten in place, cut to the width, ended before other output
# and at the end.
esc=$(printf '\033')
cr=$(printf '\r')
check terminal "${cr}${esc}[K[1/20] Building CXX object en${cr}${esc}[K[2/20] Linking b" \
  "$(printf '%s\n' '[1/20] Building CXX object engine/terms.cpp.o' '[2/20] Linking b' |
     awk -v tty=1 -v width=30 -f "$awkfile")"
check "terminal, then a warning" "${cr}${esc}[K[1/2] a
warning: w
${cr}${esc}[K[2/2] b" \
  "$(printf '%s\n' '[1/2] a' 'warning: w' '[2/2] b' | awk -v tty=1 -v width=80 -f "$awkfile")"

# The installer: packages counted, apt's chatter dropped, its errors whole.
check installer "$(printf '%s\n' '[1] Setting up a (1.0) ...' 'E: Unable to fetch' '[3] packages set up')" \
  "$(printf '%s\n' 'Get:1 http://deb x' 'Setting up a (1.0) ...' 'Unpacking b' \
     'Setting up b (1.0) ...' 'E: Unable to fetch' 'Setting up c (2.0) ...' |
     awk -v tty=0 -v width=80 -v installer=1 -f "$awkfile")"

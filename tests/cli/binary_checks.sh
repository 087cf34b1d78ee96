#!/bin/sh
# SPDX-License-Identifier: MIT
# tests/cli/binary_checks.sh CHECK QUARVEX_CLI: checks of the quarvex-cli binary that need a
# shell (arguments as typed, standard error, signals, files). Exits non-zero with the reason.
set -u
check=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

fail() { echo "$check: $*" >&2; exit 1; }
expect_file() {  # NAME EXPECTED-TEXT
  [ "$(cat "$1")" = "$2" ] || fail "$1 is '$(cat "$1")', expected '$2'"
}

case $check in
arguments_as_typed)
  "$cli" '[Fe(CN)6]' '[13C]6H6' 'C6H6,CH4' >out 2>err; status=$?
  [ $status = 0 ] || fail "status $status"
  grep -q '^\[13C\]6H6: note: "\[13C\]6" read as C136: ' err || fail "no note on [13C]6H6"
  [ "$(wc -l <err)" = 1 ] || fail "notes on formulas that read as meant: $(cat err)"
  grep '^Isotope Pattern Report' out >titles
  expect_file titles "$(printf '%s\n' \
    'Isotope Pattern Report for   : [Fe(CN)6]     -> C6N6Fe' \
    'Isotope Pattern Report for   : [13C]6H6     -> C136H6' \
    'Isotope Pattern Report for   : C6H6,CH4     -> C7H10')"
  ;;
dropped_symbol_note)
  "$cli" --format csv DMSO 'C6H6 benzene' >out 2>err; status=$?
  [ $status = 0 ] || fail "status $status"
  expect_file err "$(printf '%s\n' \
    'DMSO: note: dropped "M" (read as the unknown symbol M, 1 atom)' \
    'C6H6 benzene: note: dropped "H6 benzene" (read as the unknown symbol Hbenzene, 6 atoms)')"
  "$cli" --format csv DSO C6 | sed 's/^DSO,/DMSO,/; s/^C6,/C6H6 benzene,/' >same
  cmp -s out same || fail "the result changed"
  "$cli" --quiet --format csv DMSO >out 2>err; status=$?
  [ $status = 0 ] || fail "--quiet: status $status"
  expect_file err ""
  ;;
pasted_text)
  printf 'CuSO\342\202\204\302\2675H\342\202\202O\nC\342\202\206H\342\202\201\342\202\202O\342\202\206\n' |
    "$cli" --format table - >out 2>err; status=$?
  [ $status = 0 ] || fail "status $status"
  expect_file err ""
  "$cli" --format table CuSO4.5H2O C6H12O6 >same
  cmp -s out same || fail "subscripts and the middle dot were not read as digits and period"
  ;;
output_interrupted)
  # The tool waits for standard input with its temporary file open; a signal then must
  # remove it and leave the earlier file as it was.
  for run in "1 TERM" "1 INT" "1 HUP" "2 TERM" "2 INT" "2 HUP"; do
    jobs=${run% *}
    signal=${run#* }
    echo old >out.txt
    rm -f in && mkfifo in
    "$cli" --jobs "$jobs" -o out.txt - <in 2>err &
    pid=$!
    exec 3>in
    echo C6H6 >&3
    tries=0
    until ls -A | grep -q '^\.out\.txt\..*\.tmp$'; do
      tries=$((tries + 1))
      # Up to 30 s: a sanitizer build on a loaded machine starts slowly.
      [ $tries -lt 600 ] || fail "$signal: no temporary file appeared"
      sleep 0.05
    done
    kill -s "$signal" $pid
    wait $pid; status=$?
    exec 3>&-
    [ $status = 1 ] || fail "$signal: status $status"
    case $signal in TERM) reason=Terminated ;; INT) reason=Interrupt ;; HUP) reason=Hangup ;; esac
    expect_file err "out.txt: Invalid drive or directory ($reason)"
    expect_file out.txt old
    [ "$(ls -A | sort | tr '\n' ' ')" = "err in out.txt " ] || fail "$signal: left $(ls -A)"
  done
  ;;
jobs_streaming)
  # Formulas from a pipe that stays open: the first 64 KB pieces come out while it is open,
  # with one thread and with several.
  for jobs in 1 2; do
    rm -f in out && mkfifo in
    "$cli" --jobs "$jobs" --format csv - <in >out 2>err &
    pid=$!
    exec 3>in
    i=0
    while [ $i -lt 200 ]; do echo C60H120N6O10S2 >&3; i=$((i + 1)); done
    tries=0
    until [ -s out ]; do
      tries=$((tries + 1))
      [ $tries -lt 600 ] || fail "--jobs $jobs: nothing written while the input was open"
      sleep 0.05
    done
    echo C6H6 >&3
    exec 3>&-
    wait $pid; status=$?
    [ $status = 0 ] || fail "--jobs $jobs: status $status"
    expect_file err ""
    tail -n 1 out | grep -q '^C6H6,' || fail "--jobs $jobs: the last formula is missing"
  done
  # --format summary writes each formula's row out as it is done: every row comes while the
  # pipe is open, one formula at a time.
  for jobs in 1 2; do
    rm -f in out && mkfifo in
    "$cli" --jobs "$jobs" --format summary - <in >out 2>err &
    pid=$!
    exec 3>in
    for formula in C6H6 CH4 C8H10N4O2; do
      echo "$formula" >&3
      tries=0
      until grep -q "^$formula," out; do
        tries=$((tries + 1))
        [ $tries -lt 600 ] || fail "--jobs $jobs: no row for $formula while the input was open"
        sleep 0.05
      done
    done
    exec 3>&-
    wait $pid; status=$?
    [ $status = 0 ] || fail "--jobs $jobs summary: status $status"
    [ "$(wc -l <out)" = 4 ] || fail "--jobs $jobs summary: $(wc -l <out) lines"
  done
  ;;
jobs_same_as_one)
  # Standard output and standard error into one file: the messages land between the same
  # 64 KB pieces of output whatever the number of threads.
  awk 'BEGIN { for (i = 1; i <= 3000; i++) {
    if (i % 37 == 5) print "Xq"; else if (i % 53 == 7) print "C6H6M";
    else printf "C%dH%dN%dO%d\n", i % 40 + 1, i % 77 + 1, i % 5, i % 9 } }' >formulas.txt
  awk 'BEGIN { for (i = 1; i <= 300; i++) {
    if (i % 29 == 3) print "abc"; else printf "%.4f\n", 150 + (i * 7919 % 3500) / 10 } }' >values.txt
  for run in "formulas.txt -" "formulas.txt --format csv -" \
             "formulas.txt --fine --format csv --threshold 0.0001 -" \
             "formulas.txt --resolution 60000 -" \
             "formulas.txt --min-intensity 1 --strict -" \
             "formulas.txt --format summary -" "formulas.txt --format summary --strict -" \
             "formulas.txt --format json --min-intensity 0.1 -" \
             "formulas.txt --label 13C2 --format summary -" \
             "values.txt --find - --ion [M+H]+,[M+Na]+ --ppm 20"; do
    input=${run%% *}
    args=${run#* }
    # shellcheck disable=SC2086 # the arguments are words
    "$cli" --jobs 1 $args <"$input" >one 2>&1; status=$?
    for jobs in 2 3; do
      # shellcheck disable=SC2086
      "$cli" --jobs "$jobs" $args <"$input" >many 2>&1; s=$?
      [ $s = $status ] || fail "$args --jobs $jobs: status $s, not $status"
      cmp -s one many || fail "$args --jobs $jobs: the output differs"
    done
    [ "$(wc -c <one)" -gt 200000 ] || fail "$args: only $(wc -c <one) bytes"
  done
  ;;
output_full_disk)
  "$cli" -o /dev/full C6H6 2>err; status=$?
  [ $status = 1 ] || fail "status $status"
  expect_file err "/dev/full: Invalid drive or directory (No space left on device)"
  ;;
output_file_size_limit)
  # A file size limit makes the write fail part-way: status 1, the reason, no file left.
  echo old >out.txt
  (ulimit -f 8; yes C20H30 | head -n 500 | "$cli" -o out.txt - 2>err; echo $? >status)
  expect_file status 1
  expect_file err "out.txt: Invalid drive or directory (File too large)"
  expect_file out.txt old
  [ "$(ls -A | sort | tr '\n' ' ')" = "err out.txt status " ] || fail "left $(ls -A)"
  ;;
output_directory)
  mkdir sub
  "$cli" -o sub C6H6 2>err; status=$?
  [ $status = 1 ] || fail "status $status"
  expect_file err "sub: Invalid drive or directory (Is a directory)"
  [ -z "$(ls -A sub)" ] || fail "wrote into the directory"
  ;;
*)
  fail "unknown check"
  ;;
esac

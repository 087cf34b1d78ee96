#!/bin/sh
# SPDX-License-Identifier: MIT
# tests/cli/library_checks.sh CHECK QUARVEX_CLI: --library as a process: memory over a large
# compound list, and MGF read back by an independent reader (OpenMS's FileConverter; the check
# is skipped, status 77, where OpenMS's TOPP tools are not installed).
set -u
check=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

fail() { echo "$check: $*" >&2; exit 1; }

case $check in
memory)
  # 100,000 compounds x 3 ions, streamed: the peak resident size stays that of one row's work
  # (about 6 MB measured), far under the 30 MB allowed, however long the list.
  awk 'BEGIN { srand(7); print "name,formula,ions"
    for (i = 0; i < 100000; i++)
      printf "c%d,C%dH%dN%dO%d,[M+H]+;[M+Na]+;[M-H]-\n", i, 5 + int(rand() * 30),
             8 + int(rand() * 40), int(rand() * 5), 1 + int(rand() * 8) }' >compounds.csv
  /usr/bin/time -f '%M' -o rss "$cli" --library compounds.csv --format csv -o out.csv 2>err
  status=$?
  [ $status = 0 ] || fail "status $status: $(cat err)"
  rss=$(tail -n 1 rss)
  [ "$rss" -lt 30000 ] || fail "peak resident size $rss kB, above 30000 kB"
  records=$(cut -d, -f1,3 out.csv | uniq | wc -l)
  [ "$records" = 300001 ] || fail "$records name/ion runs, expected 300000 and the header"
  ;;
openms_mgf)
  command -v FileConverter >/dev/null 2>&1 || exit 77
  printf '%s\n' 'name,formula,ions' 'caffeine,C8H10N4O2,[M+H]+;[M+Na]+' \
    'glucose 13C6,C6H12O6,[M+2H]2+' 'angiotensin II,C50H71N13O12,[M+3H]3+' >compounds.csv
  for resolution in unit 60000; do
    options=""
    [ $resolution = unit ] || options="--resolution $resolution"
    # shellcheck disable=SC2086
    "$cli" --library compounds.csv $options --format mgf -o peaks.mgf || fail "mgf: status $?"
    # shellcheck disable=SC2086
    "$cli" --library compounds.csv $options --format csv -o peaks.csv || fail "csv: status $?"
    FileConverter -in peaks.mgf -out peaks.dta2d >log 2>&1 || fail "FileConverter: $(cat log)"
    [ "$(grep -c '^BEGIN IONS' peaks.mgf)" = 4 ] || fail "not 4 spectra"
    # The same peaks, in order: m/z to 1e-9 (OpenMS writes 18 digits), intensity to 1e-5
    # relative (dta2d writes 6 significant digits: 0.05592207 comes back as 0.055922).
    tail -n +2 peaks.dta2d | awk '{ print $2, $3 }' >openms.txt
    tail -n +2 peaks.csv | awk -F, '{ print $(NF-1), $NF }' >ours.txt
    paste -d' ' ours.txt openms.txt | awk -v r=$resolution '
      NF != 4 { bad = 1; print "row " NR ": a peak is missing on one side"; exit }
      { dm = $1 - $3; if (dm < 0) dm = -dm
        di = $2 - $4; if (di < 0) di = -di
        if (dm > 1e-9 * $1 || di > 1e-5 * $2 + 1e-30) { bad = 1; print r, "row " NR ": " $0 } }
      END { if (NR == 0) { print "no peaks"; bad = 1 } exit bad }' >diff.txt ||
      fail "$resolution: $(head -3 diff.txt)"
    [ "$(wc -l <ours.txt)" = "$(wc -l <openms.txt)" ] || fail "$resolution: peak counts differ"
  done
  ;;
*)
  fail "unknown check"
  ;;
esac
exit 0

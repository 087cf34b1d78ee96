#!/usr/bin/env bash
# tools/compare-outputs.sh OLD_CLI NEW_CLI [COUNT]: runs two quarvex-cli builds on the same
# generated formulas (COUNT random ones, default 300, plus fixed hard cases) in every output
# mode -- report, table, csv, json; --charge; --limit; --ion lists; --fine; --resolution;
# --profile; --compare; --find; --plot svg; -o files -- and compares standard output,
# standard error, exit status and written files byte for byte. Usage errors (status 2) are
# compared by status and standard output only, since their wording may change; options
# written another way (a '+' sign, blanks, upper case) are run on the new binary against the
# plain form on the old one. Prints one line per mode and "N passed, N failed" at the end;
# exits 1 when anything differs (the differing files are kept, named in the output). The
# formulas are the same on every run (awk's random numbers, fixed seed). Each binary runs
# with its own render module (libquarvex_render.so beside it) for --plot.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: tools/compare-outputs.sh OLD_CLI NEW_CLI [COUNT]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
count=${3:-300}
work=$(mktemp -d)
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT
cd "$work" || exit 2
export LC_ALL=C

# Random formulas: element symbols with counts, groups, hydrates, abbreviations, blanks,
# pasted subscripts and dots, dropped symbols, invalid texts and a few large ones.
awk -v n="$count" 'BEGIN {
  srand(20240611)
  split("C H N O S P F Cl Br I Na K Li Mg Ca Fe Cu Zn Co Ni Mn Cr Sn Hg Pb Se Si B Al Pt Au Ag " \
        "U D Xe Mo Ru Rh Pd Cd Te Ba Gd W Os Ir Tl Bi Ga Ge As Kr Rb Sr", el, " ")
  split("Ala Gly Pro Phe Trp Lys Arg Ser Thr Boc Fmoc Tbdms Me Et Bu Ph Ac Cp Tos Trt Z", ab, " ")
  split("Xx Q c6h6 6C C- () ()..[] C6h H) )( (( .. C..H J Mm C2147483648 H99999999999", bad, " ")
  ne = length(el); na = length(ab); nb = length(bad)
  for (i = 0; i < n; ++i) {
    kind = int(rand() * 20)
    f = ""
    if (kind < 9) {                      # plain: 1 to 6 elements
      m = 1 + int(rand() * 6)
      for (j = 0; j < m; ++j) f = f part()
    } else if (kind < 11) {              # a group with a multiplier
      f = part() "(" part() part() ")" int(1 + rand() * 5) part()
    } else if (kind < 12) {              # nested groups
      f = "(" part() "(" part() ")" int(2 + rand() * 3) ")" int(1 + rand() * 3)
    } else if (kind < 13) {              # a hydrate
      f = part() part() "." int(1 + rand() * 9) "H2O"
    } else if (kind < 15) {              # abbreviations, some with elements
      m = 1 + int(rand() * 4)
      for (j = 0; j < m; ++j) f = f ab[1 + int(rand() * na)] (rand() < 0.3 ? int(2 + rand() * 3) : "")
      if (rand() < 0.5) f = "H" f "OH"
    } else if (kind < 16) {              # invalid or odd
      f = bad[1 + int(rand() * nb)]
    } else if (kind < 17) {              # blanks and dropped symbols
      f = part() " " part() (rand() < 0.5 ? "M" : "") part()
    } else if (kind < 18) {              # a written zero, a leading zero
      f = part() el[1 + int(rand() * ne)] "0" part() "0" int(1 + rand() * 9)
    } else {                             # larger molecules
      f = "C" int(50 + rand() * 400) "H" int(80 + rand() * 600) "N" int(rand() * 80) "O" int(rand() * 120) "S" int(rand() * 6)
    }
    print f
  }
}
function part(   e, c) {
  e = el[1 + int(rand() * ne)]
  c = rand() < 0.35 ? "" : int(1 + rand() * (rand() < 0.2 ? 60 : 12))
  return e c
}' > random.txt
cat > hard.txt <<'HARD'
C6H6
CH3CH2OH
CuSO4.5H2O
(CH3)3COH
Ru(bpy)3Cl2
DMSO
C₆H₁₂O₆
CuSO₄·5H₂O
C 6 H 6

   
C1000001
C100000
Sn2000
C5000H8000
C257H383N65O77S6
HeLiBeNeNaMgAlSiClArCaScTiCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrZrNbMoTcRuRhPdAgCdInSnSbTeIXeCsBaLaCePrNdPmSm
HeLiBeNeNaMgAlSiClArCaScTiCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrZrNbMoTcRuRhPdAgCdInSnSbTeIXeCsBaLaCePrNdPmPb99999999999
HHeLiBeBCNOFNeNaMgAlSiPSClArKCaScTiVCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrYZrNbMoTcRuRhPdAgCdInSnSbTeIXeCsBa
C0
(C0)
H0
CH4C0
C012H2
[13C]6H6
[Fe(CN)6]
HProGlyGluLysOH
C8H10N4O2
HARD
cat hard.txt random.txt > formulas.txt
# The high-resolution modes work per formula far longer on large molecules: a smaller set.
grep -v -e 'C100000' -e 'C5000H8000' -e 'Sn2000' formulas.txt | head -n 120 > small.txt
# The fine structure lists every isotopologue (millions for a protein): the formulas of at most
# 16 characters without a count of 20 or more.
awk 'length($0) <= 16' small.txt | grep -v -E '[2-9][0-9]|[0-9]{3}' > fine.txt

# A measured spectrum for --compare: the centroids of C12H18Cl2N3O2 at R = 60,000 as m/z and
# intensity, the masses shifted by 1 ppm, with noise peaks between them.
"$old" --resolution 60000 --format csv C12H18Cl2N3O2 2>/dev/null |
  awk -F, 'NR > 1 { printf "%.6f,%.1f\n", $2 * 1.000001, $3 * 1000 }
           END { srand(7); for (i = 0; i < 40; ++i) printf "%.6f,%.1f\n", 300 + rand() * 15, 50 + rand() * 200 }' |
  { echo "m/z,intensity"; sort -t, -k1,1g; } > measured.csv

pass=0
fail=0
ions='[M+H]+,[M+Na]+,[M-H]-,[M+2H]2+,[2M+NH4]+,[M+H-H2O]+'
ranges='C0-12 H0-24 N0-6 O0-8'
# run NAME INPUT ARGS...: both binaries with the formulas of INPUT on standard input.
run() {
  local name=$1 input=$2
  shift 2
  case $input in /*) ;; *) input=../$input ;; esac
  for side in old new; do
    local bin=$old
    [ "$side" = new ] && bin=$new
    mkdir -p "$side"
    (cd "$side" && timeout 600 "$bin" "$@" < "$input" > "$name.out" 2> "$name.err"
     echo $? > "$name.rc")
  done
  if cmp -s "old/$name.out" "new/$name.out" && cmp -s "old/$name.err" "new/$name.err" &&
     cmp -s "old/$name.rc" "new/$name.rc"; then
    pass=$((pass + 1))
    printf 'same    %-28s %7d lines, exit %s\n' "$name" "$(wc -l < "new/$name.out")" "$(cat new/$name.rc)"
  else
    fail=$((fail + 1))
    keep=1
    printf 'DIFFERS %-28s see %s/{old,new}/%s.*\n' "$name" "$work" "$name"
  fi
}
# usage NAME ARGS...: a usage error on both sides: status 2 each and the same (empty) standard
# output; the message may be worded differently.
usage() {
  local name=$1
  shift
  for side in old new; do
    local bin=$old
    [ "$side" = new ] && bin=$new
    mkdir -p "$side"
    (cd "$side" && timeout 60 "$bin" "$@" < /dev/null > "$name.out" 2> "$name.err"
     echo $? > "$name.rc")
  done
  if cmp -s "old/$name.out" "new/$name.out" && [ "$(cat old/$name.rc)" = 2 ] &&
     [ "$(cat new/$name.rc)" = 2 ]; then
    pass=$((pass + 1))
    printf 'same    %-28s exit 2: %s\n' "$name" "$(head -n 1 "new/$name.err")"
  else
    fail=$((fail + 1))
    keep=1
    printf 'DIFFERS %-28s see %s/{old,new}/%s.*\n' "$name" "$work" "$name"
  fi
}
# written NAME INPUT OLD_ARGS... -- NEW_ARGS...: the old binary with OLD_ARGS and the new one
# with NEW_ARGS (the same options written another way) give the same outputs.
written() {
  local name=$1 input=$2
  shift 2
  local oldArgs=()
  while [ "$1" != -- ]; do oldArgs+=("$1"); shift; done
  shift
  case $input in /*) ;; *) input=../$input ;; esac
  mkdir -p old new
  (cd old && timeout 600 "$old" "${oldArgs[@]}" < "$input" > "$name.out" 2> "$name.err"
   echo $? > "$name.rc")
  (cd new && timeout 600 "$new" "$@" < "$input" > "$name.out" 2> "$name.err"
   echo $? > "$name.rc")
  if cmp -s "old/$name.out" "new/$name.out" && cmp -s "old/$name.err" "new/$name.err" &&
     cmp -s "old/$name.rc" "new/$name.rc"; then
    pass=$((pass + 1))
    printf 'same    %-28s %7d lines, exit %s\n' "$name" "$(wc -l < "new/$name.out")" "$(cat new/$name.rc)"
  else
    fail=$((fail + 1))
    keep=1
    printf 'DIFFERS %-28s see %s/{old,new}/%s.*\n' "$name" "$work" "$name"
  fi
}
# file NAME: compares a file that both runs wrote into their folders.
file() {
  if cmp -s "old/$1" "new/$1"; then
    pass=$((pass + 1))
    printf 'same    %-28s %7d bytes\n' "$1" "$(wc -c < "new/$1")"
  else
    fail=$((fail + 1))
    keep=1
    printf 'DIFFERS %-28s see %s/{old,new}/%s\n' "$1" "$work" "$1"
  fi
}

for format in report table csv json; do
  for charge in neutral positive negative; do
    run "$format-$charge" formulas.txt --format "$format" --charge "$charge" -
  done
  run "$format-ions" formulas.txt --format "$format" --ion "$ions" -
  run "$format-quiet" formulas.txt --format "$format" --quiet -
done
for limit in 0.001 0 -1 abc 1e-30; do
  run "csv-limit$limit" small.txt --format csv --limit "$limit" -
  run "json-limit$limit" small.txt --format json --limit "$limit" -
done
run table-limit0.01 small.txt --format table --limit 0.01 -
for format in report csv json; do
  run "fine-$format" fine.txt --fine --format "$format" -
  run "fine-ions-$format" fine.txt --fine --ion '[M+H]+,[M-H]-' --format "$format" -
done
run fine-threshold-csv fine.txt --fine --threshold 0.01 --format csv -
for format in table csv json; do
  run "resolution-$format" small.txt --resolution 60000 --format "$format" -
  run "resolution-ions-$format" small.txt --resolution 100000@200 --instrument orbitrap \
    --ion '[M+H]+,[M+2H]2+' --format "$format" -
done
run profile-csv small.txt --resolution 20000 --profile --format csv -
run profile-json small.txt --resolution 20000 --profile --charge positive --format json -
head -n 60 small.txt > compare.txt
for format in table csv json; do
  run "compare-$format" compare.txt --compare ../measured.csv --ion '[M+H]+' --format "$format" -
done
run compare-default compare.txt --compare ../measured.csv C12H17Cl2N3O2 C11H17N3O3ClP -
run find-table small.txt --find 195.0877 --ion '[M+H]+' --ranges "$ranges"
run find-csv small.txt --find 195.0877,217.0696 --ion '[M+H]+,[M+Na]+' --format csv \
  --ranges "$ranges"
run find-json small.txt --find 180.0634 --mda 1 --format json --ranges "$ranges"
run find-compare small.txt --find 306.0771 --ion '[M+H]+' --compare ../measured.csv \
  --ranges 'C10-13 H10-20 N0-4 O0-3 Cl0-2 P0-1'
i=0
while IFS= read -r formula && [ $i -lt 12 ]; do
  i=$((i + 1))
  run "plot-$i" /dev/null --plot "plot-$i.svg" "$formula"
  [ -f "old/plot-$i.svg" ] || [ -f "new/plot-$i.svg" ] && file "plot-$i.svg"
  run "plot-ion-$i" /dev/null --plot "plot-ion-$i.svg" --ion '[M+H]+' "$formula"
  [ -f "old/plot-ion-$i.svg" ] || [ -f "new/plot-ion-$i.svg" ] && file "plot-ion-$i.svg"
done < <(grep -v -e '^ *$' -e '^-' formulas.txt | head -n 40 | awk 'NR % 3 == 1')
run plot-resolution /dev/null --plot plot-resolution.svg --resolution 60000 C12H18Cl2N3O2
file plot-resolution.svg
run plot-compare /dev/null --plot plot-compare.svg --compare ../measured.csv --ion '[M+H]+' \
  C12H17Cl2N3O2 C11H17N3O3ClP
[ -f old/plot-compare.svg ] && file plot-compare.svg

# Outputs through -o (a temporary file put in place at the end) in the text modes and the
# comparison.
run out-csv small.txt --format csv -o out-csv.txt -
file out-csv.txt
run out-fine fine.txt --fine --format json -o out-fine.txt -
file out-fine.txt
run out-compare compare.txt --compare ../measured.csv --ion '[M+H]+' -o out-compare.txt -
file out-compare.txt
run listings /dev/null --abbreviations --elements --format csv C6H6
run listings-fine /dev/null --elements --fine

# The options each mode reads, with values at their edges.
run fine-coverage fine.txt --fine --coverage 0.99 --format csv -
run find-options small.txt --find 195.0877,180.0634 --ion '[M+H]+,[M-H]-' --ranges "$ranges" \
  --rules rdbe,senior --rdbe -0.5-10 --top 2 --format csv
run find-mda-stdin small.txt --find - --mda 2 --no-rules --ranges "$ranges" --format json
printf '195.0877\n\n abc \r\n180.0634\r\n' > find-lines.txt
run find-bad-line find-lines.txt --find - --ranges "$ranges"
run find-cut /dev/null --find 600 --ppm 1000 --format json
run find-compare-cut /dev/null --find 823.4124 --ion '[M+H]+' --ppm 20 --compare ../measured.csv \
  --format json
run find-compare-top small.txt --find 306.0771 --compare ../measured.csv --noise 1 --top 3 \
  --resolution 60000 --instrument orbitrap --ranges 'C10-13 H10-20 N0-4 O0-3 Cl0-2 P0-1' \
  --format csv
run compare-noise compare.txt --compare ../measured.csv --ion '[M+H]+' --noise 0.5 --ppm 3 \
  --resolution 100000@200 --instrument fticr --format json -
run plot-dpi /dev/null --plot plot-dpi.svg --dpi 150 --page-size 100x80 C6H6
file plot-dpi.svg

# The same values written another way: a '+' sign, blanks, an exponent, upper case.
written number-find small.txt --find 195.0877 --ion '[M+H]+' --ppm 5 --top 2 --ranges "$ranges" \
  -- --find ' +195.0877' --ion '[M+H]+' --ppm +5.0 --top ' 2' --ranges "$ranges"
written number-rdbe small.txt --find 180.0634 --rdbe 0-40 --ranges "$ranges" \
  -- --find 180.0634 --rdbe +0-4e1 --ranges "$ranges"
written number-fine fine.txt --fine --threshold 0.01 --format csv - \
  -- --fine --threshold +1e-2 --format csv -
written number-resolution small.txt --resolution 60000@200 --instrument orbitrap --format csv - \
  -- --resolution +6e4@+200 --instrument orbitrap --format csv -
written number-dpi /dev/null --plot number-dpi.svg --dpi 150 C6H6 \
  -- --plot number-dpi.svg --dpi +150 C6H6
file number-dpi.svg
written case-format formulas.txt --format csv --charge positive - \
  -- --format CSV --charge Positive -
written case-instrument small.txt --resolution 60000 --instrument fticr --format json - \
  -- --resolution 60000 --instrument FTICR --format Json -
written case-rules small.txt --find 195.0877 --rules rdbe,lewis --ranges "$ranges" \
  -- --find 195.0877 --rules RDBE,Lewis --ranges "$ranges"

# Usage errors: status 2 and nothing on standard output on both sides.
usage usage-unknown --bogus C6H6
usage usage-no-formula --format csv
usage usage-find-formula --find 195 C6H6
usage usage-find-charge --find 195 --charge positive
usage usage-find-resolution --find 195 --resolution 60000
usage usage-find-ppm-mda --find 195 --ppm 5 --mda 2
usage usage-find-top --find 195 --top 0
usage usage-find-mz --find abc
usage usage-ppm-alone --ppm 5 C6H6
usage usage-mda-alone --mda 5 C6H6
usage usage-coverage-alone --coverage 0.9 C6H6
usage usage-profile-alone --profile C6H6
usage usage-instrument-alone --instrument orbitrap C6H6
usage usage-fine-resolution --fine --resolution 60000 C6H6
usage usage-fine-limit --fine --limit 0.01 C6H6
usage usage-coverage-threshold --fine --coverage 0.9 --threshold 0.1 C6H6
usage usage-coverage-value --fine --coverage 1 C6H6
usage usage-resolution-value --resolution 0 C6H6
usage usage-plot-format --plot p.svg --format csv C6H6
usage usage-plot-fine --plot p.svg --fine C6H6
usage usage-plot-ext --plot p.txt C6H6
usage usage-plot-dpi --plot p.svg --dpi 49 C6H6
usage usage-dpi-alone --dpi 100 C6H6
usage usage-plot-all --plot p.svg --plot-all C6H6
usage usage-print-table-plot --print-table t.pdf --plot p.svg C6H6
usage usage-print-table-ext --print-table t.txt C6H6
usage usage-compare-report --compare ../measured.csv --format report C6H6
usage usage-compare-charge --compare ../measured.csv --charge positive C6H6
usage usage-compare-page --compare ../measured.csv --page-size A4 C6H6
usage usage-compare-ppm --compare ../measured.csv --ppm 0 C6H6
usage usage-compare-noise --compare ../measured.csv --noise 100 C6H6
usage usage-spectrum-rt --compare ../measured.csv --spectrum scan=1 --rt 1-2 C6H6
usage usage-ion-charge --ion '[M+H]+' --charge positive C6H6
usage usage-ion-bad --ion '[M+H]' C6H6
usage usage-limit-long --limit 12345678901234567890123456789 C6H6

echo "$(wc -l < formulas.txt) formulas ($(wc -l < small.txt) for the high-resolution modes," \
  "$(wc -l < fine.txt) for --fine)"
echo "$pass passed, $fail failed"
[ "$fail" = 0 ]

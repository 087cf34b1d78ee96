#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tests/packaging/packaging_checks.sh CHECK ARGS...: what the package installs besides the
# programs, checked against the programs themselves. Exits non-zero with the reason.
#   man_options QUARVEX_CLI QUARVEX_CLI_1 QUARVEX_1   the manual pages
#   completion QUARVEX_CLI COMPLETION                 the bash completion
#   desktop_data DESKTOP_FILE METAINFO_FILE           the menu entry and AppStream data
#   install_tree BUILD_DIR APP_ID                     cmake --install into a prefix
set -euo pipefail
check=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
  echo "$check: $*" >&2
  exit 1
}
need() {  # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 ||
    fail "needs $1 (Debian: apt-get install $2; tools/debian-packages.txt lists it)"
}

# The option names of quarvex-cli --help, one a line, sorted: the first column of each line
# of the option list ("  -o,--output FILE" gives -o and --output).
help_options() {
  "$1" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' | sort
}

case $check in
man_options)
  cli=$1 page=$2 window_page=$3
  need man man-db
  help_options "$cli" >"$dir/help"
  [ -s "$dir/help" ] || fail "no option found in --help"
  # Each option entry: ".TP", then "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR".
  awk 'tp { print } { tp = ($0 == ".TP") }' "$page" | grep -o '\\fB[^\\]*\(\\-[^\\]*\)*\\fR' |
    sed 's/\\fB//; s/\\fR//; s/\\-/-/g' | grep '^-' | sort >"$dir/man"
  diff -u "$dir/help" "$dir/man" >"$dir/diff" ||
    fail "the options of --help (-) and of $page (+) differ: $(cat "$dir/diff")"
  for file in "$page" "$window_page"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$dir/text") ||
      fail "man cannot show $file: $warnings"
    [ -z "$warnings" ] || fail "man warns on $file: $warnings"
  done
  LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null >"$dir/text"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES; do
    grep -q "^$section\$" "$dir/text" || fail "$page has no section $section"
  done
  # The exit statuses and the examples of --help, as the page shows them.
  grep -q '^ *2 *usage error' "$dir/text" || fail "$page lacks exit status 2"
  grep -q '^ *quarvex-cli --fine --mark-peaks SnCl4$' "$dir/text" || fail "$page lacks examples"
  ;;
completion)
  cli=$1 script=$2
  need bash bash
  help_options "$cli" >"$dir/help"
  mkdir "$dir/files"
  touch "$dir/files/caffeine.csv" "$dir/files/cluster.mzML" "$dir/files/other.txt"
  # COMPREPLY of the completion for the words of a command line, the last the one completed;
  # one a line, sorted.
  cat >"$dir/complete" <<'EOF'
set -euo pipefail
source "$1"
shift
COMP_WORDS=(quarvex-cli "$@")
COMP_CWORD=$#
COMPREPLY=()
_quarvex_cli
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
EOF
  offered() { (cd "$dir/files" && bash "$dir/complete" "$script" "$@"); }
  # Every option of --help completes from its first two characters.
  while read -r option; do
    offered "${option:0:2}" | grep -x -- "$option" >/dev/null || fail "$option does not complete"
  done <"$dir/help"
  [ "$(offered --lim)" = --limit ] || fail "--lim completes to '$(offered --lim)'"
  # The values of each option whose --help value is a choice (report|table|...): every one
  # after the option, and only those.
  choice='[a-z,]*|[a-z|,]*'
  "$cli" --help | sed -n "s/^  \(-[^ ]*\) \($choice\)\$/\1 \2/p; s/^  \(-[^ ]*\) \($choice\)  .*/\1 \2/p" |
    while read -r names values; do
      option=${names##*,}
      expected=$(tr '|,' '\n\n' <<<"$values" | sort)
      [ "$(offered "$option" '')" = "$expected" ] ||
        fail "after $option: '$(offered "$option" '')', expected '$expected'"
    done
  # Files after each option whose --help value is FILE.
  "$cli" --help | sed -n 's/^  \(-[^ ]*\) FILE .*/\1/p' | tr ',' '\n' | while read -r option; do
    [ "$(offered "$option" ca)" = caffeine.csv ] || fail "no file name after $option"
  done
  # Table of cases: the words typed (the last completed) and what is offered.
  while IFS='|' read -r words expected; do
    read -ra args <<<"$words"
    [ "${words: -1}" = ' ' ] && args+=('')
    got=$(offered "${args[@]}" | paste -sd' ')
    [ "$got" = "$expected" ] || fail "'$words': '$got', expected '$expected'"
  done <<'EOF'
--format cs|csv
--format = |csv json mgf msp report summary table
--format = j|json
--charge pos|positive
--instrument o|orbitrap
--rules rdbe,le|rdbe,lewis
--rules rdbe,lewis,|rdbe,lewis,all rdbe,lewis,lewis rdbe,lewis,none rdbe,lewis,ratios rdbe,lewis,rdbe rdbe,lewis,senior
--five-prime p|phosphate
--compare cl|cluster.mzML
-o |caffeine.csv cluster.mzML other.txt
--plot-all --compare c|caffeine.csv cluster.mzML
--dpi 3|
--ion [M|
C6H6 C|
--format csv --plot-|--plot-all
EOF
  ;;
desktop_data)
  desktop=$1 metainfo=$2
  need desktop-file-validate desktop-file-utils
  need appstreamcli appstream
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "$desktop: $out"
  [ -z "$out" ] || fail "$desktop: $out"
  # Errors and warnings fail; the pedantic notes are not asked for.
  out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "$metainfo: $out"
  ! grep -qE '^(E|W):' <<<"$out" || fail "$metainfo: $out"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  [ "$(basename "$desktop")" = "$id.desktop" ] || fail "$desktop is not named after the id $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo launches no $id.desktop"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" ||
    fail "$metainfo's icon is not the menu entry's, $icon"
  ;;
install_tree)
  build=$1 id=$2
  cmake --install "$build" --prefix "$dir/prefix" >/dev/null
  cd "$dir/prefix"
  for file in bin/quarvex bin/quarvex-cli; do
    [ -x "$file" ] || fail "no $file"
  done
  for file in lib/quarvex/libquarvex_render.so share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
      share/icons/hicolor/{16x16,24x24,32x32,48x48}/apps/quarvex.png \
      share/icons/hicolor/scalable/apps/quarvex.svg \
      share/man/man1/quarvex-cli.1.gz share/man/man1/quarvex.1.gz \
      share/bash-completion/completions/quarvex-cli \
      share/doc/quarvex/copyright share/doc/quarvex/changelog.gz; do
    [ -f "$file" ] || fail "no $file"
  done
  # Nothing of the tests, benchmarks or the Python module comes along.
  find . -type f | sort >"$dir/files"
  if grep -Ev '^\./(bin/quarvex(-cli)?|lib/quarvex/libquarvex_render\.so|share/(applications|metainfo|icons|man|bash-completion|doc/quarvex)/.*)$' \
      "$dir/files" >"$dir/stray"; then
    fail "installed beyond the programs and their data: $(cat "$dir/stray")"
  fi
  # The tree moved elsewhere still finds its rendering module, without the build tree's.
  mv "$dir/prefix" "$dir/moved"
  cd "$dir/moved"
  env -u QUARVEX_RENDER_MODULE XDG_CONFIG_HOME="$dir/config" bin/quarvex-cli --plot "$dir/c.svg" C6H6 \
    >"$dir/out" 2>&1 || fail "--plot from the moved tree: $(cat "$dir/out")"
  grep -q '<svg' "$dir/c.svg" || fail "--plot from the moved tree wrote no SVG"
  ;;
*)
  fail "unknown check"
  ;;
esac

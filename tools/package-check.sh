#!/usr/bin/env bash
# tools/package-check.sh [BUILD_DIR]: makes the .deb from a built Release tree (build by
# default, as ./test leaves it) with cpack and checks it as a user's machine would see it:
# lintian reports no error, no binary holds the build tree's path, the menu entry and the
# AppStream data validate, the manual pages render without warnings, and the programs
# unpacked into a temporary root run there -- quarvex-cli C6H6, and a --plot that loads the
# rendering module from where the package put it, with the build tree renamed away.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
build=$(cd "$build" && pwd)
source_dir=$PWD
work=$(mktemp -d)
hidden=
restore() {
  if [ -n "$hidden" ] && [ -d "$hidden" ]; then mv "$hidden" "$build"; fi
  rm -rf "$work"
}
trap restore EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

start=$(date +%s)
echo "== package (cpack -G DEB in $build)"
rm -f "$build"/quarvex_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
debs=("$build"/quarvex_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no quarvex_*.deb"
deb=${debs[0]}
echo "-- $(basename "$deb"): $(du -k "$deb" | cut -f1) kB, made in $(($(date +%s) - start)) s"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Recommends

echo "-- lintian"
# Errors fail the check; warnings and notes are shown. What lintian 2.116 (Debian 12) still
# says, and why it stays:
#   W maintscript-calls-ldconfig: CPack writes postinst/postrm calling ldconfig for any shared
#     object under /usr/lib/*, here the private module in /usr/lib/quarvex, which ld.so never
#     searches; the call is harmless and CPack has no switch for it.
#   I hardening-no-bindnow, hardening-no-fortify-functions: the project's Release flags are
#     its own (no -D_FORTIFY_SOURCE, no -z now), as in every build and benchmark.
#   I binary-has-unneeded-section .comment: the compiler's version note; CPack strips symbols
#     only.
#   I spelling-error-in-binary characte: a fragment of a longer string the compiler split.
status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root' "$work/lintian" || true
[ "$status" = 0 ] || fail "lintian reports errors (status $status)"

root=$work/root
dpkg-deb -x "$deb" "$root"
echo "-- no build path in the binaries"
while read -r file; do
  if cmp -s -n 4 "$file" <(printf '\177ELF'); then
    if strings -a "$file" | grep -F -e "$build" -e "$source_dir" >"$work/paths"; then
      fail "$file holds a path of the build: $(head -n 3 "$work/paths")"
    fi
  fi
done < <(find "$root" -type f)

echo "-- menu entry, AppStream data, manual pages"
desktop=("$root"/usr/share/applications/*.desktop)
desktop-file-validate "${desktop[@]}" || fail "desktop-file-validate"
appstreamcli validate --no-net --no-color "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns on $(basename "$page"): $warnings"
done

echo "-- the unpacked programs, the build tree out of reach"
hidden=$build.package-check
mv "$build" "$hidden"
cd "$work"
unset QUARVEX_RENDER_MODULE
"$root"/usr/bin/quarvex-cli C6H6 >report.txt || fail "quarvex-cli C6H6 failed"
grep -q '^Monoisotopic Mwt' report.txt || fail "quarvex-cli C6H6 wrote no report"
LD_DEBUG=files XDG_CONFIG_HOME="$work/config" "$root"/usr/bin/quarvex-cli --plot x.png C6H6 \
  2>loader.log || fail "--plot failed: $(grep -v '^ *[0-9]*:' loader.log)"
[ -s x.png ] || fail "--plot wrote no x.png"
grep -q "file=$root/usr/bin/../lib/quarvex/libquarvex_render.so" loader.log ||
  fail "the rendering module was not loaded from $root/usr/lib/quarvex"
cd "$source_dir"
mv "$hidden" "$build"
hidden=
echo "== package checked in $(($(date +%s) - start)) s: $deb"

#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt that are missing.
# Quiet when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Debian's nodejs comes without npm, which is a package of its own there; a nodejs from
# elsewhere (NodeSource) brings npm and conflicts with Debian's, so npm is asked for only when
# no npm command is found.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
here_root=$(cd "$here/.." && pwd)
tty=0
[ -t 2 ] && tty=1
echo "== first run: installing ${#missing[@]} Debian packages and what they need; this takes a few minutes" >&2
echo "   ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
echo "== apt-get update" >&2
"${sudo[@]}" apt-get update -qq
echo "== apt-get install" >&2
# dpkg's "Setting up" lines, counted, and apt's errors and warnings.
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 |
  awk -v tty="$tty" -v width=100 -v installer=1 -f "$here_root/tools/progress.awk" >&2
echo "== packages installed" >&2

#!/bin/sh
# SPDX-License-Identifier: MIT
# tests/npm/install.sh NPM SOURCE TARGET: installs the packages locked in SOURCE/package-lock.json
# into TARGET/node_modules with `npm ci`, unless that same lock was installed there before.
set -eu
npm=$1
source=$2
target=$3
mkdir -p "$target"
if [ -f "$target/node_modules/.installed-lock" ] &&
  cmp -s "$source/package-lock.json" "$target/node_modules/.installed-lock"; then
  echo "npm packages of $source already installed in $target"
  exit 0
fi
cp "$source/package.json" "$source/package-lock.json" "$target/"
cd "$target"
if ! "$npm" ci --no-audit --no-fund --loglevel=error; then
  echo "npm ci failed in $target: the sequence peer test needs the npm registry" >&2
  exit 1
fi
cp package-lock.json node_modules/.installed-lock
echo "npm packages of $source installed in $target"

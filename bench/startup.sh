#!/bin/sh
# Start-up of the release programs side by side (hyperfine, Debian package
# "hyperfine"): the static x64 program, the Debian package's dynamically
# linked one, the npm launcher in front of the static program, and Node.js
# starting an empty script (what the launcher cannot go below).
#
#   bench/startup.sh RELEASE_DIR [NODE_BIN_DIR] [-- HYPERFINE_ARGS...]
#
# RELEASE_DIR holds the files of scripts/release; NODE_BIN_DIR the node and
# npm to install the npm packages with (default: those on PATH). Each command
# is `--version`, so nothing but starting and ending is timed. Pin the CPUs
# for figures that compare across machines, e.g. `taskset -c 0,1 bench/startup.sh ...`.
set -eu
release=$(cd "$1" && pwd)
shift
if [ $# -gt 0 ] && [ "$1" != -- ]; then
  PATH=$(cd "$1" && pwd):$PATH
  shift
fi
[ "${1:-}" != -- ] || shift
command -v hyperfine > /dev/null || { echo "hyperfine is missing; install the Debian package 'hyperfine'" >&2; exit 1; }

version=$(sed -n 's/.*  projektstart-\(.*\)-linux-x64\.tar\.gz$/\1/p' "$release/SHA256SUMS")
work=$(mktemp -d "${TMPDIR:-/tmp}/projektstart-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -xzf "$release/projektstart-$version-linux-x64.tar.gz" -C "$work"
dpkg-deb -x "$release/projektstart_${version}_amd64.deb" "$work/deb"
HOME=$work/home npm install --global --prefix "$work/prefix" --cache "$work/cache" --no-audit --no-fund \
  "$release/projektstart-$version.tgz" "$release/projektstart-linux-x64-$version.tgz" > "$work/npm.log" 2>&1 ||
  { cat "$work/npm.log" >&2; exit 1; }

hyperfine -N --warmup 20 --runs 300 "$@" \
  -n static "$work/projektstart-$version-linux-x64/projektstart --version" \
  -n dynamic "$work/deb/usr/bin/projektstart --version"
hyperfine -N --warmup 10 --runs 100 "$@" \
  -n "launcher (npm)" "$work/prefix/bin/projektstart --version" \
  -n "node -e 0" "$(command -v node) -e 0" \
  -n static "$work/projektstart-$version-linux-x64/projektstart --version"

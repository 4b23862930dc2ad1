#!/usr/bin/env bash
# The small Express project made, type-checked and started on one Node.js
# line, with that line's npm (realsuite/node_lines.py does the checks).
#
#   tests/real/run-node-line.sh LINE PROGRAM NPM_CACHE LOG_ROOT
#
# LINE: machine (the node and npm first on this machine's PATH, Debian's or
# NodeSource's /usr/bin/node), host (the build the host-side checks run on,
# PROJEKTSTART_REAL_NODE_HOST) or image (the build of the node:latest
# stand-in, PROJEKTSTART_REAL_NODE_IMAGE); the last two come from the suite's
# store, fetched when missing. Logs go to LOG_ROOT/node-LINE; the project is
# made below ${TMPDIR:-/tmp} and removed unless PROJEKTSTART_REAL_KEEP=1.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/preflight.sh
source "$here/lib/preflight.sh"
real_take_arguments 12 "$@"
line=$subject label="node-$line"
case "$line" in
  machine|host|image) ;;
  *) fail "unknown line '$line' (machine, host or image)" ;;
esac
real_resolve_arguments

[ "$(id -u)" -eq 0 ] || fail "run the real-project tests as root: the server runs in a network namespace of its own"
real_need_common
real_need ip iproute2
real_find_python
real_registry_reachable "the project's packages come from it"

real_make_work

# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
case "$line" in
  machine)
    # The machine's own tools, each by the name it is found under on PATH.
    bin="$work/machine-node/bin"
    mkdir -p "$bin"
    for tool in node npm npx; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    ;;
  host|image)
    version=$(real_node_version "$line") || fail "no Node.js build chosen for '$line'"
    build=$(real_node_ensure "$version") || fail "Node.js $version could not be fetched into $REAL_STATE/node ($setup_hint)"
    bin="$build/bin"
    ;;
esac
echo "[$label] Node.js $("$bin/node" --version) from $(realpath "$bin/node")"

logs="$log_root/$label"
rm -rf "$logs"
mkdir -p "$logs"
cd "$work"
real_run_driver env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" \
  "$python" -m realsuite.node_lines "$label" "$bin" "$program" "$cache" "$logs" "$work/run"

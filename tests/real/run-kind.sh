#!/usr/bin/env bash
# One real-project test: generates one kind of project with the built
# projektstart, the real npm/npx and the npm registry, and proves it with the
# real tools (tsc, ts-node, react-scripts, nginx, docker-compose, podman).
#
#   tests/real/run-kind.sh KIND PROGRAM NPM_CACHE LOG_ROOT
#
# KIND: one of tests/real/kinds.txt. NPM_CACHE is shared
# by all kinds; the logs of every command go to LOG_ROOT/KIND. The project is
# made in a fresh folder below ${TMPDIR:-/tmp}, removed at the end unless
# PROJEKTSTART_REAL_KEEP=1. A missing tool fails the test and names what to
# install; scripts/test-setup.d/real-tools.sh installs all of it.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/preflight.sh
source "$here/lib/preflight.sh"
real_start_kind 12 project "" "$@"

# --- what the test needs -----------------------------------------------------

[ "$(id -u)" -eq 0 ] || fail "run the real-project tests as root: they use network namespaces and the podman store that $setup_hint"

real_need_common
real_need python3 python3
if [ "$kind" != c ]; then
  real_need ip iproute2
  real_need nginx nginx-light
  real_need docker-compose docker-compose
  real_need podman podman
  real_need runc runc
  real_need git git
fi
real_find_python

# The program and every check run on the suite's own Node.js build, first on
# PATH (fetched with the machine's npm when missing).
# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
real_use_host_node
echo "[$kind] host-side checks on Node.js $(node --version) with npm $(npm --version) ($node_build/bin)"

node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 20 ] || fail "Node.js $(node -v) is too old: the generated backends need Node.js 20 or later"

real_registry_reachable "the real-project tests install every package from it"

if [ "$kind" != c ]; then
  # shellcheck source=lib/podman.sh
  source "$here/lib/podman.sh"
fi

# --- a fresh folder, removed on every way out ----------------------------------

real_make_work
logs="$log_root/$kind"
rm -rf "$logs"
mkdir -p "$logs" "$cache"

if [ "$kind" != c ]; then
  real_podman_ready "$work/podman"
  echo "[$kind] image builds on the node:latest stand-in with $(real_standin_node)"
fi

cd "$work"
# A stop reaches the driver at once: it then ends its servers, build and
# container and removes its images.
real_run_driver env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" \
  "$python" -m realsuite.prove "$kind" "$program" "$cache" "$logs" "$work"

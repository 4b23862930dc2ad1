#!/usr/bin/env bash
# The first minutes after a run with the real tools: a project made with
# answer options, --yes and --git by the built projektstart (real npm/npx and
# the npm registry, real git) is one repository with one commit and nothing
# left over, and every command of the block of next steps that the run
# printed works when run exactly as printed (realsuite/next_steps.py says
# how docker and code are mapped onto podman and code-server).
#
#   tests/real/next-steps.sh KIND PROGRAM NPM_CACHE LOG_ROOT
#
# KIND: one of tests/real/kinds.txt with a steps time. The logs go to
# LOG_ROOT/next-steps-KIND; the project is made below ${TMPDIR:-/tmp} and
# removed unless PROJEKTSTART_REAL_KEEP=1.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/preflight.sh
source "$here/lib/preflight.sh"
real_start_kind 13 steps next-steps- "$@"

[ "$(id -u)" -eq 0 ] || fail "run the real-project tests as root: they use network namespaces and the podman store that $setup_hint"
real_need_common
real_need python3 python3
real_need ip iproute2
real_need git git
if [ "$kind" != c ]; then
  real_need nsenter util-linux
  real_need podman podman
  real_need podman-compose podman-compose
  real_need runc runc
fi
real_find_python

# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
# shellcheck source=lib/code_server.sh
source "$here/lib/code_server.sh"
real_use_host_node
real_registry_reachable "the real-project tests install every package from it"
editor=$(real_code_server_ensure) || fail "code-server $REAL_CODE_SERVER_VERSION could not be installed into $REAL_STATE/code-server ($setup_hint)"
echo "[$label] on Node.js $(node --version) with npm $(npm --version), $(git --version), $(real_code_server_describe "$editor")"

if [ "$kind" != c ]; then
  # shellcheck source=lib/podman.sh
  source "$here/lib/podman.sh"
fi

real_make_work
logs="$log_root/$label"
rm -rf "$logs"
mkdir -p "$logs"
if [ "$kind" != c ]; then
  real_podman_ready "$work/podman"
fi
cd "$work"
real_run_driver env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" \
  "$python" -m realsuite.next_steps "$kind" "$program" "$cache" "$logs" "$work/run" "$editor"

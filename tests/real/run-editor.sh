#!/usr/bin/env bash
# One kind of web project opened in a real Visual Studio Code: generated with
# the built projektstart and the real npm/npx, then opened in code-server
# (from the suite's store, installed when missing) in headless chromium, where
# a probe extension runs every task and launch configuration through the
# editor's API (realsuite/editor.py does the checks).
#
#   tests/real/run-editor.sh KIND PROGRAM NPM_CACHE LOG_ROOT
#
# KIND: one of tests/real/kinds.txt with an editor time. The logs go to
# LOG_ROOT/editor-KIND; the project is made below ${TMPDIR:-/tmp} and removed
# unless PROJEKTSTART_REAL_KEEP=1.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/preflight.sh
source "$here/lib/preflight.sh"
real_start_kind 12 editor editor- "$@"

[ "$(id -u)" -eq 0 ] || fail "run the real-project tests as root: the editor runs in network namespaces of its own"
real_need_common
real_need python3 python3
real_need ip iproute2
real_need nsenter util-linux
real_need fuser psmisc
real_need Xvfb xvfb
real_need chromium chromium
real_find_python

# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
# shellcheck source=lib/code_server.sh
source "$here/lib/code_server.sh"
real_use_host_node
real_registry_reachable "the real-project tests install every package from it"
editor=$(real_code_server_ensure) || fail "code-server $REAL_CODE_SERVER_VERSION could not be installed into $REAL_STATE/code-server ($setup_hint)"
echo "[$label] project tools on Node.js $(node --version); $(real_code_server_describe "$editor") on Node.js $("$editor/node/bin/node" --version) ($editor)"

real_make_work

logs="$log_root/$label"
rm -rf "$logs"
mkdir -p "$logs"
cd "$work"
real_run_driver env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" \
  "$python" -m realsuite.editor "$kind" "$program" "$cache" "$logs" "$work/run" "$editor"

#!/usr/bin/env bash
# The one driver of the real-project tests: checks what CHECK needs, then runs
# its Python (realsuite) in a scratch folder of its own.
#
#   tests/real/run.sh CHECK SUBJECT PROGRAM FOLDER
#
# CHECK SUBJECT: make, project, editor, options, update, steps or clean and a
# kind of tests/real/kinds.txt that has that check (make and clean: every
# kind), pm-pnpm, pm-yarn or pm-bun and a kind with a managers time there
# (the manager installed into the suite's store when missing), or node-line
# and machine, host or image. PROGRAM is the built
# projektstart. FOLDER (the build folder) holds what the checks share: npm's
# cache (real-npm-cache) and the logs (real-logs/LABEL). make makes every
# project that a kind's checks use (below ${TMPDIR:-/tmp}, in a folder named
# by FOLDER), the other checks of the kind copy or read them, clean removes
# them.
# update takes the update's test program from PROJEKTSTART_REAL_UPDATE. The
# scratch folder lies below ${TMPDIR:-/tmp} and is removed at the end, as
# the made projects are by clean, unless PROJEKTSTART_REAL_KEEP=1. A missing
# tool fails the check and names what to install;
# scripts/test-setup.d/real-tools.sh installs and prepares all of it.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup_hint="scripts/test-setup.d/real-tools.sh installs and prepares all of it"
label=real

# fail TEXT...: ends the check with TEXT, under its label.
fail() {
  echo "[$label] FAIL: $*" >&2
  exit 1
}

# need COMMAND PACKAGE: fails naming the package when COMMAND is missing.
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing: install $2 ($setup_hint)"
}

if [ $# -ne 4 ]; then
  # The comment at the top of this file.
  awk 'NR > 1 && /^# shellcheck/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
  exit 2
fi
check=$1 subject=$2 program=$3 folder=$4
case $check in
  project) label=$subject ;;
  node-line) label=node-$subject ;;
  steps) label=next-steps-$subject ;;
  *) label=$check-$subject ;;
esac

[ -x "$program" ] || fail "the program $program has not been built"
program=$(realpath "$program")
mkdir -p "$folder"
folder=$(realpath "$folder")

if [ "$check" = clean ]; then
  # realsuite/common.py's made_folder
  made="${TMPDIR:-/tmp}/projektstart-real-made-$(printf %s "$folder" | sha1sum | cut -c1-12)/$subject"
  if [ "${PROJEKTSTART_REAL_KEEP:-0}" = 1 ]; then
    echo "[$label] kept $made"
  else
    rm -rf "$made"
    rmdir --ignore-fail-on-non-empty "$(dirname "$made")" 2>/dev/null || true
  fi
  exit 0
fi

# --- what the check needs ----------------------------------------------------

web=1
[ "$subject" = c ] && web=0
case $check in
  project | update | editor | steps | node-line | pm-*)
    [ "$(id -u)" -eq 0 ] || fail "run the real-project tests as root: they use network namespaces and the podman store that $setup_hint" ;;
esac
need node "nodejs (Node.js 20 or later)"
need npm npm
need npx npm
need curl curl
need unshare util-linux
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import yaml' >/dev/null 2>&1; then python=$(command -v "$candidate"); break; fi
done
[ -n "$python" ] || fail "python3 cannot import yaml: install python3-yaml ($setup_hint)"
case $check in
  project | update)
    if [ $web -eq 1 ]; then
      need ip iproute2
      need nginx nginx-light
      need docker-compose docker-compose
      need podman podman
      need runc runc
      need git git
      need chromium chromium
    fi ;;
  editor)
    need ip iproute2
    need nsenter util-linux
    need fuser psmisc
    need Xvfb xvfb
    need chromium chromium ;;
  steps)
    need ip iproute2
    need git git
    if [ $web -eq 1 ]; then
      need nsenter util-linux
      need podman podman
      need podman-compose podman-compose
      need runc runc
    fi ;;
  node-line) need ip iproute2 ;;
  pm-*)
    need ip iproute2
    need git git
    need podman podman
    need runc runc
    need chromium chromium ;;
  options)
    # A small kind's options check builds and runs the option run's image.
    if [ "${subject%%-*}" = a ]; then
      need podman podman
      need runc runc
    fi ;;
esac
if [ "$check" = update ]; then
  [ -x "${PROJEKTSTART_REAL_UPDATE:-}" ] || fail "PROJEKTSTART_REAL_UPDATE names no update test program (projektstart_altered)"
fi
if [ "$check" != options ] || [ "${subject%%-*}" = a ]; then
  registry=$(npm config get registry)
  timeout 90 npm ping --registry "$registry" >/dev/null 2>&1 \
    || fail "the npm registry $registry cannot be reached: the checks install their packages from it"
fi

# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
if [ "$check" = node-line ]; then
  case $subject in
    machine) ;;
    host | image)
      version=$(real_node_version "$subject") || fail "no Node.js build chosen for '$subject'"
      build=$(real_node_ensure "$version") || fail "Node.js $version could not be fetched into $REAL_STATE/node ($setup_hint)"
      export REALSUITE_LINE_BIN="$build/bin" ;;
    *) fail "unknown line '$subject' (machine, host or image)" ;;
  esac
else
  # The program and every check run on the suite's own Node.js build, first
  # on PATH (fetched with the machine's npm when missing).
  real_use_host_node
  node_major=$(node -p 'process.versions.node.split(".")[0]')
  [ "$node_major" -ge 20 ] || fail "Node.js $(node -v) is too old: the generated backends need Node.js 20 or later"
  echo "[$label] host-side checks on Node.js $(node --version) with npm $(npm --version) ($node_build/bin)"
fi

case $check in
  pm-*)
    # shellcheck source=lib/managers.sh
    source "$here/lib/managers.sh"
    manager_store=$(real_manager_ensure "${check#pm-}") || fail "${check#pm-} could not be installed into $REAL_STATE/managers ($setup_hint)"
    export REALSUITE_MANAGER_BIN=$manager_store/bin
    echo "[$label] ${check#pm-} $("$REALSUITE_MANAGER_BIN/${check#pm-}" --version) ($(cat "$manager_store/.complete"), $manager_store)" ;;
  editor | steps)
    # shellcheck source=lib/code_server.sh
    source "$here/lib/code_server.sh"
    editor=$(real_code_server_ensure) || fail "code-server $REAL_CODE_SERVER_VERSION could not be installed into $REAL_STATE/code-server ($setup_hint)"
    export REALSUITE_CODE_SERVER=$editor
    echo "[$label] $(real_code_server_describe "$editor") on Node.js $("$editor/node/bin/node" --version) ($editor)" ;;
esac

# --- a fresh folder, removed on every way out ----------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/projektstart-real-$label.XXXXXX")
chmod 755 "$work"
# shellcheck disable=SC2317  # run by the trap below
remove_work() {
  if [ "${PROJEKTSTART_REAL_KEEP:-0}" = 1 ]; then echo "[$label] kept $work"; else rm -rf "$work"; fi
}
trap remove_work EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ $web -eq 1 ]; then
  case $check in
    project | update | steps | options | pm-*)
      # shellcheck source=lib/podman.sh
      source "$here/lib/podman.sh"
      real_podman_ready "$work/podman"
      echo "[$label] image builds on the node:latest stand-in with $(real_standin_node)" ;;
  esac
fi
if [ "$check" = node-line ] && [ "$subject" = machine ]; then
  # The machine's own tools, each by the name it is found under on PATH.
  export REALSUITE_LINE_BIN="$work/machine-node/bin"
  mkdir -p "$REALSUITE_LINE_BIN"
  for tool in node npm npx; do ln -s "$(command -v "$tool")" "$REALSUITE_LINE_BIN/$tool"; done
fi
if [ "$check" = node-line ]; then
  echo "[$label] Node.js $("$REALSUITE_LINE_BIN/node" --version) from $(realpath "$REALSUITE_LINE_BIN/node")"
fi

# The driver runs in the background, so that a stop reaches it at once (it
# then ends its servers, builds and containers and removes what it made),
# and this script exits with its status.
cd "$work"
env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$python" -m realsuite "$check" "$subject" "$program" "$folder" \
  "$work/run" &
driver=$!
trap 'kill -TERM "$driver" 2>/dev/null' INT TERM
status=0
wait "$driver" || status=$?
while kill -0 "$driver" 2>/dev/null; do
  status=0
  wait "$driver" || status=$?
done
exit "$status"

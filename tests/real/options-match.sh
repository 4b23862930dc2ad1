#!/usr/bin/env bash
# One web project made twice with the real npm/npx and the npm registry: once
# with its answers piped in, once with the same answers as options and --yes.
# Both runs must end with status 0 and leave the same files with the same
# contents (installed packages and npm's lock files aside, which depend on
# the moment of the install), but for the state file that only the run with
# options leaves, for projektstart update.
#
#   tests/real/options-match.sh KIND PROGRAM NPM_CACHE LOG_ROOT
#
# KIND: a web kind of tests/real/kinds.txt (one with an editor time). NPM_CACHE
# is shared with the other real tests; both transcripts go to LOG_ROOT/options-KIND.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/preflight.sh
source "$here/lib/preflight.sh"
real_start_kind 11 editor options- "$@"
option=${kind%-*} server=${kind#*-}
real_need_common
# shellcheck source=lib/node.sh
source "$here/lib/node.sh"
real_use_host_node
real_registry_reachable "both runs install their packages from it"

real_make_work
logs="$log_root/$label"
rm -rf "$logs"
mkdir -p "$logs" "$work/piped/shop" "$work/options/shop"

ports='\n'
[ "$option" = b ] && ports='\n\n\n'
run() {
  local where=$1
  shift
  (cd "$work/$where/shop" &&
    env npm_config_yes=true npm_config_cache="$cache" npm_config_update_notifier=false "$@" \
      >"$logs/$where.log" 2>&1) || fail "the $where run ended with status $? (transcript: $logs/$where.log)"
}
echo "[$label] answers piped in"
printf "%s\nshop\n%s\n%b" "$option" "$server" "$ports" | run piped "$program"
echo "[$label] the same answers as options"
run options "$program" --kind "$option" --name shop --server "$server" --yes </dev/null

[ -f "$work/options/shop/.projektstart.json" ] || fail "the run with options left no .projektstart.json"
[ ! -e "$work/piped/shop/.projektstart.json" ] || fail "the run with piped answers left a .projektstart.json"
# The backend's source and the medium image are the option run's own texts
# (their bytes are pinned by the golden files): the backend ends on the stop
# signal, the medium image's shell gives way to it.
if ! diff -r --exclude=node_modules --exclude=package-lock.json --exclude=.git --exclude=.projektstart.json \
  --exclude=index.ts --exclude=Dockerfile "$work/piped" "$work/options" >"$logs/files.diff"; then
  head -n 40 "$logs/files.diff" >&2
  fail "the files differ (whole diff: $logs/files.diff)"
fi
grep -q "process.on('SIGTERM'" "$work/options/shop/backend/src/index.ts" ||
  fail "the option run's backend does not end on SIGTERM"
! grep -q "process.on(" "$work/piped/shop/backend/src/index.ts" || fail "the piped run's backend handles a signal"
if [ "$option" = b ]; then
  grep -q 'exec node backend/dist/index.js' "$work/options/shop/Dockerfile" ||
    fail "the option run's image does not start the backend in place of its shell"
  grep -q '^	CMD sh -c "nginx' "$work/piped/shop/Dockerfile" || fail "the piped run's image is not started in shell form"
else
  cmp -s "$work/piped/shop/Dockerfile" "$work/options/shop/Dockerfile" || fail "the small images differ"
fi
locks=backend/package-lock.json
[ "$option" = b ] && locks="$locks frontend/package-lock.json"
for lock in $locks; do
  if [ ! -f "$work/piped/shop/$lock" ] || [ ! -f "$work/options/shop/$lock" ]; then
    fail "$lock is missing from a project"
  fi
done
echo "[$label] same files: $(cd "$work/options/shop" && find . -path ./backend/node_modules -prune -o \
  -path ./frontend/node_modules -prune -o -type f -print | wc -l) outside node_modules"

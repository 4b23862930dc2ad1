#!/bin/sh
# The stand-in for npm, npx and rm that every harness puts on PATH under
# those names (tests/e2e, tests/install, tests/cmake/valgrind.cmake,
# bench/run): it appends one line to the file $STANDIN_LOG, its name and its
# arguments separated by tabs. npx, asked for create-react-app, lays down what
# the tool would: frontend/package.json with a "scripts" object, frontend/.git
# and frontend/src, unless STANDIN_NO_APP is set. Then it runs the shell text
# in STANDIN_SCRIPT_<name>, if set, and exits with the status in
# STANDIN_EXIT_<name> (0 when unset).
#
# It calls no other program by name, so that PATH may hold the stand-ins alone.
name=${0##*/}
script=
status=0
{
  printf '%s' "$name"
  for word in "$@"; do printf '\t%s' "$word"; done
  printf '\n'
} >>"$STANDIN_LOG"
if [ "$name" = npx ] && [ "${1:-}" = create-react-app ] && [ -z "${STANDIN_NO_APP:-}" ]; then
  /bin/mkdir -p frontend/.git frontend/src
  printf '{"name":"frontend","version":"0.1.0","private":true,"scripts":{"start":"react-scripts start","build":"react-scripts build"}}\n' >frontend/package.json
fi
eval "script=\${STANDIN_SCRIPT_$name:-}"
if [ -n "$script" ]; then eval "$script"; fi
eval "status=\${STANDIN_EXIT_$name:-0}"
exit "$status"

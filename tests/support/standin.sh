#!/bin/sh
# The stand-in for npm, npx and rm that every harness puts on PATH under
# those names (tests/e2e, tests/install, tests/cmake/valgrind.cmake,
# bench/run): it appends one line to the file $STANDIN_LOG, its name and its
# arguments separated by tabs. npx, asked for create-react-app, lays down what
# the tool would: frontend/package.json with a "scripts" object, frontend/.git
# and frontend/src, unless STANDIN_NO_APP is set; asked for the React Native
# tool's init of an app, it lays down the app's folder with its package.json,
# unless STANDIN_NO_APP is set (a tool may be named with its version); npm
# init writes npm's package.json where none is; npm, asked to create a vite
# app, lays down what create-vite would (frontend/package.json without a
# "start" script, its own frontend/vite.config.ts, frontend/.gitignore and
# frontend/index.html titled "frontend")
# where frontend is missing or holds nothing but .git, and otherwise says
# "Operation cancelled" and makes nothing, as create-vite does, ending with
# status 0 all the same. Then it runs the shell text
# in STANDIN_SCRIPT_<name>, if set, and exits with the status in
# STANDIN_EXIT_<name> (0 when unset).
#
#
# Named pnpm, yarn, bun or bunx, it stands in for those package managers
# likewise: their create of a vite app as npm's, their way to start a
# package from the registry (pnpm dlx, yarn dlx, bunx) as npx, and pnpm init
# as npm init.
#
# It calls no other program by name, so that PATH may hold the stand-ins alone.
name=${0##*/}
script=
status=0
# The line is written at once: stand-ins that run side by side (the chains
# of a medium run) would otherwise mix their words in the log.
tab=$(printf '\t')
line=$name
for word in "$@"; do line=$line$tab$word; done
printf '%s\n' "$line" >>"$STANDIN_LOG"
# What it does, as npm's or npx's words would have it.
as=$name
case $name in
  pnpm | yarn) if [ "${1:-}" = dlx ]; then shift; as=npx; fi ;;
  bunx) as=npx ;;
esac
case $name in pnpm | yarn | bun) if [ "${1:-}" = create ]; then as=npm; fi ;; esac
if [ "$name" = pnpm ] && [ "${1:-}" = init ]; then as=npm; fi
# A tool may be named with its version (create-react-app@5.1.0).
tool=${1:-}
case $tool in ?*@*) tool=${tool%@*} ;; esac
if [ "$as" = npx ] && [ "$tool" = @react-native-community/cli ] && [ "${2:-}" = init ] && [ -z "${STANDIN_NO_APP:-}" ]; then
  /bin/mkdir -p "$3"
  printf '{"name":"%s","version":"0.0.1","private":true,"scripts":{"start":"react-native start"}}\n' "$3" >"$3/package.json"
fi
if [ "$as" = npx ] && [ "$tool" = create-react-app ] && [ -z "${STANDIN_NO_APP:-}" ]; then
  /bin/mkdir -p frontend/.git frontend/src
  printf '{"name":"frontend","version":"0.1.0","private":true,"scripts":{"start":"react-scripts start","build":"react-scripts build"}}\n' >frontend/package.json
fi
if [ "$as" = npm ] && [ "${1:-}" = create ] && [ "${2#vite@}" != "${2:-}" ] && [ -z "${STANDIN_NO_APP:-}" ]; then
  free=yes
  if [ -e frontend ] && [ ! -d frontend ]; then free=; fi
  for entry in frontend/* frontend/.[!.]* frontend/..?*; do
    if [ -e "$entry" ] && [ "$entry" != frontend/.git ]; then free=; fi
  done
  if [ -n "$free" ]; then
    /bin/mkdir -p frontend/src frontend/public
    printf '{\n  "name": "frontend",\n  "private": true,\n  "version": "0.0.0",\n  "type": "module",\n  "scripts": {\n    "dev": "vite",\n    "build": "tsc -b && vite build"\n  }\n}\n' >frontend/package.json
    printf "import react from '@vitejs/plugin-react'\nimport { defineConfig } from 'vite'\n\nexport default defineConfig({\n  plugins: [react()],\n})\n" >frontend/vite.config.ts
    printf 'node_modules\ndist\n' >frontend/.gitignore
    printf '<!doctype html>\n<html lang="en">\n  <head>\n    <title>frontend</title>\n  </head>\n</html>\n' >frontend/index.html
  else
    printf 'Operation cancelled\n'
  fi
fi
if [ "$as" = npm ] && [ "${1:-}" = init ] && [ ! -e package.json ]; then
  printf '{\n  "name": "backend",\n  "version": "1.0.0",\n  "main": "index.js",\n  "scripts": {\n    "test": "echo \\"Error: no test specified\\" && exit 1"\n  },\n  "keywords": [],\n  "author": "",\n  "license": "ISC",\n  "description": ""\n}\n' >package.json
fi
eval "script=\${STANDIN_SCRIPT_$name:-}"
if [ -n "$script" ]; then eval "$script"; fi
eval "status=\${STANDIN_EXIT_$name:-0}"
exit "$status"

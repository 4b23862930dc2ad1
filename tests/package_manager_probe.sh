#!/bin/sh
# The package lists and the folder listing are split into words on purpose.
# shellcheck disable=SC2086,SC2046
# Tries the words of src/package_manager.h with the real pnpm, yarn and bun
# at their pinned versions, for an engineer who changes a pin: it installs
# the three managers into a scratch prefix with npm (never globally), gives
# each a fresh home (so no cache, store or setting of the user's is read or
# written), and for each manager makes a backend and a Vite frontend as the
# generators do, then installs both frozen from their lockfiles, and prints
# each step's status and seconds, and the user agent each manager hands to a
# program it starts. Needs the npm registry; not part of any test stage.
#
#   sh tests/package_manager_probe.sh [SCRATCH]    (default: a new mktemp -d)
set -u
pnpm_version=12.31.0
yarn_version=4.19.0
bun_version=1.5.0
create_vite=vite@9.4.1
runtime="express@5.3.0 dotenv@18.0.10 @types/express@5.0.6"
dev_tools="nodemon@3.1.15 typescript@5.9.3 ts-node@10.9.2 jest@30.5.2 ts-jest@29.4.16 @types/jest@30.0.0"

scratch=${1:-$(mktemp -d)}
mkdir -p "$scratch"
cd "$scratch" || exit 1
echo "scratch: $scratch"
tools=$scratch/tools
HOME=$scratch/home-tools npm install --prefix "$tools" "pnpm@$pnpm_version" "@yarnpkg/cli-dist@$yarn_version" \
  "bun@$bun_version" >/dev/null 2>&1 || { echo "could not install the managers"; exit 1; }
PATH=$tools/node_modules/.bin:$PATH
export PATH

# step NAME COMMAND...: runs it, prints status and seconds, its output's tail on failure.
step() {
  name=$1
  shift
  start=$(date +%s.%N)
  "$@" >"$scratch/step.out" 2>&1
  status=$?
  end=$(date +%s.%N)
  printf '  %-44s status %s  %5.1f s\n' "$name" "$status" "$(echo "$end - $start" | bc)"
  [ "$status" = 0 ] || tail -5 "$scratch/step.out" | sed 's/^/    | /'
}

# A program that prints the user agent it was started with.
mkdir -p probe
printf '{"name":"create-uaprobe","version":"1.0.0","bin":{"create-uaprobe":"./bin.js"}}\n' >probe/package.json
printf '#!/usr/bin/env node\nconsole.log("user agent: " + process.env.npm_config_user_agent);\n' >probe/bin.js
chmod +x probe/bin.js
(cd probe && npm pack --pack-destination "$scratch" >/dev/null 2>&1)
probe=$scratch/create-uaprobe-1.0.0.tgz

for manager in npm pnpm yarn bun; do
  echo "== $manager"
  HOME=$scratch/home-$manager
  export HOME
  project=$scratch/$manager
  rm -rf "$project"
  mkdir -p "$project/backend"
  cd "$project" || exit 1
  case $manager in
    npm) npm_config_yes=true npm exec --package "$probe" -- create-uaprobe ;;
    pnpm) pnpm dlx "$probe" ;;
    yarn) yarn dlx -p "$probe" create-uaprobe ;;
    bun) bunx --package "file:$probe" create-uaprobe ;;
  esac 2>/dev/null | grep 'user agent' | sed 's/^/  /'
  case $manager in
    npm)
      (cd backend && step "npm init -y" npm init -y)
      step "add (backend)" npm install --prefix backend --save-exact $runtime
      step "add as dev (backend)" npm install --prefix backend --save-exact --save-dev $dev_tools
      step "create-vite" env npm_config_yes=true npm create "$create_vite" frontend -- --template react-ts --no-interactive
      step "add as dev (frontend)" npm install --prefix frontend --save-exact --save-dev vite-plugin-pwa@2.0.0
      ;;
    pnpm)
      (cd backend && step "pnpm init" pnpm init --init-type commonjs --no-init-package-manager)
      printf "allowBuilds:\n  '@parcel/watcher': false\n" >backend/pnpm-workspace.yaml
      step "add (backend)" pnpm add --dir backend --save-exact $runtime
      step "add as dev (backend)" pnpm add --dir backend --save-exact --save-dev $dev_tools
      step "create-vite" pnpm create "$create_vite" frontend --template react-ts --no-interactive
      step "add as dev (frontend)" pnpm add --dir frontend --save-exact --save-dev vite-plugin-pwa@2.0.0
      ;;
    yarn)
      for folder in backend frontend; do
        mkdir -p $folder
        printf 'nodeLinker: node-modules\n' >$folder/.yarnrc.yml
        : >$folder/yarn.lock
      done
      printf '{"name":"backend","version":"1.0.0","type":"commonjs"}\n' >backend/package.json
      step "add (backend)" yarn --cwd backend add --exact $runtime
      step "add as dev (backend)" yarn --cwd backend add --exact --dev $dev_tools
      # create-vite makes its app in a folder that holds nothing, so the
      # frontend's two yarn files wait for it.
      rm -rf frontend
      step "create-vite" yarn create "$create_vite" frontend --template react-ts --no-interactive
      printf 'nodeLinker: node-modules\n' >frontend/.yarnrc.yml
      : >frontend/yarn.lock
      step "add as dev (frontend)" yarn --cwd frontend add --exact --dev vite-plugin-pwa@2.0.0
      ;;
    bun)
      printf '{"name":"backend","version":"1.0.0","type":"commonjs"}\n' >backend/package.json
      step "add (backend)" bun add --cwd backend --exact $runtime
      step "add as dev (backend)" bun add --cwd backend --exact --dev $dev_tools
      step "create-vite" bun create "$create_vite" frontend --template react-ts --no-interactive
      step "add as dev (frontend)" bun add --cwd frontend --exact --dev vite-plugin-pwa@2.0.0
      ;;
  esac
  echo "  backend:" $(cd backend && find . -mindepth 1 -maxdepth 1 | sort)
  for folder in backend frontend; do
    rm -rf $folder/node_modules
    cd "$project/$folder" || exit 1
    case $manager in
      npm) step "frozen install ($folder)" npm ci ;;
      pnpm) step "frozen install ($folder)" pnpm install --frozen-lockfile ;;
      yarn) step "frozen install ($folder)" yarn install --immutable ;;
      bun) step "frozen install ($folder)" bun install --frozen-lockfile ;;
    esac
    cd "$project" || exit 1
  done
  rm -rf backend/node_modules
  cd backend || exit 1
  case $manager in
    npm) step "frozen production install (backend)" npm ci --omit=dev ;;
    pnpm) step "frozen production install (backend)" pnpm install --frozen-lockfile --prod ;;
    yarn) step "frozen production install (backend)" yarn workspaces focus --production ;;
    bun) step "frozen production install (backend)" bun install --frozen-lockfile --production ;;
  esac
  if [ -e node_modules/typescript ]; then echo "  typescript is in the production install"; fi
  cd "$scratch" || exit 1
done

#!/bin/sh
# The floor: the least work that any program laying down a small (a) or
# medium (b) web project must do, written as a plain shell script. It reads
# the answers, writes the transcript, makes the directories, starts the
# package tools with the same words in the same order, and writes every file
# with its final contents. bench/run times projektstart against it.
#
#   floor.sh a|b CONTENTS
#
# CONTENTS is a file of shell assignments that bench/run makes from a run of
# projektstart: `out` (what it wrote to standard output) and one f_<path> per
# file it wrote, with every character of the path that is not a letter or
# digit as "_". bench/run also checks, before timing, that this script and
# projektstart leave the same files, output and command log behind.
#
# POSIX sh has no built-in mkdir, so the floor starts one mkdir for all its
# directories: one process more than the program, which makes them itself.

# CONTENTS is made anew for each run; the f_* and `out` variables come from it.
# shellcheck source=/dev/null disable=SC2154
. "$2"

case $1 in
a)
  read -r _ && read -r _ && read -r _ && read -r _
  mkdir -p backend/src/static .vscode
  (cd backend && npm init -y)
  npm install --prefix backend express dotenv @types/express @types/dotenv
  npm install --prefix backend --save-dev nodemon typescript@5 ts-node jest@30 ts-jest@29 @types/jest@30
  printf '%s' "$f_backend_tsconfig_json" > backend/tsconfig.json
  printf '%s' "$f_backend_src_index_ts" > backend/src/index.ts
  printf '%s' "$f_Dockerfile" > Dockerfile
  printf '%s' "$f_docker_compose_yml" > docker-compose.yml
  printf '%s' "$f_backend_jest_config_js" > backend/jest.config.js
  ;;
b)
  read -r _ && read -r _ && read -r _ && read -r _ && read -r _ && read -r _
  npx create-react-app frontend --template cra-template-pwa-typescript
  rm -rf ./frontend/.git
  npm install --prefix frontend react@18 react-dom@18 @testing-library/jest-dom@^5.16.1 \
    @testing-library/react@^13.0.0 @testing-library/user-event@^13.5.0 @types/node@^17.0.10 \
    @types/react@^18.0.0 @types/react-dom@^18.0.0 @types/jest@^27.4.0 typescript@^4.4.2 \
    web-vitals@^2.1.4 workbox-background-sync@^6.4.2 workbox-broadcast-update@^6.4.2 \
    workbox-cacheable-response@^6.4.2 workbox-core@^6.4.2 workbox-expiration@^6.4.2 \
    workbox-google-analytics@^6.4.2 workbox-navigation-preload@^6.4.2 workbox-precaching@^6.4.2 \
    workbox-range-requests@^6.4.2 workbox-routing@^6.4.2 workbox-strategies@^6.4.2 \
    workbox-streams@^6.4.2
  mkdir -p backend/src .vscode
  (cd backend && npm init -y)
  npm install --prefix backend express dotenv @types/express @types/dotenv
  npm install --prefix backend --save-dev nodemon typescript@5 ts-node jest@30 ts-jest@29 @types/jest@30
  printf '%s' "$f_backend_tsconfig_json" > backend/tsconfig.json
  printf '%s' "$f_docker_compose_yml" > docker-compose.yml
  printf '%s' "$f_backend_src_index_ts" > backend/src/index.ts
  printf '%s' "$f_Dockerfile" > Dockerfile
  printf '%s' "$f_backend_jest_config_js" > backend/jest.config.js
  printf '%s' "$f_frontend_tsconfig_json" > frontend/tsconfig.json
  printf '%s' "$f_frontend_src_react_app_env_d_ts" > frontend/src/react-app-env.d.ts
  printf '%s' "$f_frontend__env_development" > frontend/.env.development
  printf '%s' "$f_frontend_package_json" > frontend/package.json
  ;;
*)
  echo "usage: floor.sh a|b CONTENTS" >&2
  exit 2
  ;;
esac
printf '%s' "$f__gitignore" > .gitignore
printf '%s' "$f__dockerignore" > .dockerignore
printf '%s' "$f__vscode_tasks_json" > .vscode/tasks.json
printf '%s' "$f__vscode_launch_json" > .vscode/launch.json
printf '%s' "$out"

#!/bin/sh
# The floor: the least work that any program laying down a small (a) or
# medium (b) web project must do, written as a plain shell script. It reads
# the answers, writes the transcript, makes the directories, starts the
# package tools with the same words in the same order, and writes every file
# with its final contents. bench/run times projektstart against it.
#
#   floor.sh a|b CONTENTS
#
# CONTENTS is a file of shell code that bench/run makes from projektstart:
# `out` (what a run wrote to standard output), one f_<path> per file it
# wrote, with every character of the path that is not a letter or digit as
# "_", and the function run_commands, each command of the program's plan
# (-n) for the same answers in its folder. bench/run also checks, before
# timing, that this script and projektstart leave the same files, output and
# command log behind.
#
# POSIX sh has no built-in mkdir, so the floor starts one mkdir for all its
# directories: one process more than the program, which makes them itself.

# CONTENTS is made anew for each run; the f_* and `out` variables and
# run_commands come from it.
# shellcheck source=/dev/null disable=SC2154
. "$2"

case $1 in
a)
  read -r _ && read -r _ && read -r _ && read -r _
  mkdir -p backend/src/static .vscode
  run_commands
  printf '%s' "$f_backend_tsconfig_json" > backend/tsconfig.json
  printf '%s' "$f_backend_src_index_ts" > backend/src/index.ts
  printf '%s' "$f_Dockerfile" > Dockerfile
  printf '%s' "$f_docker_compose_yml" > docker-compose.yml
  printf '%s' "$f_backend_jest_config_js" > backend/jest.config.js
  ;;
b)
  read -r _ && read -r _ && read -r _ && read -r _ && read -r _ && read -r _
  mkdir -p backend/src .vscode
  run_commands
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

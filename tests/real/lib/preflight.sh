# shellcheck shell=bash
# What the real-project tests share: how they take their arguments and fail,
# what they check before they start, their scratch folder, and how they run
# their Python driver, and which kinds they accept. Sourced by run-kind.sh,
# run-editor.sh, options-match.sh and run-node-line.sh, which set `label`
# (the name their lines start with) once they have their arguments.

setup_hint="scripts/test-setup.d/real-tools.sh installs and prepares all of it"

# fail TEXT...: ends the test with TEXT, under its label.
# shellcheck disable=SC2154  # label is the sourcing script's
fail() {
  echo "[$label] FAIL: $*" >&2
  exit 1
}

# real_take_arguments LAST_USAGE_LINE ARGUMENT...: the four arguments SUBJECT
# PROGRAM NPM_CACHE LOG_ROOT as `subject`, `program`, `cache` and `log_root`.
# Any other number prints the calling script's usage (its lines 2 to
# LAST_USAGE_LINE) and ends it with status 2.
real_take_arguments() {
  local last=$1
  shift
  if [ $# -ne 4 ]; then
    sed -n "2,${last}p" "$0" >&2
    exit 2
  fi
  # shellcheck disable=SC2034  # for the sourcing script
  subject=$1 program=$2 cache=$3 log_root=$4
}

# real_make_work: `work`, a fresh folder below ${TMPDIR:-/tmp} that every way
# out removes (PROJEKTSTART_REAL_KEEP=1 keeps it).
real_make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/projektstart-real-$label.XXXXXX")
  chmod 755 "$work"
  trap real_remove_work EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

real_remove_work() {
  if [ "${PROJEKTSTART_REAL_KEEP:-0}" = 1 ]; then
    echo "[$label] kept $work"
  else
    rm -rf "$work"
  fi
}

# real_check_kind KIND TEST: fails unless KIND is one of tests/real/kinds.txt
# with a time for TEST (project, editor, options, steps or update), naming those
# that are.
real_check_kind() {
  local column known
  case "$2" in
    project) column=2 ;;
    editor) column=3 ;;
    options) column=4 ;;
    steps) column=5 ;;
    update) column=6 ;;
    *) fail "no test '$2' in kinds.txt" ;;
  esac
  known=$(awk -v column="$column" '!/^#/ && NF && $column != "-" { print $1 }' \
    "$(dirname "${BASH_SOURCE[0]}")/../kinds.txt")
  grep -qxF -- "$1" <<<"$known" && return
  fail "unknown kind '$1' ($(sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/, /g' -e 's/, \([^,]*\)$/ or \1/' <<<"$known"))"
}

# real_start_kind LAST_USAGE_LINE TEST LABEL_PREFIX ARGUMENT...: the arguments
# of a test of one kind (KIND PROGRAM NPM_CACHE LOG_ROOT): `kind` one of
# kinds.txt with a time for TEST, `label` LABEL_PREFIX and the kind, and
# `program`, `cache` and `log_root` checked and made absolute.
real_start_kind() {
  local last=$1 test=$2 prefix=$3
  shift 3
  real_take_arguments "$last" "$@"
  kind=$subject label="$prefix$subject"
  real_check_kind "$kind" "$test"
  real_resolve_arguments
}

# Checks the built program and makes `program`, `cache` and `log_root`
# absolute, creating the last two.
real_resolve_arguments() {
  [ -x "$program" ] || fail "the program $program has not been built"
  program=$(realpath "$program")
  mkdir -p "$cache" "$log_root"
  cache=$(realpath "$cache")
  log_root=$(realpath "$log_root")
}

# The tools every real-project test needs.
real_need_common() {
  real_need node "nodejs (Node.js 20 or later)"
  real_need npm npm
  real_need npx npm
  real_need curl curl
  real_need unshare util-linux
}

# real_need COMMAND PACKAGE: fails naming the package when COMMAND is missing.
real_need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing: install $2 ($setup_hint)"
}

# Sets `python` to a python3 that can import yaml.
real_find_python() {
  python=""
  local candidate
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import yaml' >/dev/null 2>&1; then python=$(command -v "$candidate"); break; fi
  done
  [ -n "$python" ] || fail "python3 cannot import yaml: install python3-yaml ($setup_hint)"
}

# real_registry_reachable WHY: fails when npm's registry does not answer.
real_registry_reachable() {
  local registry
  registry=$(npm config get registry)
  timeout 90 npm ping --registry "$registry" >/dev/null 2>&1 \
    || fail "the npm registry $registry cannot be reached: $1"
}

# real_run_driver COMMAND...: runs the driver in the background, so that a
# stop reaches it at once (it then ends its servers and removes what it
# made), and exits with its status.
real_run_driver() {
  "$@" &
  driver=$!
  trap 'kill -TERM "$driver" 2>/dev/null' INT TERM
  local status=0
  wait "$driver" || status=$?
  while kill -0 "$driver" 2>/dev/null; do
    status=0
    wait "$driver" || status=$?
  done
  exit "$status"
}

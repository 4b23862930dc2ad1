# shellcheck shell=bash source-path=SCRIPTDIR
# Where the real-project tests keep their own podman store and stand-in base
# images, and how podman is configured for them. Sourced by
# scripts/test-setup.d/real-tools.sh (which fills the store) and by
# tests/real/run.sh (whose checks build and run the generated images in it).
#
# The store is separate from the machine's own podman store: the stand-ins
# for node:latest and nginx:latest live only there, and nothing else on the
# machine sees them.

REAL_STATE=${PROJEKTSTART_REAL_STATE:-/var/lib/projektstart-real}
REAL_STANDIN_RECIPE=1   # raise when the stand-in images must be made anew
REAL_NODE_IMAGE=docker.io/library/node:latest
# shellcheck disable=SC2034  # for the scripts that source this file
REAL_NGINX_IMAGE=docker.io/library/nginx:latest
# The images that a run with answer options names, by the Node.js line the
# projects are proven on (and nginx's pinned line); their stand-ins follow
# the real ones more closely: Debian trixie made slim as debian:trixie-slim
# is (no documentation, manual pages or translations), with the user the
# real image runs as, and the distroless one with nothing but node, the C and
# C++ libraries and the certificates. Their recipe has a number of its own,
# so that making them leaves the two stand-ins above alone.
REAL_STANDIN_LINE_RECIPE=1
REAL_NODE_LINE_IMAGE=docker.io/library/node:24-trixie-slim
REAL_NODE_RUNTIME_IMAGE=gcr.io/distroless/nodejs24-debian13:nonroot
# shellcheck disable=SC2034  # for the scripts that source this file
REAL_NGINX_LINE_IMAGE=docker.io/library/nginx:1.29-trixie
# shellcheck disable=SC2034  # for the scripts that source this file
REAL_STANDIN_IMAGES=("$REAL_NODE_IMAGE" "$REAL_NGINX_IMAGE" "$REAL_NODE_LINE_IMAGE" "$REAL_NODE_RUNTIME_IMAGE"
                     "$REAL_NGINX_LINE_IMAGE")

# shellcheck source=node.sh
source "$(dirname "${BASH_SOURCE[0]}")/node.sh"

# real_limit KIND FALLBACK: this process's hard limit (ulimit -H KIND), or
# FALLBACK where it is unlimited.
real_limit() {
  local value
  value=$(ulimit -H "-$1")
  if [ "$value" = unlimited ]; then echo "$2"; else echo "$value"; fi
}

# real_podman_env DIR: writes containers.conf into DIR and exports the
# variables that point podman at the suite's configuration and store.
# containers.conf is written per process because the containers' ulimits must
# not exceed the hard limits of the process that starts them; runc is refused
# an nproc limit above the kernel's pid_max as well (seen: 32768 starts,
# 32769 fails with "error setting rlimit type 6: operation not permitted").
real_podman_env() {
  local confdir=$1 nofile nproc pid_max
  nofile=$(real_limit n 1048576)
  nproc=$(real_limit u 32768)
  pid_max=$(cat /proc/sys/kernel/pid_max 2>/dev/null || echo 32768)
  if [ "$nproc" -gt "$pid_max" ]; then nproc=$pid_max; fi
  mkdir -p "$confdir"
  cat > "$confdir/containers.conf" <<CONF
[containers]
default_ulimits = ["nofile=$nofile:$nofile", "nproc=$nproc:$nproc"]

[engine]
# crun fails on this machine's mixed cgroup v1/v2 hierarchy; runc does not.
runtime = "runc"
cgroup_manager = "cgroupfs"
events_logger = "file"
# The base images are the local stand-ins; nothing is ever pulled.
pull_policy = "never"

[network]
network_config_dir = "$REAL_STATE/cni"
CONF
  export CONTAINERS_CONF=$confdir/containers.conf
  export CONTAINERS_REGISTRIES_CONF=$REAL_STATE/registries.conf
  export CONTAINERS_STORAGE_CONF=$REAL_STATE/storage.conf
}

# real_write_store_conf: the store and registry configuration (fixed files).
real_write_store_conf() {
  mkdir -p "$REAL_STATE/cni" "$REAL_STATE/storage"
  cat > "$REAL_STATE/storage.conf" <<CONF
[storage]
driver = "overlay"
graphroot = "$REAL_STATE/storage"
runroot = "/run/projektstart-real"
CONF
  cat > "$REAL_STATE/registries.conf" <<CONF
# "FROM node:latest" names docker.io/library/node:latest.
unqualified-search-registries = ["docker.io"]
CONF
}

# real_standin_label IMAGE: the label that a stand-in made by the current
# recipe carries; the node stand-in's names the Node.js it carries as well, so
# that choosing another (or raising the default) makes it anew.
real_standin_label() {
  local version
  case "$1" in
    "$REAL_NODE_IMAGE")
      version=$(real_node_version image) || return 1
      echo "$REAL_STANDIN_RECIPE-node-$version" ;;
    "$REAL_NODE_LINE_IMAGE" | "$REAL_NODE_RUNTIME_IMAGE")
      version=$(real_node_version line) || return 1
      echo "line$REAL_STANDIN_LINE_RECIPE-node-$version" ;;
    "$REAL_NGINX_LINE_IMAGE") echo "line$REAL_STANDIN_LINE_RECIPE" ;;
    *) echo "$REAL_STANDIN_RECIPE" ;;
  esac
}

# real_standin_ok IMAGE: true when IMAGE is in the store and was made by the
# current recipe.
real_standin_ok() {
  local label wanted
  wanted=$(real_standin_label "$1") || return 1
  label=$(podman image inspect --format '{{index .Labels "projektstart.standin"}}' "$1" 2>/dev/null) || return 1
  [ "$label" = "$wanted" ]
}

# real_standin_node: "Node.js vX, npm Y" as the node stand-in answers.
real_standin_node() {
  podman run --rm --network none "$REAL_NODE_IMAGE" \
    sh -c 'echo "Node.js $(node --version), npm $(npm --version)"'
}

# real_podman_ready DIR: points podman at the suite's prepared store with a
# configuration in DIR (real_podman_env), and fails, saying what to run,
# when the store or a stand-in base image is missing or out of date. Needs
# run.sh's fail and setup_hint.
real_podman_ready() {
  local image
  [ -f "$REAL_STATE/storage.conf" ] || fail "the suite's podman store $REAL_STATE is not prepared: $setup_hint"
  real_podman_env "$1"
  for image in "${REAL_STANDIN_IMAGES[@]}"; do
    real_standin_ok "$image" || fail "the stand-in base image $image is missing or out of date: $setup_hint"
  done
}

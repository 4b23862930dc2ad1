# shellcheck shell=bash
# The editor that the real-project tests open the generated projects in:
# code-server (the open-source Visual Studio Code that the npm registry
# serves; 4.139.x is VS Code 1.139.x), kept in the suite's own store
# ($REAL_STATE/code-server/VERSION) and installed only when missing.
# Sourced by tests/real/run.sh and scripts/test-setup.d/real-tools.sh, after
# tests/real/lib/node.sh.
#
#   PROJEKTSTART_REAL_CODE_SERVER  the code-server version (exact)
#
# code-server runs on Node.js 24 only (its install script refuses any other
# line), so it is installed with and started on the store's build of the
# newest 24 that the suite knows (PROJEKTSTART_REAL_CODE_SERVER_NODE). Its
# native modules (argon2, kerberos, node-pty, spdlog, sqlite3, ...) are built
# from source by node-gyp: their prebuilt downloads live outside the npm
# registry. That needs a C++ compiler, make, python3 and the Kerberos headers
# (Debian: build-essential python3 libkrb5-dev).

REAL_CODE_SERVER_VERSION=${PROJEKTSTART_REAL_CODE_SERVER:-4.139.1}
REAL_CODE_SERVER_NODE=${PROJEKTSTART_REAL_CODE_SERVER_NODE:-24.24.0}
REAL_CODE_SERVER_PACKAGES=(build-essential python3 libkrb5-dev)

real_code_server_say() { echo "real-code-server: $*" >&2; }

# real_code_server_dir VERSION: where the store keeps that install.
real_code_server_dir() { echo "$REAL_STATE/code-server/$1"; }

# real_code_server_ensure: prints the store folder of the chosen code-server
# (bin/code-server, node/ the Node.js it runs on), installing it when it is
# missing. Safe to call from several processes at once: the first installs,
# the others wait for it.
real_code_server_ensure() {
  local version=$REAL_CODE_SERVER_VERSION dir node_build
  dir=$(real_code_server_dir "$version")
  if [ -f "$dir/.complete" ]; then echo "$dir"; return; fi
  node_build=$(real_node_ensure "$REAL_CODE_SERVER_NODE") || return 1
  mkdir -p "$REAL_STATE/code-server"
  (
    flock 8
    [ -f "$dir/.complete" ] && exit 0
    tmp=$(mktemp -d "$REAL_STATE/code-server/.install.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    real_code_server_install "$version" "$node_build" "$dir" "$tmp"
  ) 8>"$REAL_STATE/code-server/.lock" || return 1
  echo "$dir"
}

# real_code_server_install VERSION NODE_BUILD DIR TMP: installs into TMP, then
# moves it to DIR.
real_code_server_install() {
  local version=$1 node_build=$2 dir=$3 tmp=$4 tool
  for tool in make g++ python3; do
    command -v "$tool" >/dev/null 2>&1 || {
      real_code_server_say "building code-server's native modules needs $tool:" \
        "install ${REAL_CODE_SERVER_PACKAGES[*]}"
      return 1; }
  done
  if [ ! -e /usr/include/gssapi/gssapi.h ] && [ ! -e /usr/include/gssapi.h ]; then
    real_code_server_say "building code-server's kerberos module needs the Kerberos headers: install libkrb5-dev"
    return 1
  fi
  real_code_server_say "installing code-server@$version with $(real_node_describe "$node_build") into $dir" \
    "(its native modules build from source; a few minutes)"
  local started=$SECONDS
  # A project folder of its own (node_modules/code-server), not a global
  # install: npm hands a global install's settings down to code-server's own
  # install script, whose npm then ignores the shrinkwrap of the editor's
  # packages and resolves their peer dependencies without end. node-gyp
  # compiles against the headers of the Node.js build it runs on (a
  # machine's npmrc may name another nodedir, and the headers' download lives
  # outside the npm registry); the build gets every core that this process
  # may run on. npm runs a dependency's install scripts only where the
  # project allows them: code-server's own (which installs the editor's
  # packages, whose manifest allows theirs) and argon2's.
  mkdir -p "$tmp/root/bin"
  cat > "$tmp/root/package.json" <<'JSON'
{"name": "code-server-store", "private": true, "allowScripts": {"code-server": true, "argon2": true}}
JSON
  if ! (cd "$tmp/root" && PATH="$node_build/bin:$PATH" JOBS=$(nproc) npm_config_nodedir="$node_build" \
       npm_config_cache="$tmp/cache" npm_config_update_notifier=false npm_config_fund=false \
       npm_config_audit=false timeout 3600 npm install --no-save "code-server@$version") \
       > "$tmp/install.log" 2>&1; then
    tail -n 40 "$tmp/install.log" >&2
    real_code_server_say "npm install code-server@$version failed (its whole log was in $tmp/install.log)"
    return 1
  fi
  ln -s ../node_modules/.bin/code-server "$tmp/root/bin/code-server"
  ln -s "$node_build" "$tmp/root/node"
  local got
  got=$(real_code_server_answer "$tmp/root" --version) || true
  case "$got" in
    "$version "*) ;;
    *) real_code_server_say "the installed code-server answers '$got' to --version, not $version"; return 1 ;;
  esac
  printf 'code-server %s\nnode %s\nseconds %s\n' "$version" "$REAL_CODE_SERVER_NODE" \
    "$((SECONDS - started))" > "$tmp/root/.complete"
  cp "$tmp/install.log" "$tmp/root/.install.log"
  rm -rf "$dir"
  mv "$tmp/root" "$dir"
  real_code_server_say "code-server $version installed in $((SECONDS - started)) s"
}

# real_code_server_answer DIR ARG...: the first line of code-server's answer
# that is not a log line. It runs with a configuration folder of its own: at
# every start code-server writes a default config.yaml where none is.
real_code_server_answer() {
  local dir=$1 scratch status=0; shift
  scratch=$(mktemp -d)
  PATH="$dir/node/bin:$PATH" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    "$dir/bin/code-server" "$@" > "$scratch/answer" 2>&1 || status=$?
  grep -v '^\[' "$scratch/answer" | head -n 1
  rm -rf "$scratch"
  return "$status"
}

# real_code_server_describe DIR: "code-server X (VS Code Y)" of a store install.
real_code_server_describe() {
  local answer
  answer=$(real_code_server_answer "$1" --version)
  # "4.139.1 <commit> with Code 1.139.1"
  echo "code-server ${answer%% *} (VS Code ${answer##* })"
}

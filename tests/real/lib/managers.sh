# shellcheck shell=bash
# The package managers that the real-project tests make projects with
# (--package-manager pnpm, yarn, bun), at the versions the program pins
# (src/package_manager.cpp's table: its Name, Version and NpmPackage), each
# from its npm package in the npm registry, kept in the suite's own store
# ($REAL_STATE/managers/NAME-VERSION) and installed only when missing. Never
# global, never through Corepack, nothing in the user's npm settings.
# Sourced by tests/real/run.sh and scripts/test-setup.d/real-tools.sh, after
# tests/real/lib/node.sh (the store's Node.js first on PATH).

# shellcheck disable=SC2034  # for the scripts that source this file
REAL_MANAGERS=(pnpm yarn bun)
REAL_MANAGERS_TABLE="$(dirname "${BASH_SOURCE[0]}")/../../../src/package_manager.cpp"

real_managers_say() { echo "real-managers: $*" >&2; }

# real_manager_pin NAME: "VERSION PACKAGE" as the program's table pins them.
real_manager_pin() {
  local row
  row=$(grep -o "\.Name = \"$1\", \.Version = \"[^\"]*\", \.NpmPackage = \"[^\"]*\"" "$REAL_MANAGERS_TABLE") || {
    real_managers_say "src/package_manager.cpp pins no $1"; return 1; }
  local version=${row#*.Version = \"} package=${row##*NpmPackage = \"}
  echo "${version%%\"*} ${package%\"}"
}

# real_manager_ensure NAME: prints the store folder of the pinned NAME (its
# bin/ holds the manager's programs), installing it when it is missing. Safe
# to call from several processes at once: the first installs, the others wait.
real_manager_ensure() {
  local name=$1 pin version package dir
  pin=$(real_manager_pin "$name") || return 1
  version=${pin% *} package=${pin#* }
  dir="$REAL_STATE/managers/$name-$version"
  if [ -f "$dir/.complete" ]; then echo "$dir"; return; fi
  mkdir -p "$REAL_STATE/managers"
  (
    flock 8
    [ -f "$dir/.complete" ] && exit 0
    tmp=$(mktemp -d "$REAL_STATE/managers/.install.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    real_manager_install "$name" "$version" "$package" "$dir" "$tmp"
  ) 8>"$REAL_STATE/managers/.lock" || return 1
  echo "$dir"
}

# real_manager_install NAME VERSION PACKAGE DIR TMP: installs into TMP as a
# project of its own (bun's and pnpm's install scripts allowed there: they
# lay down the program for this machine), then moves it to DIR.
real_manager_install() {
  local name=$1 version=$2 package=$3 dir=$4 tmp=$5 got program
  real_managers_say "installing $package@$version ($name) into $dir"
  mkdir -p "$tmp/root/bin"
  printf '{"name": "%s-store", "private": true, "allowScripts": {"%s": true}}\n' "$name" "$package" \
    > "$tmp/root/package.json"
  if ! (cd "$tmp/root" && npm_config_cache="$tmp/cache" npm_config_update_notifier=false npm_config_fund=false \
         npm_config_audit=false npm_config_yes=false timeout 900 npm install --no-save "$package@$version") \
       > "$tmp/install.log" 2>&1; then
    tail -n 30 "$tmp/install.log" >&2
    real_managers_say "npm install $package@$version failed"
    return 1
  fi
  for program in "$name" $([ "$name" = bun ] && echo bunx); do
    [ -e "$tmp/root/node_modules/.bin/$program" ] || { real_managers_say "$package@$version has no program $program"; return 1; }
    ln -s "../node_modules/.bin/$program" "$tmp/root/bin/$program"
  done
  got=$(cd "$tmp" && "$tmp/root/bin/$name" --version 2>/dev/null | tail -n 1) || true
  if [ "$got" != "$version" ]; then
    real_managers_say "the installed $name answers '$got' to --version, not $version"
    return 1
  fi
  printf '%s %s\n' "$package" "$version" > "$tmp/root/.complete"
  rm -rf "$dir"
  mv "$tmp/root" "$dir"
}

#!/usr/bin/env bash
# Installs and prepares what the real-project tests (tests/real) need on
# Debian: the tools they drive (nginx, docker-compose, podman-compose, curl,
# podman with runc and catatonit for --init, chromium, xvfb, psmisc,
# debootstrap, python3-yaml, Node.js 20 or later with npm), the suite's own
# podman configuration and store, and in it the stand-in base images made from
# Debian trixie: docker.io/library/node:latest and docker.io/library/nginx:latest,
# which the runs without arguments name, and the pinned ones of the runs with
# answer options: docker.io/library/node:24-trixie-slim,
# gcr.io/distroless/nodejs24-debian13:nonroot and docker.io/library/nginx:1.29-trixie;
# the editor the projects are opened in, code-server, in the suite's store
# (its native modules build with build-essential, python3 and libkrb5-dev);
# and the package managers the program pins (pnpm, yarn 4, bun), from their
# npm packages, in the suite's store too.
#
# Idempotent: packages are installed only where missing, the configuration is
# rewritten, and the images are made only when missing (or made by an older
# recipe). Runs as root or through sudo.
set -euo pipefail

if [ "$(uname -s)" != Linux ] || [ ! -e /etc/debian_version ]; then
  echo "real-tools: nothing to prepare on this system (the real-project tests run on Debian)"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=PROJEKTSTART_REAL_STATE,PROJEKTSTART_REAL_NODE_HOST,PROJEKTSTART_REAL_NODE_IMAGE,PROJEKTSTART_REAL_NODE_LINE,PROJEKTSTART_REAL_CODE_SERVER,PROJEKTSTART_REAL_CODE_SERVER_NODE bash "${BASH_SOURCE[0]}" "$@"
fi

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../tests/real/lib/podman.sh
source "$repo/tests/real/lib/podman.sh"
# shellcheck source=../../tests/real/lib/code_server.sh
source "$repo/tests/real/lib/code_server.sh"
# shellcheck source=../../tests/real/lib/managers.sh
source "$repo/tests/real/lib/managers.sh"

log() { echo "real-tools: $*"; }

# --- Debian packages ---------------------------------------------------------

# shellcheck source=../lib/debian-packages.sh
source "$repo/scripts/lib/debian-packages.sh"
wanted=(curl docker-compose podman podman-compose runc debootstrap python3 python3-yaml
        iproute2 util-linux tar ca-certificates debian-archive-keyring chromium git
        xvfb psmisc build-essential libkrb5-dev catatonit)
# nginx and Node.js may come from elsewhere than Debian's packages.
if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  wanted+=(nginx-light)
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  wanted+=(nodejs npm)
fi
debian_install_missing real-tools "${wanted[@]}"

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  log "Node.js $(node -v) is too old: the generated projects need Node.js 20 or later (install nodejs 20 from your Node.js package source)" >&2
  exit 1
fi

# --- podman configuration ------------------------------------------------------

mkdir -p "$REAL_STATE"
exec 9>"$REAL_STATE/setup.lock"
flock 9

real_write_store_conf
real_podman_env "$REAL_STATE"

# --- stand-in base images ----------------------------------------------------

# The Debian mirror that apt is configured with (deb822 or one-line form).
debian_mirror() {
  local codename file uri
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    uri=$(awk -v c="$codename" '
      /^[[:space:]]*$/ { if (u != "" && s ~ ("(^| )" c "( |$)")) { print u; exit } u = ""; s = "" ; next }
      /^URIs:/ { u = $2 }
      /^Suites:/ { $1 = ""; s = $0 }
      END { if (u != "" && s ~ ("(^| )" c "( |$)")) print u }' "$file" | head -n 1)
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    uri=$(awk -v c="$codename" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == c) { print $i; exit } }' "$file")
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  echo http://deb.debian.org/debian
}

# chroot_apt ROOT PACKAGE...: installs packages into a debootstrapped tree.
chroot_apt() {
  local root=$1; shift
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  unshare --mount --propagation private sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
  ' sh "$root" "$@"
}

# finish_tree ROOT: this machine's extra certificate authorities (HTTPS passes
# a proxy with its own CA), and no package lists or downloads left behind.
finish_tree() {
  local root=$1
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  chroot "$root" update-ca-certificates >/dev/null
  chroot "$root" apt-get clean
  rm -rf "$root"/var/lib/apt/lists/* "$root"/tmp/* "$root"/var/tmp/*
}

# make_node_tree ROOT BUILD VERSION: the official image's layout in /usr/local
# (bin/node, lib/node_modules/npm, bin/npm and bin/npx linking into it, the
# headers), from the suite's store build of Node.js VERSION.
make_node_tree() {
  local root=$1 build=$2 version=$3
  # The official node binary needs libatomic; the certificates are for npm.
  chroot_apt "$root" ca-certificates libatomic1
  local part
  for part in bin lib include share; do
    if [ -e "$build/$part" ]; then cp -a "$build/$part" "$root/usr/local/"; fi
  done
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    # The official node binary trusts only its own certificate list; npm is
    # pointed at the system list, which finish_tree extends by this
    # machine's certificate authorities.
    mkdir -p "$root/usr/local/etc"
    echo "cafile=/etc/ssl/certs/ca-certificates.crt" > "$root/usr/local/etc/npmrc"
  fi
  finish_tree "$root"
  local got wanted
  got=$(chroot "$root" /usr/local/bin/node --version)
  if [ "$got" != "v$version" ]; then
    log "the node stand-in answers $got instead of v$version" >&2
    return 1
  fi
  wanted=$(sed -n 's/^npm //p' "$build/.complete")
  got=$(chroot "$root" env PATH=/usr/local/bin:/usr/bin:/bin HOME=/root npm --version)
  if [ "$got" != "$wanted" ]; then
    log "the node stand-in's npm answers $got instead of $wanted" >&2
    return 1
  fi
}

make_nginx_tree() {
  local root=$1
  chroot_apt "$root" nginx ca-certificates
  chroot "$root" useradd --system --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin --user-group nginx
  # The official image's layout: one nginx.conf that includes conf.d/*.conf,
  # and conf.d/default.conf serving /usr/share/nginx/html on port 80.
  rm -f "$root"/etc/nginx/sites-enabled/*
  cat > "$root/etc/nginx/nginx.conf" <<'CONF'
user  nginx;
worker_processes  auto;

error_log  /var/log/nginx/error.log notice;
pid        /run/nginx.pid;

events {
    worker_connections  1024;
}

http {
    include       /etc/nginx/mime.types;
    default_type  application/octet-stream;

    log_format  main  '$remote_addr - $remote_user [$time_local] "$request" '
                      '$status $body_bytes_sent "$http_referer" '
                      '"$http_user_agent" "$http_x_forwarded_for"';

    access_log  /var/log/nginx/access.log  main;

    sendfile        on;
    keepalive_timeout  65;

    include /etc/nginx/conf.d/*.conf;
}
CONF
  cat > "$root/etc/nginx/conf.d/default.conf" <<'CONF'
server {
    listen       80;
    listen  [::]:80;
    server_name  localhost;

    location / {
        root   /usr/share/nginx/html;
        index  index.html index.htm;
    }

    error_page   500 502 503 504  /50x.html;
    location = /50x.html {
        root   /usr/share/nginx/html;
    }
}
CONF
  ln -sf /dev/stdout "$root/var/log/nginx/access.log"
  ln -sf /dev/stderr "$root/var/log/nginx/error.log"
  finish_tree "$root"
}

# slim_tree ROOT: what debian:trixie-slim leaves out of a minimal Debian, and
# keeps out of every later install (its dpkg configuration): documentation
# but the copyright files, manual and info pages, translations.
slim_tree() {
  local root=$1
  cat > "$root/etc/dpkg/dpkg.cfg.d/docker" <<'CONF'
path-exclude /usr/share/doc/*
path-include /usr/share/doc/*/copyright
path-exclude /usr/share/man/*
path-exclude /usr/share/groff/*
path-exclude /usr/share/info/*
path-exclude /usr/share/lintian/*
path-exclude /usr/share/linda/*
path-exclude /usr/share/locale/*
CONF
  find "$root/usr/share/doc" -mindepth 1 -not -name copyright -not -type d -delete
  find "$root/usr/share/doc" -mindepth 1 -type d -empty -delete
  rm -rf "$root"/usr/share/man/* "$root"/usr/share/groff/* "$root"/usr/share/info/* \
    "$root"/usr/share/lintian/* "$root"/usr/share/linda/* "$root"/usr/share/locale/*
}

# make_node_line_tree ROOT BUILD VERSION: node:24-trixie-slim, slim, with the
# official image's user node (uid and gid 1000).
make_node_line_tree() {
  local root=$1
  slim_tree "$root"
  make_node_tree "$@"
  chroot "$root" groupadd --gid 1000 node
  chroot "$root" useradd --uid 1000 --gid node --shell /bin/bash --create-home node
}

# make_distroless_tree ROOT FROM BUILD: the distroless Node.js image, from
# the tree FROM (a node tree): node in /nodejs/bin, the C and C++ libraries
# it needs, the certificates, and the users root, nonroot (65532) and nobody;
# no shell, no package manager.
make_distroless_tree() {
  local root=$1 from=$2 build=$3 lib
  mkdir -p "$root"/usr/lib/x86_64-linux-gnu "$root"/usr/lib64 "$root"/etc/ssl/certs "$root"/nodejs/bin \
    "$root"/tmp "$root"/root "$root"/home/nonroot
  ln -s usr/lib "$root/lib"
  ln -s usr/lib64 "$root/lib64"
  for lib in libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 libstdc++.so.6 libgcc_s.so.1; do
    cp -L "$from/usr/lib/x86_64-linux-gnu/$lib" "$root/usr/lib/x86_64-linux-gnu/"
  done
  cp -L "$from/usr/lib64/ld-linux-x86-64.so.2" "$root/usr/lib64/"
  cp -L "$from/etc/ssl/certs/ca-certificates.crt" "$root/etc/ssl/certs/"
  cp "$build/bin/node" "$root/nodejs/bin/node"
  printf '%s\n' 'root:x:0:0:root:/root:/sbin/nologin' 'nobody:x:65534:65534:nobody:/nonexistent:/sbin/nologin' \
    'nonroot:x:65532:65532:nonroot:/home/nonroot:/sbin/nologin' > "$root/etc/passwd"
  printf '%s\n' 'root:x:0:' 'nobody:x:65534:' 'nonroot:x:65532:' > "$root/etc/group"
  echo 'hosts: files dns' > "$root/etc/nsswitch.conf"
  chmod 1777 "$root/tmp"
  chmod 700 "$root/root"
  chown 65532:65532 "$root/home/nonroot"
}

# import_tree ROOT IMAGE CHANGE...: one-layer image from the tree.
import_tree() {
  local root=$1 image=$2; shift 2
  local label
  label=$(real_standin_label "$image")
  local changes=(--change "LABEL projektstart.standin=$label")
  local change
  for change in "$@"; do changes+=(--change "$change"); done
  podman rmi --force "$image" >/dev/null 2>&1 || true
  tar --numeric-owner -C "$root" -c . | podman import --quiet "${changes[@]}" - "$image" >/dev/null
}

# --- Node.js in the suite's store ---------------------------------------------

# The host-side checks run on one build, the node stand-in carries another;
# both are fetched from the npm registry only when missing.
node_host_version=$(real_node_version host)
node_image_version=$(real_node_version image)
node_host_build=$(real_node_ensure "$node_host_version")
node_image_build=$(real_node_ensure "$node_image_version")
node_line_version=$(real_node_version line)
node_line_build=$(real_node_ensure "$node_line_version")
log "host-side checks: $(real_node_describe "$node_host_build") ($node_host_build)"

need_node=1 need_nginx=1 need_node_line=1 need_runtime=1 need_nginx_line=1
real_standin_ok "$REAL_NODE_IMAGE" && need_node=0
real_standin_ok "$REAL_NGINX_IMAGE" && need_nginx=0
real_standin_ok "$REAL_NODE_LINE_IMAGE" && need_node_line=0
real_standin_ok "$REAL_NODE_RUNTIME_IMAGE" && need_runtime=0
real_standin_ok "$REAL_NGINX_LINE_IMAGE" && need_nginx_line=0
# The distroless stand-in is made from the node line's tree.
[ $need_runtime -eq 1 ] && need_node_line=1

if [ $((need_node + need_nginx + need_node_line + need_runtime + need_nginx_line)) -gt 0 ]; then
  started=$SECONDS
  mirror=$(debian_mirror)
  work="$REAL_STATE/work"
  rm -rf "$work"
  mkdir -p "$work"
  trap 'rm -rf "$work"' EXIT
  log "making the stand-in base images from Debian trixie ($mirror)"
  debootstrap --variant=minbase trixie "$work/base" "$mirror" > "$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2; log "debootstrap failed" >&2; exit 1; }
  pids=()
  if [ $need_node -eq 1 ]; then
    cp -a "$work/base" "$work/node"
    make_node_tree "$work/node" "$node_image_build" "$node_image_version" > "$work/node.log" 2>&1 &
    pids+=($!)
  fi
  if [ $need_nginx -eq 1 ]; then
    cp -a "$work/base" "$work/nginx"
    make_nginx_tree "$work/nginx" > "$work/nginx.log" 2>&1 &
    pids+=($!)
  fi
  if [ $need_node_line -eq 1 ]; then
    cp -a "$work/base" "$work/node-line"
    make_node_line_tree "$work/node-line" "$node_line_build" "$node_line_version" > "$work/node-line.log" 2>&1 &
    pids+=($!)
  fi
  if [ $need_nginx_line -eq 1 ]; then
    cp -a "$work/base" "$work/nginx-line"
    { slim_tree "$work/nginx-line" && make_nginx_tree "$work/nginx-line"; } > "$work/nginx-line.log" 2>&1 &
    pids+=($!)
  fi
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ $failed -eq 0 ] && [ $need_runtime -eq 1 ]; then
    make_distroless_tree "$work/runtime" "$work/node-line" "$node_line_build" > "$work/runtime.log" 2>&1 || failed=1
  fi
  if [ $failed -ne 0 ]; then
    for file in "$work"/node.log "$work"/nginx.log "$work"/node-line.log "$work"/nginx-line.log "$work"/runtime.log; do
      [ -e "$file" ] && tail -n 20 "$file" >&2
    done
    log "making the stand-in trees failed" >&2
    exit 1
  fi
  if [ $need_node -eq 1 ]; then
    import_tree "$work/node" "$REAL_NODE_IMAGE" "ENV NODE_VERSION=$node_image_version" 'CMD ["node"]'
  fi
  if [ $need_nginx -eq 1 ]; then
    import_tree "$work/nginx" "$REAL_NGINX_IMAGE" 'CMD ["nginx", "-g", "daemon off;"]' \
      'EXPOSE 80' 'STOPSIGNAL SIGQUIT'
  fi
  if [ $need_node_line -eq 1 ]; then
    import_tree "$work/node-line" "$REAL_NODE_LINE_IMAGE" "ENV NODE_VERSION=$node_line_version" 'CMD ["node"]'
  fi
  if [ $need_runtime -eq 1 ]; then
    import_tree "$work/runtime" "$REAL_NODE_RUNTIME_IMAGE" \
      'ENV PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin' \
      'ENV SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt' \
      'USER 65532' 'WORKDIR /home/nonroot' 'ENTRYPOINT ["/nodejs/bin/node"]'
  fi
  if [ $need_nginx_line -eq 1 ]; then
    import_tree "$work/nginx-line" "$REAL_NGINX_LINE_IMAGE" 'CMD ["nginx", "-g", "daemon off;"]' \
      'EXPOSE 80' 'STOPSIGNAL SIGQUIT'
  fi
  rm -rf "$work"
  log "stand-in images made in $((SECONDS - started)) s"
fi

# --- the package managers -----------------------------------------------------

# Installed with the store's Node.js and its npm, each into a folder of its own.
for manager in "${REAL_MANAGERS[@]}"; do
  store=$(PATH="$node_host_build/bin:$PATH" real_manager_ensure "$manager")
  log "$manager: $(cat "$store/.complete") ($store)"
done

# --- the editor -----------------------------------------------------------------

editor=$(real_code_server_ensure)
log "editor: $(real_code_server_describe "$editor") ($editor)"

# Both stand-ins start.
podman run --rm --network none "$REAL_NODE_IMAGE" node -e 'process.exit(0)'
podman run --rm --network none "$REAL_NGINX_IMAGE" nginx -t -q
podman run --rm --network none "$REAL_NODE_LINE_IMAGE" node -e 'process.exit(0)'
podman run --rm --network none "$REAL_NODE_RUNTIME_IMAGE" -e 'process.exit(process.getuid() === 65532 ? 0 : 1)'
podman run --rm --network none "$REAL_NGINX_LINE_IMAGE" nginx -t -q
log "ready: $(real_standin_node) in $REAL_NODE_IMAGE, nginx in $REAL_NGINX_IMAGE (store $REAL_STATE)"

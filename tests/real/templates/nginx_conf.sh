#!/bin/sh
# Runs the RUN instruction with which the medium Dockerfile writes its nginx
# site configuration in sh, with the configuration's path replaced by a
# temporary one, then checks the 27 lines and lets a real nginx test them.
#   nginx_conf.sh TEMPLATE_PRINT
set -eu
helper=$1

nginx=$(command -v nginx 2>/dev/null || true)
if [ -z "$nginx" ] && [ -x /usr/sbin/nginx ]; then nginx=/usr/sbin/nginx; fi
if [ -z "$nginx" ]; then
  echo "FAIL: nginx not found: install the Debian package nginx (apt-get install nginx)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$helper" MediumProjectDockerfileTemplate >"$tmp/Dockerfile"

# The RUN line and its continuation lines, as the Dockerfile holds them.
awk '/^\tRUN echo / { on = 1 } on { print; if ($0 !~ /\\$/) exit }' "$tmp/Dockerfile" >"$tmp/run.txt"
[ -s "$tmp/run.txt" ] || fail "no RUN echo instruction in the rendered Dockerfile"
sed -e 's/^\tRUN //' -e "s|/etc/nginx/conf.d/default.conf|$tmp/default.conf|g" "$tmp/run.txt" >"$tmp/run.sh"
grep -q /etc/nginx "$tmp/run.sh" && fail "the configuration path was not replaced everywhere"
sh "$tmp/run.sh" || fail "the RUN instruction failed in sh"

cat >"$tmp/expected.conf" <<'CONF'
server {
    listen 80;
    root /var/www/html;
    index index.html index.htm index.nginx-debian.html;
    location / {
        if ($uri = '/index.html') {
            add_header Cache-Control no-store always;
        }
        try_files $uri $uri/ /index.html;
    }
    location /service-worker.js {
        add_header Cache-Control "no-cache";
        proxy_cache_bypass $http_pragma;
        proxy_cache_revalidate on;
        expires off;
        access_log off;
    }
    location /api {
        proxy_set_header X-Real-IP $remote_addr;
        proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
        proxy_set_header X-NginX-Proxy true;
        proxy_pass http://127.0.0.1:8800;
        proxy_set_header Host $http_host;
        proxy_cache_bypass $http_upgrade;
        proxy_redirect off;
    }
}
CONF
lines=$(wc -l <"$tmp/default.conf")
[ "$lines" -eq 27 ] || fail "the configuration has $lines lines, not 27"
if grep -n '[\]' "$tmp/default.conf"; then fail "backslashes left in the configuration"; fi
diff -u "$tmp/expected.conf" "$tmp/default.conf" || fail "the configuration differs from the expected lines"
echo "ok   the RUN instruction writes the 27 lines"

# nginx -t opens the listening sockets, so the test run listens on a free
# high port instead of 80; everything it writes stays in the temporary folder.
cat >"$tmp/nginx.conf" <<CONF
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/error.log;
events { worker_connections 16; }
http {
    access_log $tmp/access.log;
    client_body_temp_path $tmp/client_body;
    proxy_temp_path $tmp/proxy;
    fastcgi_temp_path $tmp/fastcgi;
    uwsgi_temp_path $tmp/uwsgi;
    scgi_temp_path $tmp/scgi;
    include $tmp/site.conf;
}
CONF
port=$((20000 + $$ % 20000))
tries=0
while :; do
  sed "s/^    listen 80;\$/    listen $port;/" "$tmp/default.conf" >"$tmp/site.conf"
  grep -q "^    listen $port;\$" "$tmp/site.conf" || fail "no listen line to move to port $port"
  if "$nginx" -p "$tmp/" -c "$tmp/nginx.conf" -e "$tmp/error.log" -t >"$tmp/nginx.out" 2>&1; then
    cat "$tmp/nginx.out"
    echo "ok   nginx accepts the configuration (listening on $port for the test)"
    exit 0
  fi
  tries=$((tries + 1))
  if grep -q "Address already in use" "$tmp/nginx.out" && [ "$tries" -lt 20 ]; then
    port=$((port + 1))
    continue
  fi
  cat "$tmp/nginx.out" >&2
  fail "nginx -t refused the configuration"
done

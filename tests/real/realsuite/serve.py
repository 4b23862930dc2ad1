"""The checks that start servers on the host: the backend as the developer
starts it (the "Start Backend" task and the "Debug Backend" configuration),
the backend as the image starts it, and for a medium project nginx with the
site configuration that the Dockerfile writes.

Runs inside a network namespace of its own with only the loopback device
(and a mount and PID namespace, so that the built frontend can be mounted
where the configuration expects it and no server outlives the run), started
by prove.py through unshare. Usage: python3 -m realsuite.serve PLAN RESULTS
"""

import json
import os
import re
import subprocess
import sys

from .common import (Checks, Server, expect_body, expect_hello, free_port,
                     request, require, run_logged, tail, wait_until_answering)


class Plan:
    def __init__(self, data):
        self.__dict__.update(data)


def loopback_up():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)


def check_small_answers(port, plan, server):
    base = f"http://127.0.0.1:{port}"
    static_url = base + plan.static["prefix"] + plan.static["file"]
    wait_until_answering(static_url, server)
    expect_body(static_url, plan.static["file_body"].encode(), "the file put into the static folder")
    expect_body(base + "/no/such/page", plan.static["index_body"].encode(), "index.html (fallback)")


def check_medium_answers(port, server):
    url = f"http://127.0.0.1:{port}/api/hello"
    wait_until_answering(url, server)
    expect_hello(url)


def serve_and_check(plan, name, argv, cwd, env, port):
    server = Server(name, argv, cwd, env, os.path.join(plan.logs, f"{name}.log"))
    try:
        if plan.medium:
            check_medium_answers(port, server)
        else:
            check_small_answers(port, plan, server)
        require(server.running(), server.describe())
    finally:
        server.stop()


def start_backend_task(plan):
    require(plan.dev is not None, "tasks.json has no task 'Start Backend'")
    serve_and_check(plan, "start-backend-task", ["/bin/sh", "-c", plan.dev["command"]],
                    plan.dev["cwd"], plan.env, plan.backend_port)


def debug_backend_configuration(plan):
    require(plan.debug is not None, "launch.json has no configuration 'Debug Backend'")
    env = dict(plan.env)
    env.update(plan.debug["env"])
    serve_and_check(plan, "debug-backend", plan.debug["argv"], plan.debug["cwd"], env,
                    plan.backend_port)


def image_layout_backend(plan):
    require(plan.image is not None, "the Dockerfile gives no backend command")
    port = free_port()
    while port == plan.backend_port:
        port = free_port()
    env = dict(plan.env)
    env.update({"NODE_ENV": "production", "PORT": str(port)})
    serve_and_check(plan, "image-layout-backend", plan.image["argv"], plan.image["cwd"], env, port)


def nginx_main_conf(directory, site):
    for sub in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    path = os.path.join(directory, "nginx.conf")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(f"""daemon off;
worker_processes 1;
pid {directory}/nginx.pid;
error_log {directory}/error.log notice;
events {{
    worker_connections 64;
}}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log {directory}/access.log;
    client_body_temp_path {directory}/body;
    proxy_temp_path {directory}/proxy;
    fastcgi_temp_path {directory}/fastcgi;
    uwsgi_temp_path {directory}/uwsgi;
    scgi_temp_path {directory}/scgi;
    include {site};
}}
""")
    return path


def nginx_accepts(plan):
    directory = os.path.join(plan.work, "nginx-test")
    os.makedirs(directory, exist_ok=True)
    conf = nginx_main_conf(directory, plan.nginx["site"])
    log = os.path.join(plan.logs, "nginx-t.log")
    status, _ = run_logged(["nginx", "-e", os.path.join(directory, "error.log"), "-t", "-c", conf],
                           log, timeout=60)
    require(status == 0, f"nginx -t refuses the generated configuration:\n{tail(log)}")


def mount_frontend(build, target):
    """Puts the built frontend where the configuration's root expects it
    (in this process's own mount namespace; the machine sees nothing)."""
    if not os.path.isdir(target):
        parent = os.path.dirname(target)
        require(os.path.isdir(parent), f"neither {target} nor {parent} exists on this machine "
                "(Debian's nginx package makes /var/www/html: apt-get install nginx-light)")
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", parent], check=True, timeout=30)
        os.makedirs(target)
    subprocess.run(["mount", "--bind", build, target], check=True, timeout=30)


def nginx_serves(plan, checks):
    port = free_port()
    while port == plan.backend_port:
        port = free_port()
    directory = os.path.join(plan.work, "nginx-live")
    base = f"http://127.0.0.1:{port}"
    build = plan.nginx["build"]
    servers = []

    def read(name):
        with open(os.path.join(build, name), "rb") as handle:
            return handle.read()

    def started():
        with open(plan.nginx["site"], encoding="utf-8") as handle:
            site = handle.read()
        live_site, replaced = re.subn(r"(?m)^(\s*)listen\s+\S+;$",
                                      rf"\g<1>listen 127.0.0.1:{port};", site)
        require(replaced == 1, f"the configuration must have one listen line, it has {replaced}")
        os.makedirs(directory, exist_ok=True)
        live_path = os.path.join(directory, "default.conf")
        with open(live_path, "w", encoding="utf-8") as handle:
            handle.write(live_site)
        conf = nginx_main_conf(directory, live_path)
        mount_frontend(build, plan.nginx["root"])
        backend = Server("nginx-backend", plan.image["argv"], plan.image["cwd"], plan.env,
                         os.path.join(plan.logs, "nginx-backend.log"))
        servers.append(backend)
        nginx = Server("nginx", ["nginx", "-e", os.path.join(directory, "error.log"), "-c", conf],
                       "/", plan.env, os.path.join(plan.logs, "nginx.log"))
        servers.append(nginx)
        wait_until_answering(base + "/", nginx)
        wait_until_answering(f"http://127.0.0.1:{plan.backend_port}/api/hello", backend)

    try:
        if checks.run("nginx (listen line moved to a loopback port) and the backend start "
                      "as the image's CMD starts them", started) is None:
            return

        def root():
            expect_body(base + "/", read("index.html"), "the built index.html")

        def deep_link():
            expect_body(base + "/some/deep/link", read("index.html"), "index.html (fallback)")

        def asset():
            manifest = json.loads(read("asset-manifest.json"))
            main = manifest["files"]["main.js"]
            expect_body(base + main, read(main.lstrip("/")), f"the built {main}")

        def index_no_store():
            response = request(base + "/index.html")
            require(response.status == 200, f"GET /index.html: {response.describe()}")
            value = response.header("Cache-Control")
            require(value == "no-store", f"GET /index.html sends Cache-Control {value!r}, not 'no-store'")

        def service_worker():
            require(os.path.isfile(os.path.join(build, "service-worker.js")),
                    "the frontend build has no service-worker.js")
            response = expect_body(base + "/service-worker.js", read("service-worker.js"),
                                   "the built service-worker.js")
            value = response.header("Cache-Control")
            require(value == "no-cache", f"GET /service-worker.js sends Cache-Control {value!r}, not 'no-cache'")

        def api():
            expect_hello(base + "/api/hello")

        checks.run("nginx serves the built frontend at /", root)
        checks.run("nginx answers a deep link with index.html", deep_link)
        checks.run("nginx serves the built main script", asset)
        checks.run("nginx sends Cache-Control: no-store for /index.html", index_no_store)
        checks.run("nginx sends Cache-Control: no-cache for /service-worker.js", service_worker)
        checks.run("nginx proxies /api/hello to the backend", api)
    finally:
        for server in reversed(servers):
            server.stop()


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        plan = Plan(json.load(handle))
    checks = Checks(plan.kind)
    try:
        loopback_up()
        port = plan.backend_port
        checks.run(f"'Start Backend' task ({plan.dev['command'] if plan.dev else '?'}) answers on port {port}",
                   start_backend_task, plan)
        checks.run(f"'Debug Backend' configuration answers on port {port}", debug_backend_configuration, plan)
        checks.run("backend laid out as the image lays it out answers with NODE_ENV=production on PORT",
                   image_layout_backend, plan)
        if plan.medium:
            if plan.nginx is None:
                checks.skip_because("nginx serves the built frontend", plan.nginx_missing)
            elif checks.run("nginx -t accepts the configuration that the Dockerfile's RUN line writes",
                            nginx_accepts, plan) is not None:
                nginx_serves(plan, checks)
    finally:
        with open(sys.argv[2], "w", encoding="utf-8") as handle:
            json.dump(checks.results, handle)


if __name__ == "__main__":
    main()

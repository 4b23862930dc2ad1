"""The checks that start servers on the host: the backend as the developer
starts it (the "Start Backend" task and the "Debug Backend" configuration),
the backend as the image starts it, and for a medium project nginx with the
site configuration that the Dockerfile writes and the frontend's development
server (its "Start Frontend" task) proxying /api to the backend; a Vite
frontend is rendered from its dev server in chromium too.

The "Start Backend" task is a background task: the editor waits for a line
of the server that its problem matcher's endsPattern matches before it starts
the tasks that depend on it. The patterns are evaluated by node's own
regular-expression engine, as the editor evaluates them, against the lines
the backend has printed by the time it answers.

Runs inside a network namespace of its own with only the loopback device
(and a mount and PID namespace, so that the built frontend can be mounted
where the configuration expects it and no server outlives the run), started
by prove.py through unshare. Usage: python3 -m realsuite.serve PLAN RESULTS
"""

import json
import os
import re
import shlex
import subprocess
import sys
import time

from . import browser
from .common import (CheckFailed, Checks, Server, expect_body, expect_hello, free_port,
                     read_text, request, require, run_logged, tail, wait_until_answering)


class Plan:
    def __init__(self, data):
        self.__dict__.update(data)


def loopback_up():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)


# How often a starting server is asked before it counts as not answering
# (every half second; a server that ends stops the wait at once). ts-node
# compiles the backend at its start, which takes over a minute on two busy
# cores.
START_ATTEMPTS = 480


def check_small_answers(port, plan, server):
    base = f"http://127.0.0.1:{port}"
    static_url = base + plan.static["prefix"] + plan.static["file"]
    wait_until_answering(static_url, server, attempts=START_ATTEMPTS)
    expect_body(static_url, plan.static["file_body"].encode(), "the file put into the static folder")
    expect_body(base + "/no/such/page", plan.static["index_body"].encode(), "index.html (fallback)")


def check_medium_answers(port, server):
    url = f"http://127.0.0.1:{port}/api/hello"
    wait_until_answering(url, server, attempts=START_ATTEMPTS)
    expect_hello(url)


def serve_and_check(plan, name, argv, cwd, env, port):
    """Starts a server, checks its answers; returns the lines it printed until then."""
    server = Server(name, argv, cwd, env, os.path.join(plan.logs, f"{name}.log"))
    try:
        if plan.medium:
            check_medium_answers(port, server)
        else:
            check_small_answers(port, plan, server)
        require(server.running(), server.describe())
        return printed_lines(server)
    finally:
        server.stop()


def printed_lines(server):
    """The lines a server has printed so far (without the log's command line)."""
    return read_text(server.log).splitlines()[1:]


MATCH_SCRIPT = r"""
const data = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const found = {};
for (const [name, pattern] of Object.entries(data.patterns)) {
  const expression = new RegExp(pattern);
  found[name] = data.lines.filter((line) => expression.test(line));
}
process.stdout.write(JSON.stringify(found));
"""


def javascript_matches(patterns, lines):
    """For each named pattern, the lines that node's RegExp matches."""
    completed = subprocess.run(["node", "-e", MATCH_SCRIPT], input=json.dumps(
        {"patterns": patterns, "lines": lines}), capture_output=True, text=True, timeout=60)
    require(completed.returncode == 0, f"node could not evaluate the patterns {patterns}:\n"
            f"{completed.stderr.strip()}")
    return json.loads(completed.stdout)


def background_patterns_match(plan, lines):
    background = plan.dev.get("background") or {}
    patterns = {name: background[name] for name in ("beginsPattern", "endsPattern")
                if isinstance(background.get(name), str)}
    require("endsPattern" in patterns, f"the task's problemMatcher has no background endsPattern: {background}")
    found = javascript_matches(patterns, lines)
    problems = [f"{name} {pattern!r} matches none of the lines the backend printed"
                for name, pattern in patterns.items() if not found[name]]
    require(not problems, "\n".join(problems) + "; the lines:\n" + "\n".join(lines[-20:]))


def start_backend_task(plan):
    require(plan.dev is not None, "tasks.json has no task 'Start Backend'")
    return serve_and_check(plan, "start-backend-task", ["/bin/sh", "-c", plan.dev["command"]],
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
    # Where the site names its own folders for temporary files (a run with
    # answer options, whose nginx runs without root rights, in /tmp), they
    # are taken into this folder, in a copy of the site.
    with open(site, encoding="utf-8") as handle:
        text = handle.read()
    named = set(re.findall(r"(?m)^\s*(\w+_temp_path)\s", text))
    if named:
        site = os.path.join(directory, "site.conf")
        with open(site, "w", encoding="utf-8") as handle:
            handle.write(re.sub(r"(?m)^(\s*\w+_temp_path\s+)/tmp/", lambda m: m.group(1) + directory + "/", text))
    temp_paths = "".join(f"    {kind}_temp_path {directory}/{folder};\n"
                         for kind, folder in (("client_body", "body"), ("proxy", "proxy"), ("fastcgi", "fastcgi"),
                                              ("uwsgi", "uwsgi"), ("scgi", "scgi"))
                         if f"{kind}_temp_path" not in named)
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
{temp_paths}    include {site};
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
    vite = plan.nginx.get("tool") == "vite"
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
        wait_until_answering(base + "/", nginx, attempts=START_ATTEMPTS)
        wait_until_answering(f"http://127.0.0.1:{plan.backend_port}/api/hello", backend,
                             attempts=START_ATTEMPTS)

    try:
        if checks.run("nginx (listen line moved to a loopback port) and the backend start "
                      "as the image's CMD starts them", started) is None:
            return

        def root():
            expect_body(base + "/", read("index.html"), "the built index.html")

        def deep_link():
            expect_body(base + "/some/deep/link", read("index.html"), "index.html (fallback)")

        def asset():
            if vite:
                found = re.findall(r'src="(/assets/[^"]+\.js)"', read("index.html").decode())
                require(len(found) == 1, f"the built index.html names the scripts {found}, not one")
                main = found[0]
            else:
                manifest = json.loads(read("asset-manifest.json"))
                main = manifest["files"]["main.js"]
            expect_body(base + main, read(main.lstrip("/")), f"the built {main}")

        def index_no_store():
            response = request(base + "/index.html")
            require(response.status == 200, f"GET /index.html: {response.describe()}")
            value = response.header("Cache-Control")
            require(value == "no-store", f"GET /index.html sends Cache-Control {value!r}, not 'no-store'")

        def no_cache(name):
            require(os.path.isfile(os.path.join(build, name)), f"the frontend build has no {name}")
            response = expect_body(base + "/" + name, read(name), f"the built {name}")
            value = response.header("Cache-Control")
            require(value == "no-cache", f"GET /{name} sends Cache-Control {value!r}, not 'no-cache'")
            return response

        def manifest():
            kind = no_cache("manifest.webmanifest").header("Content-Type") or ""
            require(kind.startswith("application/manifest+json"),
                    f"GET /manifest.webmanifest sends Content-Type {kind!r}, not application/manifest+json")

        def api():
            expect_hello(base + "/api/hello")

        checks.run("nginx serves the built frontend at /", root)
        checks.run("nginx answers a deep link with index.html", deep_link)
        checks.run("nginx serves the built main script", asset)
        checks.run("nginx sends Cache-Control: no-store for /index.html", index_no_store)
        worker = "sw.js" if vite else "service-worker.js"
        checks.run(f"nginx sends Cache-Control: no-cache for /{worker}", no_cache, worker)
        if vite:
            checks.run("nginx sends Cache-Control: no-cache and the manifest's type for /manifest.webmanifest",
                       manifest)
        checks.run("nginx proxies /api/hello to the backend", api)
    finally:
        for server in reversed(servers):
            server.stop()


# --- the frontend's development server ------------------------------------------

PRIVATE_ADDRESS = "10.213.0.1"
PEER_ADDRESS = "10.213.0.2"


class PrivateAddress:
    """A veth pair whose one end, in this namespace, has a private IPv4
    address; the other end lives in a namespace of its own that a sleeping
    process holds (the pair goes away with it). create-react-app's dev server
    looks for such an address among the network interfaces."""

    def __init__(self):
        self.holder = subprocess.Popen(["unshare", "--net", "sleep", "infinity"],
                                       stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            own = os.readlink("/proc/self/ns/net")
            for _ in range(100):
                if os.readlink(f"/proc/{self.holder.pid}/ns/net") != own:
                    break
                time.sleep(0.05)
            else:
                raise CheckFailed("the peer's network namespace was not made")
            peer = ["nsenter", "-t", str(self.holder.pid), "-n"]
            for argv in (["ip", "link", "add", "ps-front", "type", "veth", "peer", "name", "ps-peer",
                          "netns", str(self.holder.pid)],
                         ["ip", "addr", "add", f"{PRIVATE_ADDRESS}/30", "dev", "ps-front"],
                         ["ip", "link", "set", "ps-front", "up"],
                         peer + ["ip", "addr", "add", f"{PEER_ADDRESS}/30", "dev", "ps-peer"],
                         peer + ["ip", "link", "set", "ps-peer", "up"]):
                completed = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                                           text=True, timeout=30)
                require(completed.returncode == 0, f"{shlex.join(argv)}: {completed.stderr.strip()}")
        except BaseException:
            self.remove()
            raise

    def remove(self):
        if self.holder.poll() is None:
            self.holder.kill()
        self.holder.wait(timeout=30)


class DevServer(Server):
    """A server whose standard input stays open: create-react-app's dev
    server ends as soon as its input ends (as when its terminal closes)."""

    def __init__(self, name, command, cwd, env, log):
        super().__init__(name, command, cwd, env, log, stdin=subprocess.PIPE)

    def stop(self):
        if self.process.stdin:
            self.process.stdin.close()
        super().stop()


def wait_for_dev_server(front, dev, attempts=600, pause=0.5):
    """Requests the chosen port until the dev server answers there; gives up
    at once when the server ends or answers on the default port instead.
    Returns the answer and the lines the server had printed before the last
    request that it did not answer."""
    url = f"http://127.0.0.1:{front['port']}/"
    last = None
    unanswered = []
    for attempt in range(attempts):
        printed = printed_lines(dev)
        last = request(url, timeout=3)
        if last.status == 200:
            return last, unanswered
        unanswered = printed
        require(dev.running(), f"GET {url} was not answered: {last.describe()}\n{dev.describe()}")
        if attempt % 10 == 9:
            default = request(f"http://127.0.0.1:{front['default_port']}/", timeout=3)
            require(default.status == 0, f"the dev server answers on the default port {front['default_port']} "
                    f"instead of the chosen port {front['port']}:\n{dev.describe()}")
        time.sleep(pause)
    raise CheckFailed(f"GET {url} was not answered with 200: last {last.describe()}\n{dev.describe()}")


def render_from_dev_server(plan, port):
    """chromium shows the app that the dev server serves, and the page's own
    fetch('/api/hello') goes through the dev server's proxy to the backend."""
    chromium = browser.Browser(plan.work, os.path.join(plan.logs, "chromium-dev-server.log"))
    try:
        page = chromium.open(f"http://127.0.0.1:{port}/")
        page.wait_for("document.getElementById('root') && "
                      "document.getElementById('root').innerText.includes('Get started')",
                      "the app's own text 'Get started' is not rendered", attempts=240)
        answer = page.evaluate("fetch('/api/hello').then((response) => response.json())")
        require(answer == {"message": "Hello from the backend!"}, f"fetch('/api/hello') in the page: {answer}")
        browser.no_errors(page)
    finally:
        chromium.stop()


def frontend_dev_server(plan, checks):
    front = plan.frontend
    vite = front.get("tool") == "vite"
    servers = []
    address = None
    early = []

    def started():
        nonlocal address, early
        require(plan.dev is not None, "tasks.json has no task 'Start Backend'")
        if not vite:
            address = PrivateAddress()
        backend = Server("dev-backend", ["/bin/sh", "-c", plan.dev["command"]], plan.dev["cwd"], plan.env,
                         os.path.join(plan.logs, "dev-backend.log"))
        servers.append(backend)
        wait_until_answering(f"http://127.0.0.1:{plan.backend_port}/api/hello", backend,
                             attempts=START_ATTEMPTS)
        env = {key: value for key, value in plan.env.items() if key not in ("PORT", "CI")}
        dev = DevServer("frontend-dev-server", front["command"], front["cwd"], env,
                        os.path.join(plan.logs, "frontend-dev-server.log"))
        servers.append(dev)
        response, early = wait_for_dev_server(front, dev)
        require(b'<div id="root">' in response.body,
                f"the dev server's / is not the app's page: {response.describe()}")
        require(dev.running(), dev.describe())

    try:
        name = (f"'{front['command']}' in frontend, no PORT given, listens on the chosen frontend port "
                f"{front['port']}" + ("" if vite else f" (namespace with the private address {PRIVATE_ADDRESS})"))
        if checks.run(name, started) is None:
            return

        def proxied():
            expect_hello(f"http://127.0.0.1:{front['port']}/api/hello")

        def not_default():
            response = request(f"http://127.0.0.1:{front['default_port']}/", timeout=3)
            require(response.status == 0, f"something answers on the default port {front['default_port']} "
                    f"as well: {response.describe()}")

        def ready_signal():
            # The editor starts what waits for the task (the browser of
            # "Debug Frontend") on the first line that the endsPattern matches.
            ends = (front.get("background") or {}).get("endsPattern")
            require(isinstance(ends, str), f"the task's problemMatcher has no background endsPattern: {front}")
            found = javascript_matches({"endsPattern": ends}, early)["endsPattern"]
            require(not found, f"endsPattern {ends!r} matches lines printed before the dev server answered: {found}")
            time.sleep(1)
            lines = printed_lines(servers[-1])
            found = javascript_matches({"endsPattern": ends}, lines)["endsPattern"]
            require(found, f"endsPattern {ends!r} matches none of the lines the dev server printed once it "
                    "answered:\n" + "\n".join(lines[-20:]))

        checks.run("the 'Start Frontend' task's endsPattern (JavaScript RegExp) matches no line the dev server "
                   "printed before it answered, and a line printed once it answers", ready_signal)
        checks.run("the frontend's dev server proxies /api/hello to the running backend", proxied)
        checks.run(f"the frontend's dev server does not listen on its tool's default port "
                   f"{front['default_port']}", not_default)
        if vite:
            checks.run("chromium renders the app from the dev server, and its fetch('/api/hello') is answered "
                       "through the dev server's proxy, with no error in the page", render_from_dev_server, plan,
                       front["port"])
    finally:
        for server in reversed(servers):
            server.stop()
        if address is not None:
            address.remove()


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        plan = Plan(json.load(handle))
    checks = Checks(plan.kind)
    try:
        loopback_up()
        port = plan.backend_port
        lines = checks.run(f"'Start Backend' task ({plan.dev['command'] if plan.dev else '?'}) answers "
                           f"on port {port}", start_backend_task, plan)
        if lines:
            checks.run("the 'Start Backend' task's beginsPattern and endsPattern (JavaScript RegExp) match "
                       "lines the backend printed once it listened", background_patterns_match, plan, lines)
        else:
            checks.skip_because("the 'Start Backend' task's background patterns match its lines",
                                "the task's backend did not answer")
        checks.run(f"'Debug Backend' configuration answers on port {port}", debug_backend_configuration, plan)
        checks.run("backend laid out as the image lays it out answers with NODE_ENV=production on PORT",
                   image_layout_backend, plan)
        if plan.medium:
            if plan.nginx is None:
                checks.skip_because("nginx serves the built frontend", plan.nginx_missing)
            elif checks.run("nginx -t accepts the configuration that the Dockerfile's RUN line writes",
                            nginx_accepts, plan) is not None:
                nginx_serves(plan, checks)
            if plan.frontend is None:
                checks.skip_because("the frontend's dev server listens on the chosen port",
                                    "no 'Start Frontend' task")
            else:
                frontend_dev_server(plan, checks)
    finally:
        with open(sys.argv[2], "w", encoding="utf-8") as handle:
            json.dump(checks.results, handle)


if __name__ == "__main__":
    main()

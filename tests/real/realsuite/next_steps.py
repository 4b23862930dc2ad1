"""The first minutes after a run, with the real tools: a project made with
answer options and --git is one Git repository with one commit of what the
run made, nothing of it left unstaged or ignored; the backend's own scripts
build it (leaving git nothing to show), test it (no test yet, then a test of
the user's in a copy) and start the built backend; and every command of the
block of next steps that the run printed, run exactly as printed, works.

The project is the kind's steps project, made by real.make.KIND with a name
and ports of its own (so no other test's container, image or port is in the
way) and the suite's Git identity (make.py), copied into the test's own
folder; git runs with a global configuration file of the test's own with the
same identity (GIT_CONFIG_GLOBAL). Each
printed line is given to /bin/sh as it stands, in the project's folder; what
it is for (its comment) decides what is checked:

- a development server (the backend, the medium frontend, Metro) runs in
  network, mount and PID namespaces of its own with only the loopback device
  (and for create-react-app's dev server the private address it asks for),
  and must answer at the address the line names; the backend's dev server
  must restart when its src/index.ts changes and answer again;
- docker is podman here: a `docker` first on PATH runs `podman` with the same
  words, `docker compose` runs `podman-compose`, which finds the image of the
  printed `docker build` tagged as it names its service's build, so that
  nothing is built twice (the Compose file's build is the same: its context
  "." and Dockerfile are what the project check's structure check of
  docker-compose.yml asks for); a build and a run get the CPUs that the
  suite may use (the container's cgroup would give it all); a build gets --pull=never
  (the base images are the suite's local stand-ins), and a build and a run
  get the run's label, by which everything is removed at the end, and no
  build keeps or takes cached layers (BUILDAH_LAYERS=false). The
  started image must answer at the address the line names (its port
  published on 127.0.0.1); Compose must start the container named in the
  file on the network "Backend", answering on its port there (the kinds take
  turns through the lock that the Compose checks of the suite take);
- `code` is code-server from the suite's store, which must open the folder
  that the line names.

Run through tests/real/run.sh (steps KIND ...), which checks the tools and
sets up podman; inside the namespaces (a next step's server, npm start):
  python3 -m realsuite.next_steps serve|start PLAN RESULT
"""

import fcntl
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import time
import uuid

from . import compose, images
from .common import (CheckFailed, Run, Server, clean_env, copy_made, free_port, made, read_text, request, require,
                     run_logged, say, tail, wait_until_answering)
from .make import IDENTITY, git_config
from .prove import SUM_SOURCE, SUM_TEST

SUITE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADING = "Nächste Schritte im Projektordner:"
APP = "MyReactNativeApp"
# How often a starting server is asked (every half second) before it counts
# as not answering: ts-node compiles the backend at its start, which takes
# over a minute on two busy cores, and so does the first compile of
# create-react-app's dev server.
START_ATTEMPTS = 600
# How long npm start and its backend may take to end on SIGTERM.
STOP_SECONDS = 10

DOCKER = """#!/bin/sh
# docker as the real suite maps it onto podman.
case "$1" in
  compose) shift; exec podman-compose "$@" ;;
  build) shift; exec podman build --pull=never --cpuset-cpus "$REALSUITE_CPUS" --label "projektstart.real.run=$REALSUITE_RUN" "$@" ;;
  run) shift; exec podman run --cpuset-cpus "$REALSUITE_CPUS" --label "projektstart.real.run=$REALSUITE_RUN" "$@" ;;
  *) exec podman "$@" ;;
esac
"""

CODE = """#!/bin/sh
# code as the real suite maps it onto code-server: a server on a loopback
# port that opens the folder it is given.
PATH="$REALSUITE_CODE_SERVER/node/bin:$PATH"
exec "$REALSUITE_CODE_SERVER/bin/code-server" --auth none --bind-addr "127.0.0.1:$REALSUITE_CODE_PORT" \\
  --disable-telemetry --disable-update-check --disable-workspace-trust \\
  --user-data-dir "$REALSUITE_CODE_HOME/user-data" --extensions-dir "$REALSUITE_CODE_HOME/extensions" "$@"
"""


def printed_block(output):
    """The lines of the block of next steps, as printed (without their
    indentation)."""
    lines = output.splitlines()
    require(HEADING in lines, f"the run printed no line {HEADING!r}")
    start = lines.index(HEADING) + 1
    require(start >= 2 and lines[start - 2] == "", "the block does not start with an empty line")
    block = []
    for line in lines[start:]:
        if not line.startswith("  "):
            break
        block.append(line[2:])
    require(block, "the block holds no command")
    require(start + len(block) == len(lines), f"the block is not the end of the output: "
            f"{lines[start + len(block):]}")
    return block


def address_of(line):
    """The local address that a line's comment names, if any."""
    found = re.search(r"http://localhost:(\d+)(/\S*)?$", line)
    return (int(found.group(1)), found.group(2) or "/") if found else None


class NextSteps(Run):
    def __init__(self, kind, program, folder, work, code_server):
        super().__init__(f"next-steps-{kind}", program, folder, work)
        self.kind = kind
        self.option, _, self.server = kind.partition("-")
        self.code_server = code_server
        self.run_id = f"next-steps-{kind}-{uuid.uuid4().hex[:10]}"
        self.name = ""
        self.project = ""
        self.repository = ""
        self.ports = {}
        self.token = uuid.uuid4().hex
        self.output = ""
        self.bin = os.path.join(work, "bin")
        self.compose_lock = None

    def env(self):
        env = clean_env({"npm_config_cache": self.cache}, drop=("NODE_ENV", "PORT", "CI"))
        env["PATH"] = self.bin + os.pathsep + env["PATH"]
        env["GIT_CONFIG_GLOBAL"] = os.path.join(self.work, "gitconfig")
        env["GIT_CONFIG_NOSYSTEM"] = "1"
        env["REALSUITE_RUN"] = self.run_id
        env["REALSUITE_CPUS"] = images.cpus()
        # No build keeps or takes cached layers (podman-compose's own builds
        # included): the store is shared by the kinds, whose removals would
        # pull a cached layer from under a build.
        env["BUILDAH_LAYERS"] = "false"
        env["REALSUITE_CODE_SERVER"] = self.code_server
        env["REALSUITE_CODE_HOME"] = os.path.join(self.work, "code-server")
        return env

    # --- the project as made -------------------------------------------------------

    def copy_project(self):
        record = made(self.folder, self.kind)
        steps = record.get("steps") or {}
        source = record["projects"].get("steps")
        require(source and "output" in steps, f"real.make.{self.kind} made no steps project")
        self.name, self.ports, self.output = steps["name"], steps["ports"], steps["output"]
        self.project = os.path.join(self.work, self.name)
        self.repository = os.path.join(self.project, APP) if self.option == "c" else self.project
        copy_made(source, self.project)

    # --- the repository -----------------------------------------------------------

    def git(self, *words):
        completed = subprocess.run(["git", *words], cwd=self.repository, env=self.env(), stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=120)
        require(completed.returncode == 0, f"git {shlex.join(words)} ended with status {completed.returncode}: "
                f"{completed.stderr.strip()}")
        return completed.stdout

    def version(self):
        completed = subprocess.run([self.program, "--version"], capture_output=True, text=True, timeout=60)
        require(completed.returncode == 0, f"projektstart --version ended with status {completed.returncode}")
        return completed.stdout.strip().split()[-1]

    def one_commit(self):
        message = f"Projekt angelegt mit projektstart {self.version()}"
        wanted = f"Git-Repository angelegt{' in ' + APP if self.option == 'c' else ''}, erster Commit: \"{message}\"."
        require(wanted in self.output.splitlines(), f"the run did not say {wanted!r}")
        count = self.git("rev-list", "--count", "HEAD").strip()
        require(count == "1", f"the repository has {count} commits, not one")
        subject, author = self.git("log", "-1", "--format=%s%n%an <%ae>").splitlines()
        require(subject == message, f"the commit's message is {subject!r}, not {message!r}")
        require(author == f"{IDENTITY[0]} <{IDENTITY[1]}>", f"the commit's author is {author!r}")

    def nothing_left(self):
        status = self.git("status", "--porcelain", "--untracked-files=all")
        require(status == "", f"git status --porcelain is not empty after the run:\n{status[:2000]}")

    def nothing_ignored(self):
        ignored = self.git("ls-files", "--cached", "--ignored", "--exclude-standard")
        require(ignored == "", f"the commit holds paths that the ignore lists leave out:\n{ignored[:2000]}")
        paths = self.git("ls-files").splitlines()
        require(paths, "the commit holds no file")
        packages = [path for path in paths if "node_modules" in path.split("/")]
        require(not packages, f"the commit holds installed packages: {packages[:10]}")
        # The image is built from the lockfile the run made (npm ci).
        locks = [] if self.option == "c" else ["backend/package-lock.json"]
        missing = [lock for lock in locks if lock not in paths]
        require(not missing, f"the commit does not hold {missing}, which the image is built from")

    def clean_after_a_build(self):
        """The backend's build script (the project's own tsc, as the image
        builds it) writes backend/dist/index.js and leaves nothing for git to
        show: backend/dist is ignored."""
        backend = os.path.join(self.project, "backend")
        status, _, log = self.npm_in(backend, ["run", "build"], "npm-run-build.log")
        require(status == 0 and os.path.isfile(os.path.join(backend, "dist", "index.js")),
                f"npm run build in backend ended with status {status}, or wrote no dist/index.js:\n{tail(log, 30)}")
        status = self.git("status", "--porcelain", "--untracked-files=all")
        require(status == "", f"git status --porcelain is not empty after the backend's build:\n{status[:2000]}")

    # --- the backend's own scripts ---------------------------------------------------

    def npm_in(self, folder, words, log_name):
        """npm with words in folder, its output in the log log_name: (status,
        output, log)."""
        log = self.log(log_name)
        status, output = run_logged(["npm", *words], log, cwd=folder, env=self.env(), timeout=600)
        return status, output, log

    def no_test_yet(self):
        """npm test (jest) on the backend as made: jest finds no test and says
        so with status 1, rather than passing with nothing run, and writes
        nothing that git would show."""
        status, output, log = self.npm_in(os.path.join(self.project, "backend"), ["test"], "npm-test-none.log")
        require(status == 1 and "No tests found, exiting with code 1" in output,
                f"npm test in backend as made ended with status {status}, not 1 with 'No tests found, exiting "
                f"with code 1':\n{tail(log, 20)}")
        left = self.git("status", "--porcelain", "--untracked-files=all")
        require(left == "", f"git status --porcelain is not empty after npm test:\n{left[:2000]}")

    def test_passes(self):
        """npm test on a copy of the backend (installed packages and all) with
        a TypeScript module and its test added below src, as a user adds one:
        jest runs it through ts-jest and it passes."""
        backend = os.path.join(self.work, "with-test", "backend")
        copy_made(os.path.join(self.project, "backend"), backend)
        token = uuid.uuid4().hex[:8]
        for name, text in (("sum.ts", SUM_SOURCE), ("sum.test.ts", SUM_TEST.replace("{token}", token))):
            with open(os.path.join(backend, "src", name), "w", encoding="utf-8") as handle:
                handle.write(text)
        status, output, log = self.npm_in(backend, ["test"], "npm-test-sum.log")
        problems = [] if status == 0 else [f"npm test ended with status {status}"]
        if not re.search(r"(?m)^PASS\s+src/sum\.test\.ts", output):
            problems.append("jest's output has no line 'PASS src/sum.test.ts'")
        if f"sum adds {token}" not in output:
            problems.append(f"jest's output does not name the test 'sum adds {token}'")
        if not re.search(r"(?m)^Tests:\s+1 passed, 1 total", output):
            problems.append("jest's output has no line 'Tests: 1 passed, 1 total'")
        require(not problems, "\n".join(problems) + f"\n{tail(log, 30)}")

    def built_backend_starts(self):
        """npm start (the built backend, after npm run build) in network, mount
        and PID namespaces of its own, with NODE_ENV=production and a PORT
        other than the project's: it answers there and ends on SIGTERM."""
        port = free_port()
        while port == self.ports.get("backend"):
            port = free_port()
        medium = self.option == "b"
        plan = {"cwd": os.path.join(self.project, "backend"), "env": self.env(), "port": port,
                "path": "/api/hello" if medium else "/healthz", "medium": medium,
                "log": self.log("npm-start.log"), "attempts": START_ATTEMPTS}
        said = self.in_namespaces("start", "npm-start", plan)
        say(self.label, f"  ({said})")

    def backend_scripts(self, built):
        """The backend's scripts besides its build (the next steps start its
        dev script): its test script without a test and with one, and its
        start script on the built backend."""
        self.checks.run("npm test in backend as made reports 'No tests found, exiting with code 1' and ends with "
                        "status 1; git status --porcelain stays empty", self.no_test_yet)
        self.checks.run("npm test passes in a copy of backend with a TypeScript test added (src/sum.ts, "
                        "src/sum.test.ts)", self.test_passes)
        name = ("npm start (node dist/index.js) with NODE_ENV=production answers on the PORT given; SIGTERM to "
                "its process group ends npm and the backend, every process of its session")
        if built:
            self.checks.run(name, self.built_backend_starts)
        else:
            self.checks.skip_because(name, "npm run build failed")

    def one_repository(self):
        found = []
        for folder, names, _ in os.walk(self.project):
            names[:] = [name for name in names if name != "node_modules"]
            if ".git" in names:
                found.append(os.path.relpath(os.path.join(folder, ".git"), self.project))
                names.remove(".git")
        wanted = [os.path.join(APP, ".git")] if self.option == "c" else [".git"]
        require(found == wanted, f"the project holds the repositories {found}, not {wanted}")

    # --- the next steps ------------------------------------------------------------

    def write_tools(self):
        os.makedirs(self.bin)
        for name, text in (("docker", DOCKER), ("code", CODE)):
            path = os.path.join(self.bin, name)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
            os.chmod(path, 0o755)
        git_config(os.path.join(self.work, "gitconfig"))

    def static_probe(self):
        """An index.html in the small backend's static folder (after the
        repository's checks), which the backend and the image serve."""
        body = f"<!doctype html><title>{self.name}</title><p>next steps {self.token}</p>\n"
        with open(os.path.join(self.project, "backend", "src", "static", "index.html"), "w",
                  encoding="utf-8") as handle:
            handle.write(body)
        return body.encode()

    def in_namespace(self, index, line, address):
        """Runs a development server's line in namespaces of its own."""
        plan = {"line": line, "cwd": self.project, "env": self.env(), "port": address[0], "path": address[1],
                "private_address": "(cd frontend " in line and "vite" not in self.kind,
                "log": self.log(f"step-{index}.log"), "kind": self.kind, "option": self.option,
                "index_body": self.index_body.decode(), "attempts": START_ATTEMPTS}
        self.in_namespaces("serve", f"serve-{index}", plan)

    def in_namespaces(self, mode, name, plan):
        """Runs this module's mode (serve or start) on plan in network, mount
        and PID namespaces of its own; what it said when it passed."""
        plan_path = os.path.join(self.work, f"{name}.json")
        result_path = os.path.join(self.work, f"{name}-result.json")
        with open(plan_path, "w", encoding="utf-8") as handle:
            json.dump(plan, handle)
        env = dict(os.environ)
        env["PYTHONPATH"] = SUITE_DIR
        argv = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                "--propagation", "private", sys.executable, "-m", "realsuite.next_steps", mode,
                plan_path, result_path]
        completed = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, timeout=1200)
        result = {}
        if os.path.isfile(result_path):
            with open(result_path, encoding="utf-8") as handle:
                result = json.load(handle)
        require(completed.returncode == 0 and result.get("passed"),
                result.get("failure", f"the namespace ended with status {completed.returncode}"))
        return result.get("said", "")

    def to_its_end(self, index, line, timeout=2400):
        log = self.log(f"step-{index}.log")
        with images.hold_podman():
            status, _ = run_logged(line, log, cwd=self.project, env=self.env(), timeout=timeout, shell=True)
        require(status == 0, f"{line!r} ended with status {status}:\n{tail(log, 30)}")

    def image_answers(self, index, line, address):
        """Starts the image as the line does, asks it, and stops it as a user
        does, with Control-C: the container ends and is removed (--rm)."""
        server = None
        label = f"label=projektstart.real.run={self.run_id}"
        with images.hold_podman():
            try:
                server = Server(f"step-{index}", line, self.project, self.env(), self.log(f"step-{index}.log"))
                base = f"http://127.0.0.1:{address[0]}"
                response = wait_until_answering(base + address[1], server, attempts=START_ATTEMPTS)
                if self.option == "a":
                    require(response.body == self.index_body,
                            f"the image does not serve the static folder's index.html: {response.describe()}")
                else:
                    require(b'<div id="root">' in response.body,
                            f"the image does not serve the built frontend: {response.describe()}")
                    # The backend starts beside nginx and may answer later.
                    hello = wait_until_answering(base + "/api/hello", server, attempts=START_ATTEMPTS)
                    require(b'"Hello from the backend!"' in hello.body,
                            f"the image's nginx does not pass /api/hello to the backend: {hello.describe()}")
                os.killpg(server.process.pid, signal.SIGINT)
                try:
                    server.process.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    raise CheckFailed(f"{line!r} did not end on Control-C within 60 s")
                left = []
                for _ in range(60):
                    left = images.podman("ps", "--all", "--quiet", "--filter", label).stdout.split()
                    if not left:
                        break
                    time.sleep(0.5)
                require(not left, f"the container of {line!r} was still there 30 s after it ended: {left}")
            finally:
                if server is not None:
                    server.stop()
                left = images.podman("ps", "--all", "--quiet", "--filter", label).stdout.split()
                if left:
                    images.podman("rm", "--force", *left, timeout=120)

    def take_compose_turn(self):
        """The suite's Compose checks take turns: they share the network
        "Backend". Whoever holds the turn first removes what a stopped run
        left of it."""
        self.compose_lock = open(compose.lock_path(), "w")
        fcntl.flock(self.compose_lock, fcntl.LOCK_EX)
        if images.podman("network", "exists", compose.NETWORK).returncode == 0:
            images.podman("network", "rm", "--force", compose.NETWORK, timeout=120)

    def end_compose_turn(self):
        if self.compose_lock is None:
            return
        try:
            run_logged(["podman-compose", "down"], self.log("compose-down.log"), cwd=self.project,
                       env=self.env(), timeout=300)
            images.podman("rm", "--force", "--ignore", f"{self.name}_container", timeout=120)
            images.podman("network", "rm", "--force", compose.NETWORK, timeout=120)
        finally:
            self.compose_lock.close()
            self.compose_lock = None

    def tag_for_compose(self):
        """The image of the printed `docker build -t NAME .` (localhost/NAME),
        tagged as podman-compose names its service's build; its id."""
        service, _ = compose.service_of(self.project)
        built = images.podman("image", "inspect", "--format", "{{.Id}}", f"localhost/{self.name}")
        require(built.returncode == 0, f"no image localhost/{self.name} of the printed docker build: "
                f"{built.stderr.strip()}")
        tagged = images.podman("tag", f"localhost/{self.name}", f"localhost/{self.name}_{service}")
        require(tagged.returncode == 0, f"podman tag: {tagged.stderr.strip()}")
        return built.stdout.strip()

    def compose_answers(self, built):
        service, container = compose.service_of(self.project)
        running = images.podman("inspect", "--format", "{{.State.Running}} {{.Image}}", container)
        require(running.stdout.split()[:1] == ["true"], f"the container {container} is not running: "
                f"{running.stdout.strip()} {running.stderr.strip()}")
        require(running.stdout.split()[1:] == [built], f"{container} does not run the image of the printed "
                f"docker build ({built}): {running.stdout.strip()}")
        port = self.ports["nginx" if self.option == "b" else "backend"]
        base = f"http://{compose.address_on_network(container)}:{port}"
        response = wait_until_answering(base + "/", attempts=START_ATTEMPTS)
        if self.option == "a":
            require(response.body == self.index_body, f"{container} does not serve the static folder: "
                    f"{response.describe()}")
        else:
            require(b'<div id="root">' in response.body, f"{container} does not serve the frontend: "
                    f"{response.describe()}")
        say(self.label, f"Compose service {service}: {container} answers at {base}")

    def editor_opens(self, index, line):
        folder = os.path.normpath(os.path.join(self.project, shlex.split(line, comments=True)[1]))
        port = free_port()
        env = self.env()
        env["REALSUITE_CODE_PORT"] = str(port)
        server = Server(f"step-{index}", line, self.project, env, self.log(f"step-{index}.log"))
        try:
            for _ in range(240):
                response = request(f"http://127.0.0.1:{port}/", timeout=3)
                if response.status:
                    break
                require(server.running(), server.describe())
                time.sleep(0.5)
            location = response.header("Location")
            require(response.status == 302 and location == f"./?folder={folder}",
                    f"the editor does not open {folder}: {response.describe()}, Location {location!r}")
            page = request(f"http://127.0.0.1:{port}/?folder={folder}")
            require(page.status == 200, f"the editor's workbench for {folder}: {page.describe()}")
        finally:
            server.stop()

    def run_step(self, index, line):
        address = address_of(line)
        if line.startswith("docker build "):
            self.to_its_end(index, line)
        elif line.startswith("docker run "):
            require(address, f"{line!r} names no address to try")
            self.image_answers(index, line, address)
        elif line.startswith("docker network create "):
            self.take_compose_turn()
            self.to_its_end(index, line, timeout=120)
        elif line.startswith("docker compose up"):
            try:
                built = self.tag_for_compose()
                self.to_its_end(index, line)
                self.compose_answers(built)
            finally:
                self.end_compose_turn()
        elif line.startswith("code "):
            self.editor_opens(index, line)
        else:
            require(address, f"{line!r} names no address to try")
            self.in_namespace(index, line, address)

    def next_steps(self):
        block = self.checks.run("the run ends with the block of next steps", printed_block, self.output)
        if not block:
            return
        if self.option == "a":
            self.index_body = self.static_probe()
        for index, line in enumerate(block, 1):
            self.checks.run(f"as printed: {line}", self.run_step, index, line)

    # --- the whole run -----------------------------------------------------------------

    index_body = b""

    def cleanup(self):
        self.end_compose_turn()
        if self.option != "c" and self.name:
            images.remove_run(self.run_id)
            images.podman("rmi", "--force", f"localhost/{self.name}", f"localhost/{self.name}_{self.name}",
                          timeout=120)

    def run(self):
        self.write_tools()
        if self.checks.run(f"a copy of the steps project that real.make.{self.kind} made (answer options, "
                           "--yes and --git)", self.copy_project) is None:
            self.checks.skip_because("the repository and the next steps", "there is no made project to copy")
            return
        self.checks.run("the repository has one commit, of projektstart and its version, by the "
                        "configured identity", self.one_commit)
        self.checks.run("git status --porcelain is empty after the run", self.nothing_left)
        built = None
        if self.option != "c":
            built = self.checks.run("npm run build writes backend/dist/index.js, and git status --porcelain is "
                                    "still empty", self.clean_after_a_build)
        self.checks.run("no path of the commit is one that the ignore lists leave out, no installed package, and "
                        "backend/package-lock.json is in it", self.nothing_ignored)
        self.checks.run("the project is one repository (" +
                        (f"{APP}'s own, none in the folder around it" if self.option == "c"
                         else "none in the frontend") + ")", self.one_repository)
        if self.option != "c":
            self.backend_scripts(built)
        self.next_steps()


# --- inside the namespaces -------------------------------------------------------------

def serve(plan_path, result_path):
    """Starts one development server's line and asks it at its address."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with open(plan_path, encoding="utf-8") as handle:
        plan = json.load(handle)
    result = {"passed": False}
    address = None
    server = None
    try:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
        if plan["private_address"]:
            from .serve import PrivateAddress
            address = PrivateAddress()
        # A development server ends when its input ends, as when its
        # terminal closes: its input stays open.
        server = Server("step", plan["line"], plan["cwd"], plan["env"], plan["log"], stdin=subprocess.PIPE)
        url = f"http://127.0.0.1:{plan['port']}{plan['path']}"
        response = wait_until_answering(url, server, attempts=plan["attempts"])
        line = plan["line"]
        backend = line.startswith("(cd backend ")
        if backend and plan["option"] == "a":
            require(response.body == plan["index_body"].encode(),
                    f"GET {url} is not the static folder's index.html: {response.describe()}")
        elif backend:
            require(b'"Hello from the backend!"' in response.body, f"GET {url}: {response.describe()}")
        elif APP in line:
            require(b"React Native" in response.body, f"GET {url} is not Metro's page: {response.describe()}")
            bundle = request(f"http://127.0.0.1:{plan['port']}/index.bundle?platform=android&dev=true",
                             timeout=600)
            require(bundle.status == 200 and b"__d(" in bundle.body,
                    f"Metro does not bundle the app: {bundle.describe()}")
        else:
            require(b'<div id="root">' in response.body, f"GET {url} is not the app's page: {response.describe()}")
        if backend:
            restarts_on_change(plan, server, url, response.body)
        require(server.running(), server.describe())
        result["passed"] = True
    except CheckFailed as failure:
        result["failure"] = str(failure)
    finally:
        if server is not None:
            if server.process.stdin:
                server.process.stdin.close()
            server.stop()
        if address is not None:
            address.remove()
        with open(result_path, "w", encoding="utf-8") as handle:
            json.dump(result, handle)
    return 0 if result["passed"] else 1


def restarts_on_change(plan, server, url, body):
    """The backend's dev script watches its sources (nodemon): a change of
    src/index.ts (its time touched, its text kept, so git sees nothing)
    restarts it, and the new backend answers as the first did."""
    seen = len(read_text(plan["log"]).splitlines())
    os.utime(os.path.join(plan["cwd"], "backend", "src", "index.ts"))
    for _ in range(plan["attempts"]):
        later = read_text(plan["log"]).splitlines()[seen:]
        restart = [index for index, line in enumerate(later) if "[nodemon] restarting due to changes" in line]
        # nodemon starts the new backend once the old one has ended.
        if restart and any("[nodemon] starting " in line for line in later[restart[0]:]):
            break
        require(server.running(), server.describe())
        time.sleep(0.5)
    else:
        raise CheckFailed(f"the backend's dev server did not restart when src/index.ts changed:\n{server.describe()}")
    again = wait_until_answering(url, server, attempts=plan["attempts"])
    require(again.body == body, f"GET {url} after the restart: {again.describe()}")


def session_processes(session):
    """The processes of a session (the pids whose /proc/PID/stat names it),
    each with its command line."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as handle:
                fields = handle.read().rpartition(")")[2].split()
            with open(f"/proc/{entry}/cmdline", "rb") as handle:
                words = handle.read().decode("utf-8", "replace").split("\0")[:-1]
        except OSError:
            continue  # ended meanwhile
        # After the command's name: state, ppid, process group, session.
        if int(fields[3]) == session and fields[0] != "Z":
            found.append((int(entry), words))
    return found


def start(plan_path, result_path):
    """npm start with NODE_ENV=production and the plan's PORT: it answers
    there, then SIGTERM goes to its process group, as a terminal's job
    control or a service manager's stop sends it (npm's shell, dash, does not
    pass a signal sent to npm alone on to the backend). npm and every
    process of its session must end, and the port answer no more."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with open(plan_path, encoding="utf-8") as handle:
        plan = json.load(handle)
    result = {"passed": False}
    server = None
    try:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
        env = dict(plan["env"], NODE_ENV="production", PORT=str(plan["port"]))
        server = Server("npm-start", ["npm", "start"], plan["cwd"], env, plan["log"])
        url = f"http://127.0.0.1:{plan['port']}{plan['path']}"
        response = wait_until_answering(url, server, attempts=plan["attempts"])
        if plan["medium"]:
            require(b'"Hello from the backend!"' in response.body, f"GET {url}: {response.describe()}")
        else:
            require(response.body == b"ok", f"GET {url} is not the health check's 'ok': {response.describe()}")
        session = server.process.pid
        backends = [pid for pid, words in session_processes(session)
                    if os.path.basename(words[0]) == "node" and words[1:] == ["dist/index.js"]]
        require(len(backends) == 1, f"not one backend (node dist/index.js) below npm start: "
                f"{session_processes(session)}")
        os.killpg(session, signal.SIGTERM)
        try:
            status = server.process.wait(timeout=STOP_SECONDS)
        except subprocess.TimeoutExpired:
            raise CheckFailed(f"npm start did not end within {STOP_SECONDS} s of SIGTERM:\n{server.describe()}")
        left = session_processes(session)
        for _ in range(4 * STOP_SECONDS):
            if not left:
                break
            time.sleep(0.25)
            left = session_processes(session)
        require(not left, f"processes of npm start are left {STOP_SECONDS} s after SIGTERM: {left}")
        after = request(url, timeout=3)
        require(after.status == 0, f"GET {url} is still answered after SIGTERM: {after.describe()}")
        result["passed"] = True
        ended = f"by the signal {-status}" if status < 0 else f"with status {status}"
        result["said"] = f"npm start answered on port {plan['port']}; on SIGTERM npm ended {ended}"
    except CheckFailed as failure:
        result["failure"] = str(failure)
    finally:
        if server is not None:
            server.stop()
        with open(result_path, "w", encoding="utf-8") as handle:
            json.dump(result, handle)
    return 0 if result["passed"] else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "serve":
        return serve(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "start":
        return start(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

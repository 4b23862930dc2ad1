"""A project made with another package manager than npm (--package-manager
pnpm, yarn or bun), proven with that manager alone: the pinned manager from
the suite's store (tests/real/lib/managers.sh, REALSUITE_MANAGER_BIN) on
PATH, and before it an npm and an npx that fail and record every call, so
that a step that still starts npm or npx fails the check.

The project is made once, here (with answer options, --yes and --git, a
medium one's frontend on a port chosen here): the run ends with status 0,
its packages are installed from the manager's own lockfile, and `git status`
is clean. The image build starts at once on that project as made (as
"Docker Build" builds it, with podman on the stand-in base images: the
manager installed in the build stages, its frozen install from the
lockfile); meanwhile a copy of the project (its repository with it) is
built with the manager's script runner (`M run build`, the backend's and the
frontend's), `git status` is clean again, a user's jest test is added and
`M run test` passes it. The servers run in network, mount and PID
namespaces of their own (managers_serve.py): the built backend (`M run
start`), its development server (`M run dev`), the editor's "Start Backend"
task as the editor starts it (its background patterns matched), and for a
medium project the "Start Frontend" task (`M run dev` in frontend) on the
chosen port, proxying /api to the backend and rendered in chromium. Then the
image runs: it answers, no process of it runs as root, its health check
reports healthy, no development package is in it (production.py).

Fewer checks than the npm kinds have: no code-server, Compose, next steps or
update; what those prove does not depend on the manager.
"""

import glob
import json
import os
import re
import shlex
import subprocess
import sys
import time
import uuid

from . import files, images, production
from .common import (CheckFailed, Run, clean_env, copy_made, expect_hello, free_port, kind_parts, read_text,
                     request, require, run_logged, say, tail)
from .make import DEFAULT_FRONTEND_PORT, PROJECT_NAME, Generation, chosen_frontend_port, git_config
from .prove import SUM_SOURCE, SUM_TEST, SUITE_DIR

MANAGERS = ("pnpm", "yarn", "bun")
LOCKFILE = {"pnpm": "pnpm-lock.yaml", "yarn": "yarn.lock", "bun": "bun.lock"}
BACKEND_PORT = 8800
GENERATION_SECONDS = 1200
NO_NPM_STATUS = 97
SYSTEM_CAS = "/etc/ssl/certs/ca-certificates.crt"
DNS_ONCE = os.path.join(SUITE_DIR, "lib", "dns_once.cjs")


def answers_on(medium, port):
    """The URL a started backend (or the image) must answer, and what it must
    answer there: the small backend's health route, the medium one's API."""
    if medium:
        return f"http://127.0.0.1:{port}/api/hello", None
    return f"http://127.0.0.1:{port}/healthz", b"ok"


def expect_answer(url, body):
    if body is None:
        expect_hello(url)
        return
    response = request(url)
    require(response.status == 200 and response.body == body,
            f"GET {url} must give {body!r}, got {response.describe()}")


class ManagerRun(Run):
    def __init__(self, manager, kind, program, folder, work, manager_bin):
        super().__init__(f"pm-{manager}-{kind}", program, folder, work)
        self.manager = manager
        self.kind = kind
        self.option, self.frontend, self.server = kind_parts(kind)
        self.medium = self.option == "b"
        self.made = os.path.join(work, "made", PROJECT_NAME)
        self.project = os.path.join(work, "host", PROJECT_NAME)
        self.frontend_port = chosen_frontend_port() if self.medium else 0
        self.run_id = f"pm-{manager}-{kind}-{uuid.uuid4().hex[:8]}"
        self.tag = f"localhost/projektstart-real-{self.run_id}"
        self.build = None
        self.container = None
        self.test_token = uuid.uuid4().hex[:8]
        self.no_npm = os.path.join(work, "no-npm")
        self.calls = os.path.join(self.no_npm, "calls")
        self.env = self.manager_env(manager_bin)

    # --- the environment: the manager, and no npm ---------------------------------

    def manager_env(self, manager_bin):
        """The suite's environment (its Node.js), the manager's caches in the
        build folder (shared by the checks, as npm's is), a Git identity of
        the suite's own, and first on PATH an npm and an npx that fail."""
        os.makedirs(self.no_npm, exist_ok=True)
        for tool in ("npm", "npx"):
            path = os.path.join(self.no_npm, tool)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(f"#!/bin/sh\nprintf '%s\\n' \"{tool} $*\" >> {shlex.quote(self.calls)}\n"
                             f"echo '{tool} must not be started in a project made with {self.manager}' >&2\n"
                             f"exit {NO_NPM_STATUS}\n")
            os.chmod(path, 0o755)
        caches = os.path.join(self.folder, "real-pm-cache")
        gitconfig = os.path.join(self.work, "gitconfig")
        git_config(gitconfig)
        env = clean_env({
            "npm_config_cache": self.cache,
            # pnpm's store and cache, yarn's global cache, bun's cache
            "XDG_DATA_HOME": os.path.join(caches, "data"),
            "XDG_CACHE_HOME": os.path.join(caches, "cache"),
            "YARN_GLOBAL_FOLDER": os.path.join(caches, "yarn"),
            "YARN_ENABLE_TELEMETRY": "0",
            "BUN_INSTALL_CACHE_DIR": os.path.join(caches, "bun"),
            "GIT_CONFIG_GLOBAL": gitconfig,
            "GIT_CONFIG_NOSYSTEM": "1",
        }, drop=("NODE_ENV", "PORT", "CI"))
        env["PATH"] = os.pathsep.join([self.no_npm, manager_bin, env["PATH"]])
        if self.manager == "yarn":
            # one lookup of the registry per process (lib/dns_once.cjs says why)
            env["NODE_OPTIONS"] = f"--require {DNS_ONCE}"
        return env

    def npm_not_called(self):
        calls = read_text(self.calls).strip() if os.path.exists(self.calls) else ""
        require(not calls, f"npm or npx was started:\n{calls}")

    # --- the project, made once -----------------------------------------------------

    def make(self):
        words = ["--kind", self.option, "--name", PROJECT_NAME, "--server", self.server,
                 "--package-manager", self.manager, "--yes", "--git"]
        if self.medium:
            words += ["--frontend", self.frontend, "--frontend-port", str(self.frontend_port)]
        generation = Generation("make", [self.program, *words], self.made, self.env, self.log("make.log"))
        try:
            status = generation.wait(time.monotonic() + GENERATION_SECONDS)
        finally:
            if generation.server.running():
                generation.server.stop()
        generation.judge(status, self.option)

    def packages(self, root):
        return [os.path.join(root, "backend")] + ([os.path.join(root, "frontend")] if self.medium else [])

    def installed(self):
        """Each package installed by the manager: its lockfile, no npm
        lockfile, the packages in node_modules (those the backend imports,
        and the compiler)."""
        problems = []
        for package in self.packages(self.made):
            name = os.path.basename(package)
            lockfile = os.path.join(package, LOCKFILE[self.manager])
            if not os.path.isfile(lockfile) or os.path.getsize(lockfile) == 0:
                problems.append(f"{name}/{LOCKFILE[self.manager]} is missing or empty")
            if os.path.exists(os.path.join(package, "package-lock.json")):
                problems.append(f"{name}/package-lock.json exists: npm installed there")
            with open(os.path.join(package, "package.json"), encoding="utf-8") as handle:
                manifest = json.load(handle)
            wanted = ["typescript"] + (list(manifest.get("dependencies", {})) if name == "backend" else [])
            absent = [module for module in wanted
                      if not os.path.isfile(os.path.join(package, "node_modules", module, "package.json"))]
            if absent:
                problems.append(f"not installed in {name}/node_modules: {absent}")
        require(not problems, "\n".join(problems))

    def git_clean(self, project, when):
        argv = ["git", "status", "--porcelain", "--untracked-files=all"]
        completed = subprocess.run(argv, cwd=project, env=self.env, capture_output=True, text=True, timeout=120)
        require(completed.returncode == 0, f"{shlex.join(argv)} ended with status {completed.returncode}: "
                f"{completed.stderr.strip()}")
        require(not completed.stdout.strip(), f"{when}, git status shows:\n{completed.stdout.rstrip()}")

    # --- the image, built from the project as made -----------------------------------

    def start_image_build(self):
        images.remove_leftovers()
        tasks = files.check_editor_json(self.made)["tasks.json"]
        command = images.build_command(files.find_task(tasks, "Docker Build")["command"], self.tag, self.run_id)
        if self.manager == "yarn" and glob.glob("/usr/local/share/ca-certificates/*.crt"):
            # This machine reaches the registry through a proxy with a
            # certificate authority of its own, which the stand-ins' system
            # list holds and their npm is pointed at (real-tools.sh); yarn
            # reads no npm settings and trusts only Node.js' own list. Its
            # user settings in the build's RUN steps (a mount, not part of
            # the image) point it at the system's list, as npm's are.
            settings = os.path.join(self.work, "yarnrc.yml")
            with open(settings, "w", encoding="utf-8") as handle:
                # and the build's install opens fewer connections at once
                # (lib/dns_once.cjs says why)
                handle.write(f"httpsCaFilePath: {SYSTEM_CAS}\nnetworkConcurrency: 8\n")
            command = command.replace("podman build ", f"podman build --volume {settings}:/root/.yarnrc.yml:ro ", 1)
        self.build = images.Build(command, self.made, self.log("image-build.log"), self.env)

    # --- the copy that is built, tested and served -------------------------------------

    def run_script(self, folder, script, log_name, timeout=900):
        argv = [self.manager, "run", script]
        log = self.log(log_name)
        status, output = run_logged(argv, log, cwd=folder, env=self.env, timeout=timeout)
        require(status == 0, f"{shlex.join(argv)} in {os.path.basename(folder)} ended with status {status}:\n"
                f"{tail(log, 30)}")
        return output

    def backend_build(self):
        self.run_script(os.path.join(self.project, "backend"), "build", "backend-build.log")
        built = os.path.join(self.project, "backend", "dist", "index.js")
        require(os.path.isfile(built), f"{self.manager} run build wrote no backend/dist/index.js")

    def frontend_build(self):
        frontend = os.path.join(self.project, "frontend")
        self.run_script(frontend, "build", "frontend-build.log")
        missing = [name for name in ("index.html", "sw.js", "manifest.webmanifest")
                   if not os.path.isfile(os.path.join(frontend, "dist", name))]
        require(not missing, f"{self.manager} run build wrote no {missing} into frontend/dist")

    def backend_test(self):
        """A user's TypeScript test beside the sources, run by the backend's
        test script through the manager: it passes and jest names it."""
        source = os.path.join(self.project, "backend", "src")
        with open(os.path.join(source, "sum.ts"), "w", encoding="utf-8") as handle:
            handle.write(SUM_SOURCE)
        with open(os.path.join(source, "sum.test.ts"), "w", encoding="utf-8") as handle:
            handle.write(SUM_TEST.replace("{token}", self.test_token))
        output = self.run_script(os.path.join(self.project, "backend"), "test", "backend-test.log", timeout=600)
        problems = []
        if not re.search(r"(?m)^PASS\s+src/sum\.test\.ts", output):
            problems.append("jest's output has no line 'PASS src/sum.test.ts'")
        if f"sum adds {self.test_token}" not in output and "1 passed" not in output:
            problems.append(f"jest's output does not report the test 'sum adds {self.test_token}' passed")
        require(not problems, "\n".join(problems) + f"\n{tail(self.log('backend-test.log'), 30)}")

    def serve_plan(self, tasks):
        backend = os.path.join(self.project, "backend")
        task = files.find_task(tasks, "Start Backend")
        plan = {"kind": self.label, "medium": self.medium, "project": self.project, "manager": self.manager,
                "logs": self.logs, "work": self.work, "backend_port": BACKEND_PORT, "env": self.env,
                "backend": backend,
                "dev": {"command": task["command"], "cwd": files.substitute(task["options"]["cwd"], self.project),
                        "background": task.get("problemMatcher", {}).get("background")},
                "frontend": None}
        if self.medium:
            task = files.find_task(tasks, "Start Frontend")
            plan["frontend"] = {"command": task["command"], "port": self.frontend_port, "tool": self.frontend,
                                "default_port": DEFAULT_FRONTEND_PORT[self.frontend],
                                "cwd": files.substitute(task["options"]["cwd"], self.project),
                                "background": task.get("problemMatcher", {}).get("background")}
        return plan

    def serve_phase(self, tasks):
        try:
            plan = self.serve_plan(tasks)
        except (CheckFailed, KeyError, TypeError) as failure:
            self.checks.run("the servers' tasks are in tasks.json", require, False, str(failure))
            return
        plan_path = os.path.join(self.work, "serve-plan.json")
        results_path = os.path.join(self.work, "serve-results.json")
        with open(plan_path, "w", encoding="utf-8") as handle:
            json.dump(plan, handle)
        env = dict(os.environ)
        env["PYTHONPATH"] = SUITE_DIR
        argv = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                "--propagation", "private", sys.executable, "-m", "realsuite.managers_serve",
                plan_path, results_path]
        say(self.label, "starting the servers in a network namespace of their own")
        try:
            status = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, timeout=1200).returncode
        except subprocess.TimeoutExpired:
            status = None
        if os.path.isfile(results_path):
            with open(results_path, encoding="utf-8") as handle:
                self.checks.merge(json.load(handle))
        if status != 0:
            self.checks.run("the server checks ran to their end", require, False,
                            f"the server phase ended with status {status}")

    # --- the image runs --------------------------------------------------------------

    def image_phase(self):
        checks = self.checks
        say(self.label, "waiting for the image build")

        def built():
            status = self.build.wait(timeout=2400)
            require(status == 0, images.build_failure(self.build, status))
            log = read_text(self.log("image-build.log"))
            frozen = {"pnpm": "pnpm install --frozen-lockfile", "yarn": "yarn install --immutable",
                      "bun": "bun install --frozen-lockfile"}[self.manager]
            require(frozen in log, f"the image build ran no {frozen!r}")

        if checks.run(f"podman build --pull=never builds the image, with {self.manager} installed in the build "
                      f"stage and its frozen install from {LOCKFILE[self.manager]}", built) is None:
            return
        host_port = free_port()
        url, body = answers_on(self.medium, host_port)

        def started():
            self.container = images.Container(self.tag, f"projektstart-real-{self.run_id}", self.run_id,
                                              80 if self.medium else BACKEND_PORT, host_port)
            for _ in range(240):
                if request(url, timeout=3).status == 200:
                    break
                time.sleep(0.5)
            try:
                expect_answer(url, body)
            except CheckFailed as failure:
                raise CheckFailed(f"{failure}\ncontainer output:\n{self.container.logs()}")
            if self.medium:
                page = request(f"http://127.0.0.1:{host_port}/")
                require(page.status == 200 and b'<div id="root">' in page.body,
                        f"GET / from the image is not the built frontend: {page.describe()}")

        if checks.run(f"the container starts and answers on 127.0.0.1:{host_port}", started) is None:
            return
        described = checks.run("every process of the container runs without root rights (/proc/PID/status)",
                               production.not_root, self.container.name)
        if described:
            say(self.label, f"  ({described})")
        checks.run("the image's HEALTHCHECK reports healthy", production.healthy, self.container.name)
        checks.run(f"the image holds no {' or '.join(production.DEVELOPMENT_PACKAGES)} package",
                   production.without_development_packages, self.tag)

    # --- the whole run -------------------------------------------------------------------

    def run(self):
        checks = self.checks
        images.environment_ok()
        if checks.run(f"projektstart --package-manager {self.manager} --yes --git makes the project with "
                      f"{self.manager} alone on PATH (npm and npx fail)", self.make) is None:
            checks.run("no npm or npx was started", self.npm_not_called)
            return
        checks.run("no npm or npx was started by the run", self.npm_not_called)
        checks.run(f"every package is installed by {self.manager} from its own {LOCKFILE[self.manager]}, "
                   "and none by npm", self.installed)
        checks.run("git status --porcelain --untracked-files=all is empty after the install",
                   self.git_clean, self.made, "after the install")
        building = checks.run("podman build starts as the 'Docker Build' task builds", self.start_image_build)
        if checks.run("a copy of the project, its repository with it", copy_made, self.made,
                      self.project) is None:
            return
        built = checks.run(f"{self.manager} run build compiles the backend into backend/dist", self.backend_build)
        if self.medium:
            built = checks.run(f"{self.manager} run build (tsc -b and vite build) builds the frontend into "
                               "frontend/dist, with the service worker and the web manifest",
                               self.frontend_build) and built
        checks.run("git status --porcelain --untracked-files=all is empty after the builds",
                   self.git_clean, self.project, "after the builds")
        checks.run(f"{self.manager} run test passes a TypeScript test added in backend/src", self.backend_test)
        editor = checks.run(".vscode/tasks.json and launch.json are strict JSON", files.check_editor_json,
                            self.project)
        if editor and built:
            self.serve_phase(editor["tasks.json"])
        else:
            checks.skip_because("the servers start and answer", "no build or no tasks.json")
        if building:
            self.image_phase()
        else:
            checks.skip_because("the image builds and runs", "the build could not start")
        checks.run(f"no npm or npx was started by any step (only {self.manager})", self.npm_not_called)

    def cleanup(self):
        if self.container is not None:
            self.container.stop()
        if self.build is not None:
            self.build.stop()
        images.remove_run(self.run_id)

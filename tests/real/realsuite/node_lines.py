"""A smoke run of the small Express project on one Node.js line: the built
projektstart makes it with that line's npm, `npx tsc --noEmit -p .` checks
its backend, and the "Start Backend" task (its command in its folder, as the
editor runs it) starts it, answering on the backend port from a process that
runs on that line's node.

Run through tests/real/run.sh (node-line LINE ...), which chooses the
Node.js build and hands its bin folder over in REALSUITE_LINE_BIN (a folder
with node, npm and npx, put first on PATH for the program and every check).
The server runs in a network and PID namespace of its own (loopback only),
started through unshare:
  python3 -m realsuite.node_lines --serve PLAN RESULT
"""

import json
import os
import shutil
import subprocess
import sys
import uuid

from . import files
from .common import (CheckFailed, Run, Server, clean_env, node_versions, require, run_logged, say, tail,
                     wait_until_answering)

PROJECT_NAME = "shop-app"
BACKEND_PORT = 8800
ANSWERS = f"a\n{PROJECT_NAME}\nexpress\n\n"
START = "Initialisiere ein kleines Webprojekt..."
SUCCESS = "Kleines Webprojekt erfolgreich initialisiert."
SUITE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class LineRun(Run):
    def __init__(self, line, program, folder, work, node_bin):
        super().__init__(f"node-{line}", program, folder, work)
        self.node_bin = node_bin
        self.node = os.path.realpath(os.path.join(node_bin, "node"))
        self.project = os.path.join(work, PROJECT_NAME)
        self.backend = os.path.join(self.project, "backend")
        self.env = clean_env({"npm_config_cache": self.cache}, node_bin=node_bin)

    def tools_first_on_path(self):
        node, npm = node_versions(self.env)
        completed = subprocess.run(["node", "-p", "process.execPath"], env=self.env,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=60)
        running = os.path.realpath(completed.stdout.strip())
        require(running == self.node, f"node on PATH is {running}, not {self.node}")
        for tool in ("npm", "npx"):
            found = shutil.which(tool, path=self.env["PATH"])
            require(found and os.path.dirname(found) == self.node_bin.rstrip("/"),
                    f"{tool} on PATH is {found}, not the one in {self.node_bin}")
        say(self.label, f"Node.js {node} with npm {npm} ({self.node})")
        return node, npm

    def generate(self):
        env = dict(self.env)
        env["npm_config_yes"] = "true"
        log = self.log("projektstart.log")
        status, output = run_logged([self.program], log, cwd=self.project, env=env,
                                    timeout=1800, stdin_text=ANSWERS)
        problems = []
        if status != 0:
            problems.append(f"projektstart ended with status {status}")
        for line in (START, SUCCESS):
            if line not in output:
                problems.append(f"no line {line!r}")
        for line in output.splitlines():
            if line.startswith("Fehler"):
                problems.append(f"it reported: {line}")
        for module in ("express", "dotenv", "typescript", "ts-node"):
            if not os.path.isdir(os.path.join(self.backend, "node_modules", module)):
                problems.append(f"backend/node_modules/{module} was not installed")
        require(not problems, "\n".join(problems) + f"\n(whole transcript: {log})\n{tail(log, 15)}")

    def tsc_no_emit(self):
        log = self.log("tsc-backend.log")
        status, output = run_logged(["npx", "tsc", "--noEmit", "-p", "."], log, cwd=self.backend,
                                    env=self.env, timeout=600)
        diagnostics = output.split("\n", 1)[1].strip() if "\n" in output else ""
        require(status == 0 and not diagnostics,
                f"npx tsc --noEmit -p . ended with status {status}:\n{tail(log, 30)}")

    def start_backend(self):
        tasks = files.check_editor_json(self.project)["tasks.json"]
        task = files.find_task(tasks, "Start Backend")
        cwd = files.substitute(task["options"]["cwd"], self.project)
        static = os.path.join(self.backend, "src", "static")
        require(os.path.isdir(static), "backend/src/static does not exist")
        body = f"<!doctype html><title>{PROJECT_NAME}</title><p>index {uuid.uuid4().hex}</p>\n"
        with open(os.path.join(static, "index.html"), "w", encoding="utf-8") as handle:
            handle.write(body)
        plan = {"command": task["command"], "cwd": cwd, "env": self.env, "port": BACKEND_PORT,
                "body": body, "node": self.node, "log": self.log("start-backend-task.log")}
        plan_path = os.path.join(self.work, "serve-plan.json")
        result_path = os.path.join(self.work, "serve-result.json")
        with open(plan_path, "w", encoding="utf-8") as handle:
            json.dump(plan, handle)
        env = dict(os.environ)
        env["PYTHONPATH"] = SUITE_DIR
        argv = ["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
                sys.executable, "-m", "realsuite.node_lines", "--serve", plan_path, result_path]
        try:
            completed = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                                       capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            raise CheckFailed("the server phase did not end within 600 s")
        result = None
        if os.path.isfile(result_path):
            with open(result_path, encoding="utf-8") as handle:
                result = json.load(handle)
        require(result is not None, f"the server phase ended with status {completed.returncode} "
                f"and no result:\n{(completed.stdout + completed.stderr)[-2000:]}")
        require(result["passed"], result["detail"])

    def run(self):
        os.makedirs(self.project)
        checks = self.checks
        if checks.run(f"node, npm and npx of {self.node_bin} are first on PATH",
                      self.tools_first_on_path) is None:
            checks.skip_because("the small Express project", "the Node.js build does not run")
        elif checks.run("projektstart (option a, express, default port) makes the project "
                        "with this npm", self.generate) is None:
            checks.skip_because("the small Express project", "the generation failed")
        else:
            checks.run("npx tsc --noEmit -p . passes in backend without a diagnostic",
                       self.tsc_no_emit)
            checks.run(f"the 'Start Backend' task answers on port {BACKEND_PORT} from a process "
                       "that runs on this node", self.start_backend)


# --- inside the namespace ------------------------------------------------------------

def listening_inodes(port):
    """The socket inodes listening on TCP port (IPv4 and IPv6)."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as handle:
                rows = handle.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                inodes.add(inode)
    return inodes


def listening_programs(port):
    """The executables of the processes that hold a socket listening on port."""
    wanted = {f"socket:[{inode}]" for inode in listening_inodes(port)}
    programs = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            descriptors = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for descriptor in descriptors:
            try:
                target = os.readlink(f"/proc/{pid}/fd/{descriptor}")
            except OSError:
                continue
            if target in wanted:
                try:
                    programs.add(os.path.realpath(os.readlink(f"/proc/{pid}/exe")))
                except OSError:
                    pass
    return programs


def serve(plan):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
    server = Server("start-backend-task", ["/bin/sh", "-c", plan["command"]], plan["cwd"],
                    plan["env"], plan["log"])
    try:
        url = f"http://127.0.0.1:{plan['port']}/"
        response = wait_until_answering(url, server, attempts=240)
        require(response.body == plan["body"].encode(),
                f"GET {url} must give the index.html put into backend/src/static, "
                f"got {response.describe()}")
        programs = listening_programs(plan["port"])
        require(programs == {plan["node"]},
                f"port {plan['port']} is held by {sorted(programs) or 'no process found'}, "
                f"not by {plan['node']}")
        require(server.running(), server.describe())
    finally:
        server.stop()


def serve_main(plan_path, result_path):
    with open(plan_path, encoding="utf-8") as handle:
        plan = json.load(handle)
    try:
        serve(plan)
        result = {"passed": True, "detail": ""}
    except CheckFailed as failure:
        result = {"passed": False, "detail": str(failure)}
    except Exception as error:  # a broken step fails the check, not silently
        result = {"passed": False, "detail": f"{type(error).__name__}: {error}"}
    with open(result_path, "w", encoding="utf-8") as handle:
        json.dump(result, handle)
    return 0 if result["passed"] else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "--serve":
        return serve_main(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

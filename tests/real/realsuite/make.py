"""Makes every project that a kind's checks use, each once, with the built
projektstart and the real npm/npx against the npm registry, into the
kind's made folder (common.made_folder; CTest's fixture real.KIND.made:
the checks of the kind start once it is made, and real.clean.KIND removes
it after the last). The checks copy a made project before they change it;
the options check only reads.

- piped/shop-app: the answers typed on standard input (b-vite-*: the
  frontend tool as an option beside them), a medium project's frontend on a
  port chosen here: the project check, the editor check and the first half
  of the options check. Option c has none.
- options/shop-app: the same answers as options and --yes (kinds with an
  options or an update check): the second half of the options check, and
  the start of the update check, since only a run with options leaves the
  .projektstart.json that an update reads.
- steps/NAME: answer options, --yes and --git under a name and on free
  ports of its own, with the Git identity of next_steps.IDENTITY (kinds
  with a steps check): the next steps, which publish their ports on the
  host and tag their image by the project's name, so the kinds' projects,
  all named shop-app and on the default ports, would be in each other's way.
  Option c's next steps publish and tag nothing: its steps project is its
  project check's too.

The runs of a kind start together. made.json records what the checks need
to know of them: the chosen frontend port, the steps project's name, ports
and transcript.
"""

import json
import os
import random
import shlex
import shutil
import socket
import subprocess
import time
import uuid

from .common import (Run, Server, clean_env, free_port, kind_parts, kill_group, kinds, made_folder, read_text,
                     require, say, tail)

PROJECT_NAME = "shop-app"
# The port each frontend tool's dev server takes when it is told none.
DEFAULT_FRONTEND_PORT = {"cra": 3000, "vite": 5173}
# The one port between 3001 and 3999 that browsers refuse to load a page from
# (the Fetch standard's "bad ports"): chromium answers it with
# net::ERR_UNSAFE_PORT.
BROWSER_BAD_PORTS = {3659}
START = {
    "a": "Initialisiere ein kleines Webprojekt...",
    "b": "Initialisiere ein mittleres Projekt...",
    "c": "Initialisiere ein neues React Native Projekt...",
}
SUCCESS = {
    "a": "Kleines Webprojekt erfolgreich initialisiert.",
    "b": "Mittleres Projekt erfolgreich initialisiert.",
}
IDENTITY = ("Real Suite", "real-suite@localhost")
GENERATION_SECONDS = 1800


def port_free_here(port):
    """True when port can be listened on on every address of this machine
    (as the program's own check asks)."""
    for family, address in ((socket.AF_INET, "0.0.0.0"), (socket.AF_INET6, "::")):
        try:
            with socket.socket(family, socket.SOCK_STREAM) as probe:
                probe.bind((address, port))
        except OSError as error:
            if family == socket.AF_INET6 and error.errno in (97, 99):  # no IPv6 here
                continue
            return False
    return True


def chosen_frontend_port():
    """A free port that is no frontend tool's default, so that a dev server
    that ignores the answer is caught, and one that a browser opens."""
    for _ in range(200):
        port = random.randint(3001, 3999)
        if port in BROWSER_BAD_PORTS or port in DEFAULT_FRONTEND_PORT.values():
            continue
        if port_free_here(port):
            return port
    raise SystemExit("no free port between 3001 and 3999 for the frontend")


def git_config(path):
    """A global Git configuration with the suite's identity (GIT_CONFIG_GLOBAL)."""
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(f"[user]\n\tname = {IDENTITY[0]}\n\temail = {IDENTITY[1]}\n")


class Generation:
    """One run of the program, started in its own session with its output in
    a log; answers, when given, are what it reads on standard input."""

    def __init__(self, name, argv, cwd, env, log, answers=None):
        self.name = name
        self.argv = argv
        os.makedirs(cwd)
        stdin = subprocess.PIPE if answers is not None else subprocess.DEVNULL
        self.server = Server(name, argv, cwd, env, log, stdin=stdin)
        if answers is not None:
            try:
                self.server.process.stdin.write(answers.encode())
                self.server.process.stdin.close()
            except BrokenPipeError:  # it ended before it read them: its status says why
                pass

    def wait(self, deadline):
        try:
            return self.server.process.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            kill_group(self.server.process)
            return None

    def output(self):
        """What it printed (without the command line that the log starts with)."""
        text = read_text(self.server.log)
        return text.split("\n", 1)[1] if "\n" in text else ""

    def judge(self, status, option):
        output = self.output()
        problems = []
        if status != 0:
            problems.append(f"{shlex.join(self.argv)} ended with status {status}")
        if START[option] not in output:
            problems.append(f"no line {START[option]!r}")
        if option in SUCCESS and SUCCESS[option] not in output:
            problems.append(f"no line {SUCCESS[option]!r}")
        for line in output.splitlines():
            if line.startswith("Fehler") or "panic: " in line:
                problems.append(f"it reported: {line}")
        require(not problems, "\n".join(problems) + f"\n(whole transcript: {self.server.log})\n"
                f"{tail(self.server.log, 15)}")


def left_in_session(session):
    """The processes still in the session `session` (its leader's process id)
    that are not yet reaped zombies: what a run left behind (Linux /proc)."""
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as handle:
                stat = handle.read()
        except OSError:  # it ended meanwhile
            continue
        name, _, rest = stat.partition(" (")[2].rpartition(") ")
        fields = rest.split()
        if len(fields) > 3 and int(fields[3]) == session and fields[0] != "Z":
            left.append(f"{entry} ({name})")
    return left


def no_child_left(generation):
    left = left_in_session(generation.server.process.pid)
    require(not left, f"processes of the run are still there after it ended: {left}")


class MakeRun(Run):
    def __init__(self, kind, program, folder, work):
        super().__init__(f"make-{kind}", program, folder, work)
        self.kind = kind
        self.option, self.frontend, self.server = kind_parts(kind)
        self.medium = self.option == "b"
        self.vite = self.frontend == "vite"
        self.made = made_folder(folder, kind)
        self.generations = []

    def answers(self, frontend_port):
        ports = "\n" if self.option == "a" else f"\n\n{frontend_port}\n"
        return f"{self.option}\n{PROJECT_NAME}\n{self.server}\n{ports}"

    def answer_options(self, name, frontend_port=None):
        words = ["--kind", self.option, "--name", name]
        if self.option == "c":
            return words
        words += ["--server", self.server]
        if frontend_port:
            words += ["--frontend-port", str(frontend_port)]
        if self.medium:
            # A run with options makes Vite's frontend unless told otherwise.
            words += ["--frontend", "vite" if self.vite else "cra"]
        return words

    def run(self):
        shutil.rmtree(self.made, ignore_errors=True)
        os.makedirs(self.made)
        record = {"kind": self.kind, "frontend_port": chosen_frontend_port() if self.medium else 0}
        npm = {"npm_config_yes": "true", "npm_config_cache": self.cache}
        plain = dict(os.environ, **npm)
        wanted = []  # (what, argv, folder, env, answers)
        if self.option != "c":
            argv = [self.program] + (["--frontend", "vite"] if self.vite else [])
            wanted.append(("piped", argv, os.path.join(self.made, "piped", PROJECT_NAME), plain,
                           self.answers(record["frontend_port"])))
        if self.kind in kinds("options") or self.kind in kinds("update"):
            argv = [self.program, *self.answer_options(PROJECT_NAME, record["frontend_port"]), "--yes"]
            wanted.append(("options", argv, os.path.join(self.made, "options", PROJECT_NAME), plain, None))
        if self.kind in kinds("steps"):
            steps = {"name": f"ns-{self.option}-{uuid.uuid4().hex[:6]}", "ports": {}}
            words = self.answer_options(steps["name"])
            if self.option != "c":
                steps["ports"]["backend"] = free_port()
                words += ["--backend-port", str(steps["ports"]["backend"])]
            if self.medium:
                steps["ports"]["nginx"] = free_port()
                steps["ports"]["frontend"] = free_port()
                words += ["--nginx-port", str(steps["ports"]["nginx"]),
                          "--frontend-port", str(steps["ports"]["frontend"])]
            gitconfig = os.path.join(self.made, "gitconfig")
            git_config(gitconfig)
            env = clean_env(npm, drop=("NODE_ENV", "PORT", "CI"))
            env.update({"npm_config_yes": "true", "GIT_CONFIG_GLOBAL": gitconfig, "GIT_CONFIG_NOSYSTEM": "1"})
            wanted.append(("steps", [self.program, *words, "--yes", "--git"],
                           os.path.join(self.made, "steps", steps["name"]), env, None))
            record["steps"] = steps
        record["projects"] = {}
        for what, argv, folder, env, answers in wanted:
            say(self.label, f"making the {what} project in {folder}")
            self.generations.append((what, folder, Generation(what, argv, folder, env, self.log(f"{what}.log"),
                                                              answers)))
        deadline = time.monotonic() + GENERATION_SECONDS
        descriptions = {"piped": "the answers typed in", "options": "the same answers as options and --yes",
                        "steps": "answer options, --yes and --git under a name and on ports of its own"}
        for what, folder, generation in self.generations:
            status = generation.wait(deadline)
            if self.checks.run(f"projektstart with {descriptions[what]} makes the {what} project",
                               generation.judge, status, self.option):
                record["projects"][what] = folder
                if what == "steps":
                    record["steps"]["output"] = generation.output()
            # Side by side, a run with options starts several tools at once:
            # none of them, nor what they started, outlives it.
            if what != "piped" and status is not None:
                self.checks.run(f"the {what} run leaves no process of its session behind", no_child_left,
                                generation)
        with open(os.path.join(self.made, "made.json"), "w", encoding="utf-8") as handle:
            json.dump(record, handle, indent=1)

    def cleanup(self):
        for _, _, generation in self.generations:
            if generation.server.running():
                generation.server.stop()

"""Checks, processes and HTTP requests shared by the real-project tests.

Every check is recorded with its outcome; a failed check does not stop the
run unless later checks depend on it, so one run shows every fault at once.
Requests go through curl, each bounded in time; waits are bounded in count.
"""

import hashlib
import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time


class CheckFailed(Exception):
    """A check found the project not as it must be."""


def require(condition, message):
    if not condition:
        raise CheckFailed(message)


class Checks:
    """Runs named checks and keeps their outcomes."""

    def __init__(self, kind):
        self.kind = kind
        self.results = []  # (name, passed, detail)

    def run(self, name, function, *args, **kwargs):
        """Runs one check; returns its result, or None when it failed."""
        started = time.monotonic()
        try:
            value = function(*args, **kwargs)
        except CheckFailed as failure:
            self._record(name, False, str(failure), started)
            return None
        except Exception as error:  # a broken step fails its check, not the run
            self._record(name, False, f"{type(error).__name__}: {error}", started)
            return None
        self._record(name, True, "", started)
        return value if value is not None else True

    def skip_because(self, name, reason):
        """Records a check that could not run because an earlier one failed."""
        self._record(name, False, f"not run: {reason}", time.monotonic())

    def merge(self, results):
        """Takes over results that another process has printed already."""
        for name, passed, detail in results:
            self.results.append((name, passed, detail))

    def _record(self, name, passed, detail, started):
        self.results.append((name, passed, detail))
        self._print(name, passed, detail, time.monotonic() - started)

    def _print(self, name, passed, detail, seconds):
        took = f" ({seconds:.0f} s)" if seconds is not None and seconds >= 1 else ""
        if passed:
            print(f"[{self.kind}] PASS {name}{took}", flush=True)
        else:
            print(f"[{self.kind}] FAIL {name}{took}", flush=True)
            for line in detail.rstrip().splitlines():
                print(f"[{self.kind}]      {line}", flush=True)

    @property
    def failed(self):
        return [result for result in self.results if not result[1]]

    def summary(self):
        passed = len(self.results) - len(self.failed)
        return f"{passed} passed, {len(self.failed)} failed"


def tail(path, lines=25):
    try:
        with open(path, "rb") as handle:
            text = handle.read().decode("utf-8", "replace")
    except OSError:
        return ""
    return "\n".join(text.rstrip().splitlines()[-lines:])


def run_logged(argv, log, cwd=None, env=None, timeout=600, stdin_text=None, shell=False):
    """Runs a command to its end with its output in the file log.

    Returns (exit status, output). A command still running after timeout
    seconds is ended and counts as failed (status None).
    """
    with open(log, "wb") as out:
        out.write(("$ " + (argv if shell else shlex.join(argv)) + "\n").encode())
        out.flush()
        process = subprocess.Popen(
            argv, cwd=cwd, env=env, shell=shell,
            stdin=subprocess.PIPE if stdin_text is not None else subprocess.DEVNULL,
            stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            process.communicate(stdin_text.encode() if stdin_text is not None else None,
                                timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_group(process)
            with open(log, "ab") as again:
                again.write(f"\n[ended after {timeout} s]\n".encode())
            return None, read_text(log)
        except BaseException:  # the test is being stopped: take the command along
            kill_group(process, grace=2.0)
            raise
    return process.returncode, read_text(log)


def read_text(path):
    with open(path, "rb") as handle:
        return handle.read().decode("utf-8", "replace")


def kill_group(process, grace=5.0):
    """Ends a process started in its own session, with all its children."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


class Server:
    """A server process started in its own session, output in a log file.

    argv is a list of words, or a string that /bin/sh runs as a command line;
    the log starts with the command as given. stdin is what the process
    reads: nothing, or a pipe that stays open (subprocess.PIPE)."""

    def __init__(self, name, argv, cwd, env, log, stdin=subprocess.DEVNULL):
        self.name = name
        self.log = log
        shown = argv if isinstance(argv, str) else shlex.join(argv)
        if isinstance(argv, str):
            argv = ["/bin/sh", "-c", argv]
        self._out = open(log, "wb")
        self._out.write(f"$ {shown}   (in {cwd})\n".encode())
        self._out.flush()
        self.process = subprocess.Popen(
            argv, cwd=cwd, env=env, stdin=stdin,
            stdout=self._out, stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def stop(self):
        kill_group(self.process)
        self._out.close()

    def describe(self):
        state = "running" if self.running() else f"ended with status {self.process.returncode}"
        return f"{self.name} {state}; its output:\n{tail(self.log)}"


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on right now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case name -> list of values
        self.body = body

    def header(self, name):
        values = self.headers.get(name.lower(), [])
        return ", ".join(values) if values else None

    def text(self):
        return self.body.decode("utf-8", "replace")

    def describe(self):
        shown = self.text()
        if len(shown) > 300:
            shown = shown[:300] + "..."
        return f"status {self.status}, Content-Type {self.header('Content-Type')}, body {shown!r}"


def request(url, timeout=10):
    """One GET through curl; a refused or timed-out request gives status 0."""
    completed = subprocess.run(
        ["curl", "-sS", "--noproxy", "*", "-m", str(timeout), "-D", "-", "-o", "-",
         "-w", "\n%{http_code}", url],
        stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout + 5)
    if completed.returncode != 0:
        return Response(0, {}, completed.stderr)
    raw = completed.stdout
    raw, _, code = raw.rpartition(b"\n")
    head, _, body = raw.partition(b"\r\n\r\n")
    headers = {}
    for line in head.decode("latin-1").split("\r\n")[1:]:
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), []).append(value.strip())
    return Response(int(code or 0), headers, body)


def wait_until_answering(url, server=None, attempts=120, pause=0.5):
    """Requests url until it is answered with 200 (at most attempts times)."""
    last = None
    for _ in range(attempts):
        last = request(url, timeout=3)
        if last.status == 200:
            return last
        if server is not None and not server.running():
            break
        time.sleep(pause)
    detail = f"GET {url} was not answered with 200: last {last.describe() if last else 'none'}"
    if server is not None:
        detail += "\n" + server.describe()
    raise CheckFailed(detail)


def expect_body(url, expected, what):
    response = request(url)
    require(response.status == 200 and response.body == expected,
            f"GET {url} must give {what} ({expected[:80]!r}...), got {response.describe()}")
    return response


def expect_hello(url):
    response = request(url)
    require(response.status == 200, f"GET {url}: {response.describe()}")
    content_type = response.header("Content-Type") or ""
    require(content_type.startswith("application/json"),
            f"GET {url} must answer JSON, got Content-Type {content_type!r}")
    try:
        document = json.loads(response.body)
    except ValueError as error:
        raise CheckFailed(f"GET {url} gave no JSON ({error}): {response.describe()}")
    require(isinstance(document, dict) and document.get("message") == "Hello from the backend!",
            f"GET {url} must give the message 'Hello from the backend!', got {document!r}")
    return response


NODE_BIN_VARIABLE = "REALSUITE_NODE_BIN"


def with_node_first(env, node_bin):
    """env with node_bin (a folder holding node, npm and npx) first on PATH,
    and no other place of it further on."""
    rest = [part for part in env.get("PATH", os.defpath).split(os.pathsep)
            if part and os.path.normpath(part) != os.path.normpath(node_bin)]
    env["PATH"] = os.pathsep.join([node_bin, *rest])
    env[NODE_BIN_VARIABLE] = node_bin
    return env


def clean_env(extra=None, drop=("NODE_ENV", "PORT"), node_bin=None):
    """The suite's environment for the project's tools: never downloads by npx,
    and runs on the suite's Node.js build (node_bin, or the one run.sh
    chose in REALSUITE_NODE_BIN), first on PATH."""
    env = {key: value for key, value in os.environ.items() if key not in drop}
    env["npm_config_yes"] = "false"
    env["npm_config_update_notifier"] = "false"
    # npm's own warnings stay out of the output that the checks read: the
    # npm of current Node.js lines warns on every start about settings of the
    # machine's ~/.npmrc that it no longer knows (such as nodedir), which
    # would count as a tsc diagnostic. Its errors still show.
    env["npm_config_loglevel"] = "error"
    node_bin = node_bin or os.environ.get(NODE_BIN_VARIABLE)
    if node_bin:
        with_node_first(env, node_bin)
    if extra:
        env.update(extra)
    return env


def node_versions(env):
    """(node --version, npm --version) as the tools on env's PATH answer."""
    answers = []
    for tool in ("node", "npm"):
        completed = subprocess.run([tool, "--version"], env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60)
        require(completed.returncode == 0,
                f"{tool} --version ended with status {completed.returncode}: {completed.stderr.strip()}")
        answers.append(completed.stdout.strip())
    return tuple(answers)


def end_with_parent():
    """Asks the kernel for SIGTERM when the parent process ends (Linux), so
    that a test whose runner was killed still removes what it made."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except (OSError, AttributeError):
        pass


KINDS_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "kinds.txt")
KINDS_COLUMNS = ("make", "project", "editor", "options", "steps", "update", "managers")


def kinds(check):
    """The kinds of tests/real/kinds.txt that have a time for `check`
    (one of KINDS_COLUMNS), in their order there."""
    column = 1 + KINDS_COLUMNS.index(check)
    found = []
    with open(KINDS_FILE, encoding="utf-8") as table:
        for line in table:
            fields = line.split()
            if fields and not fields[0].startswith("#") and fields[column] != "-":
                found.append(fields[0])
    return found


def kind_parts(kind):
    """A kind's menu option, frontend tool and server: 'b-vite-express' is
    ('b', 'vite', 'express'), 'b-fastify' ('b', 'cra', 'fastify'),
    'a-express' ('a', None, 'express') and 'c' ('c', None, '')."""
    option, _, rest = kind.partition("-")
    if option != "b":
        return option, None, rest
    tool, _, server = rest.rpartition("-")
    return option, tool or "cra", server


def say(kind, text):
    print(f"[{kind}] {text}", flush=True)
    sys.stdout.flush()


class Run:
    """One check of the suite on one subject (a kind, a Node.js line): its
    label (the check and its subject; every line it prints starts with it),
    the built program, the suite's folder in the build tree (npm's cache
    that the checks share, the logs, the kinds' made projects), a scratch
    folder of its own, and the outcomes of its checks. A subclass's run()
    does the checks; cleanup() ends and removes what they started, also
    when one failed or the test is stopped."""

    def __init__(self, label, program, folder, work):
        self.label = label
        self.program = program
        self.folder = folder
        self.cache = os.path.join(folder, "real-npm-cache")
        self.logs = os.path.join(folder, "real-logs", label)
        self.work = work
        self.checks = Checks(label)
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        os.makedirs(self.cache, exist_ok=True)
        os.makedirs(work, exist_ok=True)

    def log(self, name):
        return os.path.join(self.logs, name)

    def run(self):
        raise NotImplementedError

    def cleanup(self):
        pass

    def main(self):
        started = time.monotonic()
        try:
            self.run()
        finally:
            self.cleanup()
        minutes, seconds = divmod(int(time.monotonic() - started), 60)
        say(self.label, f"{self.checks.summary()} in {minutes} min {seconds} s (logs: {self.logs})")
        for name, _, _ in self.checks.failed:
            say(self.label, f"failed: {name}")
        print(self.checks.summary(), flush=True)
        return 1 if self.checks.failed else 0


def made_folder(folder, kind):
    """Where real.make.KIND keeps the projects that the kind's checks use:
    below ${TMPDIR:-/tmp}, outside any Git work tree (the build folder may lie
    in one, where --git makes no repository and create-react-app none in
    frontend), in a folder named by the suite's folder (run.sh's clean
    removes the same)."""
    digest = hashlib.sha1(folder.encode()).hexdigest()[:12]
    return os.path.join(os.environ.get("TMPDIR") or "/tmp", f"projektstart-real-made-{digest}", kind)


def made(folder, kind):
    """What real.make.KIND recorded of the projects it made (make.py), or a
    failure that says to make them first."""
    path = os.path.join(made_folder(folder, kind), "made.json")
    require(os.path.isfile(path), f"no projects made for {kind} in {os.path.dirname(path)}: run the check "
            f"'make' of {kind} first (tests/real/run.sh make {kind} PROGRAM FOLDER)")
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def copy_made(source, target):
    """A copy of a made project (installed packages, links and times kept),
    for a check that changes it or must see it as made."""
    require(os.path.isdir(source), f"the made project {source} does not exist")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    completed = subprocess.run(["cp", "-a", source, target], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=900)
    require(completed.returncode == 0, f"cp -a {source} {target}: {completed.stderr.strip()}")


def drive(kind, work, run, stopping):
    """Runs a driver's run() to its status: a stop (SIGTERM, also when the
    parent ends) ends it with 143 after saying `stopping`, the finally
    clauses on the way out ending what it started; `work` is removed at the
    end unless PROJEKTSTART_REAL_KEEP=1."""
    def stopped(*_):
        say(kind, f"stopped: {stopping}")
        sys.exit(143)

    signal.signal(signal.SIGTERM, stopped)
    end_with_parent()
    try:
        return run()
    finally:
        if os.environ.get("PROJEKTSTART_REAL_KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)

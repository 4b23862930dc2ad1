"""Builds a generated project's image with podman, as the "Docker Build" task
builds it, runs it with its port published on 127.0.0.1, and removes
everything it made. podman is pointed at the suite's own store and
configuration by run.sh (CONTAINERS_CONF and friends)."""

import fcntl
import json
import os
import subprocess
import time

from .common import CheckFailed, Server, kill_group, require, tail

RUN_LABEL = "projektstart.real.run"


def podman(*args, timeout=120):
    return subprocess.run(["podman", *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout)


def hold_podman(exclusive=False):
    """The lock that keeps the kinds' other podman work out of a timed stop.

    A build or a container of a kind holds it shared while it runs; a Compose
    down holds it exclusively while it is timed, since podman's storage lock,
    which a build holds for long stretches, would otherwise count as the
    stop's time on a busy machine. Closing the returned file releases it."""
    storage_conf = os.environ.get("CONTAINERS_STORAGE_CONF")
    require(storage_conf, "CONTAINERS_STORAGE_CONF is not set (run the checks through tests/real/run.sh)")
    lock = open(os.path.join(os.path.dirname(storage_conf), "podman-busy.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH)
    return lock


def cpus():
    """The CPUs that this process may run on, for podman's --cpuset-cpus: the
    OCI runtime puts a container into a cgroup of its own, which gives it
    every CPU of the machine, whatever taskset gave the suite."""
    return ",".join(str(cpu) for cpu in sorted(os.sched_getaffinity(0)))


def build_command(task_command, tag, run_id):
    """The "Docker Build" task's command with podman in place of docker."""
    prefix = "docker build "
    if not task_command.startswith(prefix):
        raise CheckFailed(f"the 'Docker Build' task does not run 'docker build': {task_command!r}")
    if "${workspaceFolderBasename}" not in task_command:
        raise CheckFailed(f"the 'Docker Build' task names no image tag: {task_command!r}")
    command = task_command[len(prefix):].replace("${workspaceFolderBasename}", tag)
    # --layers=false keeps no intermediate images; the base images are local.
    # --format docker: Docker's image format, which keeps a HEALTHCHECK (the
    # OCI format podman builds otherwise has none).
    return (f"podman build --pull=never --layers=false --format docker --cpuset-cpus {cpus()} "
            f"--label {RUN_LABEL}={run_id} " + command)


class Build(Server):
    """A podman build running in the background."""

    def __init__(self, command, project, log, env):
        self._busy = hold_podman()
        try:
            super().__init__("podman build", command, project, env, log)
        except BaseException:
            self._busy.close()
            raise
        self.command = command

    def wait(self, timeout):
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_group(self.process)
            status = None
        self._out.close()
        self._busy.close()
        return status

    def stop(self):
        if self.process.poll() is None:
            kill_group(self.process)
        if not self._out.closed:
            self._out.close()
        self._busy.close()


class Container:
    """A container of the built image, its port published on 127.0.0.1."""

    def __init__(self, image, name, run_id, container_port, host_port):
        self.name = name
        self.host_port = host_port
        self._busy = hold_podman()
        # --timeout: the container ends itself even when the suite is killed.
        started = podman("run", "--detach", "--rm", "--timeout", "900", "--cpuset-cpus", cpus(), "--name", name,
                         "--label", f"{RUN_LABEL}={run_id}",
                         "--publish", f"127.0.0.1:{host_port}:{container_port}", image)
        if started.returncode != 0:
            self._busy.close()
        require(started.returncode == 0, f"podman run failed: {started.stderr.strip()}")
        self.id = started.stdout.strip()

    def logs(self):
        result = podman("logs", self.name)
        return "\n".join((result.stdout + result.stderr).rstrip().splitlines()[-25:])

    def stop(self):
        podman("stop", "--time", "5", self.name, timeout=60)
        podman("rm", "--force", "--ignore", self.name, timeout=60)
        self._busy.close()

    def timed_stop(self):
        """podman stop as a user gives it (the image's stop signal, ten
        seconds' grace before SIGKILL), timed while nothing else is busy in
        podman. Gives podman's result, the seconds the command took, the seconds
        until the container had ended, and the exit codes it ended with."""
        self._busy.close()
        with hold_podman(exclusive=True):
            started = time.monotonic()
            asked = time.time()
            result = podman("stop", self.name, timeout=60)
            seconds = time.monotonic() - started
        # When the container itself ended, by podman's record: what podman
        # does after that (conmon, the network, the bookkeeping) takes its own
        # time on a loaded machine and says nothing about the stop signal.
        # The container is run with --rm, so its record is its last "died" event.
        died = podman("events", "--stream=false", "--filter", f"container={self.id}", "--filter", "event=died",
                      "--format", "{{.Time.UnixNano}}", timeout=60)
        require(died.returncode == 0 and died.stdout.split(), f"podman events: {died.stderr.strip()}")
        ended = int(died.stdout.split()[-1]) / 1e9 - asked
        podman("rm", "--force", "--ignore", self.name, timeout=60)
        return result, seconds, ended, exit_codes(self.id)


KILLED = "resorting to SIGKILL"  # what podman says when the stop signal did not end a container

# podman stops a container with its stop signal and kills it (SIGKILL) once a
# grace period of ten seconds has passed. No generated backend handles a
# signal of its own, and a container's process 1 (node in the small image,
# the shell in a medium one) does not end on the stop signal: a stop ends
# the container by that kill. One that does end on the signal, with status 0,
# is as good. A kill may come this much later than the grace period on a
# loaded machine.
GRACE_SECONDS = 10
KILL_SLACK_SECONDS = 20
STATUS_KILLED = 137  # 128 + SIGKILL


def expect_stopped(killed, ended, codes, what):
    """What a stop of a container must have come to: with status 0 on the
    stop signal before the grace period ended, or by the kill after it.
    killed: podman said that it resorted to SIGKILL; ended: the seconds from
    the stop until the container had ended, or None where unknown; codes:
    the exit statuses the container ended with."""
    if not killed:
        require(codes[-1:] == [0], f"{what}: the container ended with the exit statuses {codes}, not with 0")
        if ended is not None:
            require(ended < GRACE_SECONDS, f"{what}: the container ended {ended:.1f} s after the stop, without "
                    f"podman's kill, not before the grace period of {GRACE_SECONDS} s ended")
        return
    require(codes[-1:] == [STATUS_KILLED], f"{what}: podman resorted to SIGKILL, and the container ended with "
            f"the exit statuses {codes}, not with {STATUS_KILLED}")
    if ended is not None:
        require(GRACE_SECONDS - 0.5 <= ended < GRACE_SECONDS + KILL_SLACK_SECONDS,
                f"{what}: the container was killed {ended:.1f} s after the stop, not once the grace period of "
                f"{GRACE_SECONDS} s had passed")


def exit_codes(container_id):
    """The exit statuses of every end of the container so far, oldest first,
    from podman's events (a container that its restart policy started again
    keeps its id)."""
    listed = podman("events", "--stream=false", "--filter", f"container={container_id}",
                    "--filter", "event=died", "--format", "{{.ContainerExitCode}}", timeout=60)
    require(listed.returncode == 0, f"podman events: {listed.stderr.strip()}")
    return [int(code) for code in listed.stdout.split()]


def state(container):
    """The container's id, the host's process id of its process 1 (0 when it
    is not running) and how often its restart policy has started it again."""
    inspected = podman("inspect", "--format", "{{.Id}} {{.State.Pid}} {{.RestartCount}}", container)
    require(inspected.returncode == 0, f"podman inspect {container}: {inspected.stderr.strip()}")
    ident, pid, restarts = inspected.stdout.split()
    return ident, int(pid), int(restarts)


def processes_beside(pid):
    """Every process in the process namespace of pid (a container's process
    1), as the host's process id and the words of its command line."""
    namespace = os.readlink(f"/proc/{pid}/ns/pid")
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/ns/pid") != namespace:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as handle:
                words = [word.decode("utf-8", "replace") for word in handle.read().split(b"\0") if word]
        except OSError:  # ended meanwhile
            continue
        found.append((int(entry), words))
    return sorted(found)


def remove_run(run_id):
    """Removes every container and image labelled with run_id."""
    label = f"label={RUN_LABEL}={run_id}"
    containers = podman("ps", "--all", "--quiet", "--filter", label).stdout.split()
    if containers:
        podman("rm", "--force", *containers, timeout=120)
    images = podman("images", "--quiet", "--filter", label).stdout.split()
    if images:
        podman("rmi", "--force", *sorted(set(images)), timeout=120)


LEFTOVER_AGE = 3 * 3600  # seconds; longer than any run may take


def remove_leftovers():
    """Removes what earlier runs left when they were stopped before they could
    clean up: their images, and the working containers of a build that was
    stopped half-way (their run containers end by themselves, --timeout)."""
    old = podman("images", "--quiet", "--filter", f"label={RUN_LABEL}",
                 "--filter", f"until={LEFTOVER_AGE}s").stdout.split()
    if old:
        podman("rmi", "--force", *sorted(set(old)), timeout=300)
    listed = podman("ps", "--all", "--external", "--format", "json")
    try:
        containers = json.loads(listed.stdout or "[]")
    except ValueError:
        containers = []
    now = time.time()
    stale = [item["Id"] for item in containers
             if item.get("State") == "storage" and now - item.get("Created", now) > LEFTOVER_AGE]
    if stale:
        podman("rm", "--force", *stale, timeout=300)


def build_failure(build, status):
    if status is None:
        return f"the image build did not end in time:\n{tail(build.log)}"
    return f"the image build failed (status {status}):\n{tail(build.log, 40)}"


def image_exists(tag):
    return podman("image", "exists", tag).returncode == 0


def environment_ok():
    for variable in ("CONTAINERS_CONF", "CONTAINERS_STORAGE_CONF", "CONTAINERS_REGISTRIES_CONF"):
        require(os.environ.get(variable), f"{variable} is not set (run the checks through tests/real/run.sh)")

"""The production image of a run with answer options, beyond what every
image is proven to do (prove.py): its processes run without root rights, its
health check reports healthy, the development tools (typescript, jest) are
not in it, it is at most MAX_SHARE of the size of the same kind's image from a
run without arguments, and `podman stop` ends it with status 0 within
STOP_SECONDS, without podman's kill.

A project is one made with answer options when it holds the state file that
only such a run leaves. The sizes of a kind's two images are recorded beside
its made projects by the checks that build them, and compared by whichever
of the two comes second (the kind's project check builds the piped image, its
options or update check the other), so that no image is built twice for it.
"""

import json
import os
import signal
import time
import uuid

from . import images
from .common import CheckFailed, free_port, made_folder, request, require, say

MAX_SHARE = 0.60
STOP_SECONDS = 2.0
HEALTH_SECONDS = 90
DEVELOPMENT_PACKAGES = ("typescript", "jest")


def is_option_run(project):
    return os.path.isfile(os.path.join(project, ".projektstart.json"))


def image_size(tag):
    inspected = images.podman("image", "inspect", "--format", "{{.Size}}", tag)
    require(inspected.returncode == 0, f"podman image inspect {tag}: {inspected.stderr.strip()}")
    return int(inspected.stdout.strip())


def not_root(container):
    """Every process in the container runs with a user other than root:
    real, effective, saved and file-system user of /proc/PID/status."""
    _, pid, _ = images.state(container)
    require(pid > 0, f"{container} is not running")
    found = []
    for process, words in images.processes_beside(pid):
        try:
            with open(f"/proc/{process}/status", encoding="utf-8") as handle:
                uids = next(line for line in handle if line.startswith("Uid:")).split()[1:]
        except (OSError, StopIteration):
            continue  # ended meanwhile
        found.append((process, words, uids))
    require(found, f"no process in {container}")
    root = [(process, words, uids) for process, words, uids in found if "0" in uids]
    require(not root, f"processes of {container} run as root (Uid real, effective, saved, fs): {root}")
    top = images.podman("top", container, "user", "pid", "args")
    return f"{len(found)} processes, users {sorted({uids[1] for _, _, uids in found})}; podman top:\n{top.stdout.strip()}"


def healthy(container):
    """The image's HEALTHCHECK, run as the engine runs it, reports healthy
    (podman runs it on request where no systemd timer does)."""
    deadline = time.monotonic() + HEALTH_SECONDS
    while True:
        result = images.podman("healthcheck", "run", container, timeout=60)
        if result.returncode == 0:
            break
        if time.monotonic() > deadline:
            raise CheckFailed(f"podman healthcheck run {container} ended with status {result.returncode}: "
                              f"{(result.stdout + result.stderr).strip()}")
        time.sleep(2)
    status = images.podman("inspect", "--format", "{{.State.Health.Status}}", container)
    require(status.stdout.strip() == "healthy", f"{container}'s health is {status.stdout.strip()!r}")


def without_development_packages(tag):
    """No package folder of typescript or jest anywhere in the image."""
    mounted = images.podman("image", "mount", tag)
    require(mounted.returncode == 0, f"podman image mount {tag}: {mounted.stderr.strip()}")
    root = mounted.stdout.strip()
    try:
        found = []
        for folder, names, _ in os.walk(root):
            if os.path.basename(folder) == "node_modules":
                found += [os.path.join(folder, name)[len(root):] for name in names if name in DEVELOPMENT_PACKAGES]
            names[:] = [name for name in names if not os.path.islink(os.path.join(folder, name))]
        require(not found, f"the image holds development packages: {found}")
    finally:
        images.podman("image", "unmount", tag)


def record_size(folder, kind, which, tag):
    """Records the size of the kind's image (which: piped or options) and,
    where the other is recorded already, compares them. Gives a line to say."""
    size = image_size(tag)
    here = made_folder(folder, kind)
    with open(os.path.join(here, f"image-size-{which}.json"), "w", encoding="utf-8") as handle:
        json.dump({"bytes": size}, handle)
    other = os.path.join(here, f"image-size-{'piped' if which == 'options' else 'options'}.json")
    if not os.path.isfile(other):
        return f"{which} image: {size / 1e6:.1f} MB (the other image of {kind} is not built yet; its check compares)"
    with open(other, encoding="utf-8") as handle:
        other_size = json.load(handle)["bytes"]
    piped, options = (other_size, size) if which == "options" else (size, other_size)
    share = options / piped
    require(share <= MAX_SHARE, f"the option run's image is {options / 1e6:.1f} MB, {share:.0%} of the "
            f"{piped / 1e6:.1f} MB of the run without arguments (at most {MAX_SHARE:.0%})")
    return f"option run's image {options / 1e6:.1f} MB, {share:.0%} of the run without arguments' {piped / 1e6:.1f} MB"


def expect_stopped_cleanly(killed, ended, codes):
    """podman stop of a production image: the stop signal alone ends it,
    with status 0, within STOP_SECONDS."""
    require(not killed, f"podman stop resorted to SIGKILL (exit statuses {codes})")
    require(codes[-1:] == [0], f"the container ended with the exit statuses {codes}, not with 0")
    require(ended is not None and ended < STOP_SECONDS,
            f"the container ended {ended:.2f} s after the stop, not within {STOP_SECONDS} s")


def check_image(run, container, tag, size_kind):
    """The checks above on a running container of the built image; run is
    the ProjectRun. size_kind: the kind whose piped image it is compared
    with, or None (a Vite frontend is made only with an option)."""
    checks = run.checks
    described = checks.run("every process of the container runs without root rights (/proc/PID/status)",
                           not_root, container)
    if described:
        say(run.label, f"  ({described})")
    checks.run("the image's HEALTHCHECK (Node.js' own fetch) reports healthy", healthy, container)
    checks.run(f"the image holds no {' or '.join(DEVELOPMENT_PACKAGES)} package", without_development_packages, tag)
    if size_kind:
        said = checks.run(f"the option run's image is at most {MAX_SHARE:.0%} of the size of the run without "
                          f"arguments' image of {size_kind} (recorded by whichever check builds it)",
                          record_size, run.folder, size_kind, "options", tag)
        if said:
            say(run.label, f"  ({said})")
    else:
        say(run.label, f"  (option run's image {image_size(tag) / 1e6:.1f} MB; its kind has no run without "
            "arguments to compare with)")


def prove_image(run, project, kind, medium):
    """Builds the image of a project made with answer options as the
    "Docker Build" task would (with podman, in Docker's format) and proves
    it: it answers, the checks above, a stop within STOP_SECONDS with status
    0, and a second container whose backend is killed ends with a status
    other than 0. run: the check's Run (its label, logs, checks, env)."""
    checks = run.checks
    run_id = f"{kind}-options-{uuid.uuid4().hex[:10]}"
    tag = f"localhost/projektstart-real-{run_id}"
    command = images.build_command("docker build -t ${workspaceFolderBasename} .", tag, run_id)
    port = 80 if medium else 8800
    path = "/api/hello" if medium else "/"
    containers = []
    try:
        def built():
            images.remove_leftovers()
            build = images.Build(command, project, run.log("options-image-build.log"), run.env)
            status = build.wait(timeout=2400)
            require(status == 0, images.build_failure(build, status))

        if checks.run("the option run's image builds from its lockfile (npm ci) with podman --pull=never",
                      built) is None:
            return

        def started(which):
            host_port = free_port()
            container = images.Container(tag, f"projektstart-real-{run_id}-{which}", run_id, port, host_port)
            containers.append(container)
            # The options project's static folder is empty: any answer
            # below 500 is the backend's (a 404 for its missing index.html).
            for _ in range(120):
                response = request(f"http://127.0.0.1:{host_port}{path}", timeout=3)
                if response.status:
                    break
                time.sleep(0.5)
            require(0 < response.status < 500, f"GET {path}: {response.describe()}\n{container.logs()}")
            return container

        container = checks.run("the option run's container starts and answers", started, "first")
        if container is None:
            return
        check_image(run, container.name, tag, kind)

        def stopped():
            result, _, ended, codes = container.timed_stop()
            containers.remove(container)
            say(run.label, f"  (podman stop: the container ended after {ended:.2f} s, exit statuses {codes})")
            require(result.returncode == 0, f"podman stop ended with status {result.returncode}")
            expect_stopped_cleanly(images.KILLED in result.stderr, ended, codes)

        checks.run(f"podman stop ends the option run's container with status 0 within {STOP_SECONDS} s, "
                   "without podman's kill", stopped)

        def killed():
            second = started("killed")
            ident, pid, _ = images.state(second.name)
            backends = [process for process, words in images.processes_beside(pid)
                        if words[-1:] in (["dist/index.js"], ["backend/dist/index.js"])]
            require(len(backends) == 1, f"not one backend in {second.name}: {images.processes_beside(pid)}")
            os.kill(backends[0], signal.SIGKILL)
            deadline = time.monotonic() + 60
            codes = images.exit_codes(ident)
            while not codes and time.monotonic() < deadline:
                time.sleep(0.5)
                codes = images.exit_codes(ident)
            require(codes and codes[0] != 0, f"{second.name} did not end with a status other than 0 after its "
                    f"backend was killed: {codes}")
            say(run.label, f"  (the backend killed: the container ended with status {codes[0]})")

        checks.run("killing the option run's backend ends its container with a status other than 0", killed)
    finally:
        for container in containers:
            container.stop()
        images.remove_run(run_id)

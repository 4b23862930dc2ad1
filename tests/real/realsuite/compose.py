"""A real Compose deployment of a generated web project: its
docker-compose.yml brought up with podman-compose on the external network
"Backend", the named container asked on its port at its address on that
network, then brought down and the network removed. The down ends the
container on its stop signal or by podman's kill after the grace period
(images.expect_stopped).

The file names the network "Backend" and the container by the project name,
and every kind of project is generated under the same name: the kinds that
run at the same time take turns through a lock in the suite's podman state
folder. Whoever holds the lock first clears what a stopped run may have left
(the container of that name, the image tag, the network), so a deployment
always starts from nothing and leaves nothing behind.

The image is the one the suite has built already, tagged with the name that
podman-compose gives a service's build ("<project>_<service>"), so that
podman-compose finds it and does not build it again.
"""

import fcntl
import os
import time

import yaml

from .common import CheckFailed, require, run_logged, tail, wait_until_answering
from .images import (GRACE_SECONDS, KILL_SLACK_SECONDS, KILLED, exit_codes, expect_stopped, hold_podman,
                     podman)

NETWORK = "Backend"


def lock_path():
    storage_conf = os.environ.get("CONTAINERS_STORAGE_CONF")
    require(storage_conf, "CONTAINERS_STORAGE_CONF is not set (run the checks through tests/real/run.sh)")
    return os.path.join(os.path.dirname(storage_conf), "compose.lock")


def service_of(project):
    with open(os.path.join(project, "docker-compose.yml"), encoding="utf-8") as handle:
        document = yaml.safe_load(handle)
    services = document.get("services") or {}
    require(len(services) == 1, f"docker-compose.yml must have one service, it has {sorted(services)}")
    (name, service), = services.items()
    require(service.get("container_name"), f"the service {name!r} names no container")
    return name, service["container_name"]


def clear(container, image):
    podman("rm", "--force", "--ignore", container, timeout=120)
    podman("rmi", "--force", image, timeout=120)
    if podman("network", "exists", NETWORK).returncode == 0:
        podman("network", "rm", "--force", NETWORK, timeout=120)


def address_on_network(container):
    inspected = podman("inspect", "--format",
                       "{{range $name, $net := .NetworkSettings.Networks}}{{$name}}={{$net.IPAddress}} {{end}}",
                       container)
    require(inspected.returncode == 0, f"podman inspect {container}: {inspected.stderr.strip()}")
    addresses = dict(item.split("=", 1) for item in inspected.stdout.split())
    require(addresses.get(NETWORK), f"{container} has no address on the network {NETWORK}: {addresses}")
    return addresses[NETWORK]


def deploy(project, built_image, port, paths, logs, env, check):
    """Brings the project's Compose service up on a fresh network "Backend",
    runs check(base_url, container) against the container's address on that
    network, and brings everything down again.

    paths: what to request first (each must answer 200) before check runs.
    """
    service, container = service_of(project)
    compose_image = f"localhost/{os.path.basename(project)}_{service}"
    ident = None  # the container's id, once it runs
    with open(lock_path(), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        clear(container, compose_image)
        try:
            created = podman("network", "create", NETWORK)
            require(created.returncode == 0, f"podman network create {NETWORK}: {created.stderr.strip()}")
            tagged = podman("tag", built_image, compose_image)
            require(tagged.returncode == 0, f"podman tag: {tagged.stderr.strip()}")
            log = os.path.join(logs, "podman-compose-up.log")
            status, _ = run_logged(["podman-compose", "up", "-d"], log, cwd=project, env=env, timeout=600)
            require(status == 0, f"podman-compose up -d ended with status {status}:\n{tail(log, 30)}")
            running = podman("inspect", "--format", "{{.State.Running}} {{.Image}}", container)
            require(running.returncode == 0 and running.stdout.split()[:1] == ["true"],
                    f"the container {container} is not running: {running.stdout.strip()} "
                    f"{running.stderr.strip()}\n{tail(log, 30)}")
            ident = podman("inspect", "--format", "{{.Id}}", container).stdout.strip()
            built_id = podman("image", "inspect", "--format", "{{.Id}}", built_image).stdout.strip()
            require(running.stdout.split()[1:] == [built_id],
                    f"{container} does not run the image built before ({built_id}): {running.stdout.strip()}")
            require(podman("image", "exists", compose_image).returncode == 0,
                    f"podman-compose removed or renamed the image {compose_image}")
            base = f"http://{address_on_network(container)}:{port}"
            for path in paths:
                try:
                    wait_until_answering(base + path)
                except CheckFailed as failure:
                    output = podman("logs", container)
                    raise CheckFailed(f"{failure}\ncontainer output:\n{output.stdout}{output.stderr}")
            check(base, container)
        finally:
            # A stop that arrives during the down still clears what is left.
            down_log = os.path.join(logs, "podman-compose-down.log")
            down_status, down_output, down_seconds = None, "", None
            try:
                with hold_podman(exclusive=True):
                    started = time.monotonic()
                    down_status, down_output = run_logged(["podman-compose", "down"], down_log, cwd=project,
                                                          env=env, timeout=300)
                    down_seconds = time.monotonic() - started
                with open(down_log, "a", encoding="utf-8") as handle:
                    handle.write(f"[down in {down_seconds:.1f} s]\n")
            finally:
                left = podman("container", "exists", container).returncode == 0
                clear(container, compose_image)
                network_left = podman("network", "exists", NETWORK).returncode == 0
        require(not left, f"podman-compose down left the container {container}:\n{tail(down_log)}")
        require(not network_left, f"the network {NETWORK} could not be removed")
        require(down_status == 0, f"podman-compose down ended with status {down_status}:\n{tail(down_log)}")
        # podman keeps the container's events after it is removed.
        codes = exit_codes(ident) if ident else []
        require(codes, f"podman-compose down: podman recorded no end of {container}")
        # The container's own end is not timed here, only the down as a whole.
        expect_stopped(KILLED in down_output, None, codes, f"podman-compose down of {container}")
        require(down_seconds < GRACE_SECONDS + KILL_SLACK_SECONDS, f"podman-compose down took "
                f"{down_seconds:.1f} s:\n{tail(down_log)}")


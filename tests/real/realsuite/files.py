"""Checks of the deployment and editor files of a generated web project."""

import json
import os
import re
import subprocess

import yaml

from .common import CheckFailed, require, run_logged

BASE_DOMAIN = "example.com"


def expected_compose(dir_name, port):
    router = f"traefik.http.routers.{dir_name}"
    return {
        "version": "3.3",
        "services": {
            dir_name: {
                "build": {"context": ".", "dockerfile": "Dockerfile"},
                "container_name": f"{dir_name}_container",
                "restart": "unless-stopped",
                "networks": ["Backend"],
                "labels": [
                    "traefik.enable=true",
                    f"{router}.rule=Host(`{dir_name}.{BASE_DOMAIN}`)",
                    f"{router}.entrypoints=websecure,publicwebsecure",
                    f"traefik.http.services.{dir_name}.loadbalancer.server.port={port}",
                    f"{router}.service={dir_name}",
                    f"{router}.tls.certresolver=myresolver",
                ],
            }
        },
        "networks": {"Backend": {"external": True}},
    }


def _differences(expected, actual, where="document"):
    """Every place where actual differs from expected, key order included."""
    found = []
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            return [f"{where}: expected a mapping, got {actual!r}"]
        if list(actual.keys()) != list(expected.keys()):
            found.append(f"{where}: keys {list(actual.keys())} instead of {list(expected.keys())}")
        for key, value in expected.items():
            if key in actual:
                found += _differences(value, actual[key], f"{where}.{key}")
        return found
    if isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            return [f"{where}: expected {expected!r}, got {actual!r}"]
        for index, (want, have) in enumerate(zip(expected, actual)):
            found += _differences(want, have, f"{where}[{index}]")
        return found
    if type(actual) is not type(expected) or actual != expected:
        found.append(f"{where}: expected {expected!r}, got {actual!r}")
    return found


def with_production_service(document, dir_name, node, port, path):
    """The Compose document of a run with answer options: the service also
    runs under an init and with the image's health check, which asks the
    backend (in a medium project through nginx, path /api/; in a small one
    its own /healthz) with the node of the image."""
    service = document["services"][dir_name]
    answered = "r.status < 500" if path == "/api/" else "r.ok"
    check = (f"fetch('http://127.0.0.1:{port}{path}').then((r) => process.exit({answered} ? 0 : 1), "
             "() => process.exit(1))")
    entries = list(service.items())
    at = [key for key, _ in entries].index("restart") + 1
    entries[at:at] = [("init", True),
                      ("healthcheck", {"test": ["CMD", node, "-e", check], "interval": "30s", "timeout": "5s",
                                       "start_period": "20s", "retries": 3})]
    document["services"][dir_name] = dict(entries)
    return document


def check_compose_structure(project, dir_name, port, option_run=False, medium=False):
    path = os.path.join(project, "docker-compose.yml")
    with open(path, encoding="utf-8") as handle:
        document = yaml.safe_load(handle)
    expected = expected_compose(dir_name, port)
    if option_run:
        expected = with_production_service(expected, dir_name, "node" if medium else "/nodejs/bin/node", port,
                                           "/api/" if medium else "/healthz")
    problems = _differences(expected, document)
    require(not problems, "docker-compose.yml:\n" + "\n".join(problems))


def check_compose_config(project, logs, dir_name):
    log = os.path.join(logs, "docker-compose-config.log")
    completed = subprocess.run(["docker-compose", "config"], cwd=project, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=120)
    with open(log, "w", encoding="utf-8") as handle:
        handle.write(f"$ docker-compose config   (in {project})\n{completed.stdout}{completed.stderr}")
    require(completed.returncode == 0,
            f"docker-compose config failed (status {completed.returncode}):\n{completed.stderr.strip()}")
    document = yaml.safe_load(completed.stdout)
    service = document["services"][dir_name]
    context = service["build"]["context"]
    dockerfile = os.path.join(context, service["build"]["dockerfile"])
    require(os.path.realpath(context) == os.path.realpath(project),
            f"the build context resolves to {context}, not to the project root {project}")
    require(os.path.isfile(dockerfile), f"the Dockerfile {dockerfile} named by the build does not exist")
    require(service.get("networks") == {"Backend": None} and
            document.get("networks", {}).get("Backend", {}).get("external") is True,
            f"the service is not attached to the external network Backend: {document}")


# --- editor files ---------------------------------------------------------------

def strict_json(path):
    """Reads path as strict JSON: UTF-8, no duplicate keys, no NaN or Infinity."""
    def no_duplicates(pairs):
        keys = [key for key, _ in pairs]
        duplicates = sorted({key for key in keys if keys.count(key) > 1})
        if duplicates:
            raise CheckFailed(f"{path}: duplicate keys {duplicates}")
        return dict(pairs)

    def no_constant(name):
        raise CheckFailed(f"{path}: {name} is not JSON")

    with open(path, "rb") as handle:
        data = handle.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise CheckFailed(f"{path}: not UTF-8 ({error})")
    try:
        return json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constant)
    except json.JSONDecodeError as error:
        raise CheckFailed(f"{path}: not strict JSON: {error}")


def check_editor_json(project):
    documents = {}
    for name in ("tasks.json", "launch.json"):
        documents[name] = strict_json(os.path.join(project, ".vscode", name))
    require(documents["tasks.json"].get("version") == "2.0.0", "tasks.json: version is not 2.0.0")
    require(documents["launch.json"].get("version") == "0.2.0", "launch.json: version is not 0.2.0")
    return documents


def task_labels(tasks):
    return [task.get("label") for task in tasks.get("tasks", [])]


def check_task_references(tasks, launch):
    labels = task_labels(tasks)
    problems = []
    if len(labels) != len(set(labels)):
        problems.append(f"task labels are not unique: {labels}")
    for configuration in launch.get("configurations", []):
        for member in ("preLaunchTask", "postDebugTask"):
            if member in configuration and configuration[member] not in labels:
                problems.append(f"{configuration.get('name')!r}: {member} {configuration[member]!r} "
                                f"names no task (labels: {labels})")
    for task in tasks.get("tasks", []):
        depends = task.get("dependsOn", [])
        for name in [depends] if isinstance(depends, str) else depends:
            if name not in labels:
                problems.append(f"task {task.get('label')!r}: dependsOn {name!r} names no task")
    names = [configuration.get("name") for configuration in launch.get("configurations", [])]
    for compound in launch.get("compounds", []):
        for name in compound.get("configurations", []):
            if name not in names:
                problems.append(f"compound {compound.get('name')!r} names no configuration {name!r}")
    inputs = [item.get("id") for item in tasks.get("inputs", [])]
    for task in tasks.get("tasks", []):
        for used in re.findall(r"\$\{input:([^}]+)\}", json.dumps(task)):
            if used not in inputs:
                problems.append(f"task {task.get('label')!r} uses the input {used!r}, which is not declared")
    require(not problems, "\n".join(problems))


_WORKSPACE = re.compile(r"\$\{(workspaceFolder|workspaceRoot)\}")
_PATHLIKE = re.compile(r"^[\w.@-][\w.@/-]*\.(js|cjs|mjs|ts|tsx|json)$")


def substitute(value, project):
    return _WORKSPACE.sub(lambda _: project, value)


def node_program_exists(path):
    """True when node can start path as its main module."""
    if os.path.isfile(path):
        return True
    return any(os.path.isfile(path + suffix) for suffix in (".js", ".json", ".node")) or \
        os.path.isfile(os.path.join(path, "index.js"))


def module_resolves(module, cwd, logs, label):
    """True when node, started in cwd, finds module (as with node -r module)."""
    log = os.path.join(logs, f"resolve-{label}.log")
    status, _ = run_logged(["node", "-e", f"require.resolve({json.dumps(module)}, {{ paths: [process.cwd()] }})"],
                           log, cwd=cwd, timeout=60)
    return status == 0


def check_editor_paths(project, tasks, launch, logs):
    """Every path the editor files name exists in the project."""
    problems = []
    named = []
    for task in tasks.get("tasks", []):
        cwd = task.get("options", {}).get("cwd")
        if cwd is not None:
            named.append((f"task {task['label']!r} cwd", substitute(cwd, project), os.path.isdir))
    for index, configuration in enumerate(launch.get("configurations", [])):
        name = configuration.get("name")
        cwd = substitute(configuration.get("cwd", "${workspaceFolder}"), project)
        if "cwd" in configuration:
            named.append((f"{name!r} cwd", cwd, os.path.isdir))
        if "webRoot" in configuration:
            named.append((f"{name!r} webRoot", substitute(configuration["webRoot"], project), os.path.isdir))
        if "program" in configuration:
            named.append((f"{name!r} program", substitute(configuration["program"], project),
                          node_program_exists))
        for member in ("args", "runtimeArgs"):
            words = configuration.get(member, [])
            for position, word in enumerate(words):
                previous = words[position - 1] if position else None
                value = substitute(word, project)
                if member == "runtimeArgs" and previous in ("-r", "--require"):
                    if not module_resolves(value, cwd, logs, f"{index}-{position}"):
                        problems.append(f"{name!r} {member}: node cannot find the module {value!r} from {cwd}")
                elif value != word or _PATHLIKE.match(word):
                    full = value if os.path.isabs(value) else os.path.join(cwd, value)
                    named.append((f"{name!r} {member} {word!r}", full, os.path.exists))
    for what, path, exists in named:
        if not exists(path):
            problems.append(f"{what}: {path} does not exist")
    require(not problems, "\n".join(problems))


def find_task(tasks, label):
    for task in tasks.get("tasks", []):
        if task.get("label") == label:
            return task
    raise CheckFailed(f"tasks.json has no task {label!r}")


def find_configuration(launch, name):
    for configuration in launch.get("configurations", []):
        if configuration.get("name") == name:
            return configuration
    raise CheckFailed(f"launch.json has no configuration {name!r}")

"""Generates one kind of project with the built projektstart and the real
package tools, then proves it as a user works with it: the backend compiles
and starts as the developer and as the image start it, the editor's tasks and
launch configurations do their job (the background task ends, the jest
configuration runs a TypeScript test), the medium frontend's dev server
listens on the chosen port and proxies /api, its tests pass, it builds and is
served by nginx as in the image, the deployment and editor files are valid,
the image builds and runs under podman and its pages render in a real
browser, and the Compose file deploys it on the network "Backend". With a
Vite frontend (--frontend vite) the app is rendered from the dev server too,
and from the image its service worker serves it again with the network off
in the browser and the server stopped. Option c:
the React Native app compiles, its tests pass and Metro bundles it for
android and ios.

The project is the kind's as real.make.KIND made it (make.py), copied
into the test's own folder: the piped one, for option c the steps one.

With PROJEKTSTART_REAL_UPDATE set to the update's test program (built from
the same sources with templates changed in known lines, tests/update), the
check is the update's: a copy of the project made with answer options is
edited by hand and updated by that program before it is proven, and the
updated project must pass every check.
"""

import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
import uuid

from . import browser, compose, dockerfile, files, images, production
from .common import (CheckFailed, Run, clean_env, copy_made, expect_body, expect_hello, free_port, kind_parts, made,
                     read_text, request, require, run_logged, say, tail, wait_until_answering)
from .make import DEFAULT_FRONTEND_PORT, PROJECT_NAME

BACKEND_PORT = 8800
NGINX_PORT = 80
# Where each tool's build writes the app, and a text the app renders.
BUILD_FOLDER = {"cra": "build", "vite": "dist"}
APP_TEXT = {"cra": "Learn React", "vite": "Get started"}

SUITE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# What the user adds to the backend: a route of their own, some lines before
# the line that the test program's template changes.
ROUTE_ANCHOR = "// Hier können weitere API-Endpunkte hinzugefügt werden\n"
OWN_ROUTE = {
    "express": "\tapp.get('/api/mine', (req, res) => {\n\tres.json({ mine: true });\n\t});\n",
    "fastify": "\tapp.get('/api/mine', async () => ({ mine: true }));\n",
}
# What the update says of the files the user and the test program changed.
UPDATE_LINES = (
    "  zusammengeführt: backend/src/index.ts\n",
    "  ersetzt: Dockerfile\n",
    "  ersetzt: backend/tsconfig.json\n",
    "  behalten, von dir geändert: docker-compose.yml\n",
    "  neu: backend/.nvmrc\n",
)

# A TypeScript test as a user adds one beside the backend's sources.
SUM_SOURCE = """export function sum(a: number, b: number): number {
	return a + b;
}
"""
SUM_TEST = """import { sum } from './sum';

test('sum adds {token}', () => {
	expect(sum(2, 3)).toBe(5);
});
"""


class ProjectRun(Run):
    def __init__(self, kind, program, folder, work, updater="", label=None):
        """updater: the update's test program, for the update check (see above)."""
        super().__init__(label or (f"update-{kind}" if updater else kind), program, folder, work)
        self.updater = updater
        self.kind = kind
        self.option, self.frontend, self.server = kind_parts(kind)
        self.medium = self.option == "b"
        self.vite = self.frontend == "vite"
        self.project = os.path.join(work, PROJECT_NAME)
        self.backend = os.path.join(self.project, "backend")
        self.run_id = f"{kind}-{uuid.uuid4().hex[:10]}"
        self.tag = f"localhost/projektstart-real-{self.run_id}"
        self.env = clean_env({"npm_config_cache": self.cache})
        self.build = None
        self.container = None
        self.made = None
        self.frontend_port = 0
        self.clone = None
        self.test_token = uuid.uuid4().hex[:8]

    # --- the project as made ------------------------------------------------------

    def copy_project(self, which):
        """The kind's made project (which: piped, options or steps) copied to
        self.project; what real.make.KIND recorded in self.made."""
        self.made = made(self.folder, self.kind)
        self.frontend_port = self.made["frontend_port"]
        source = self.made["projects"].get(which)
        require(source, f"real.make.{self.kind} made no {which} project")
        copy_made(source, self.project)

    # --- a project edited by hand, then updated ---------------------------------------

    def edit_and_update(self):
        """The user's edits (a route of their own, a note in the Compose file,
        a script in create-react-app's manifest), then the update by the test
        program: the route and the new template line are merged, the rest
        is replaced or kept, and nothing conflicts."""
        require(os.path.isfile(os.path.join(self.project, ".projektstart.json")),
                "the run with answer options left no .projektstart.json")
        index = os.path.join(self.backend, "src", "index.ts")
        source = read_text(index)
        require(ROUTE_ANCHOR in source, f"backend/src/index.ts has no line {ROUTE_ANCHOR.strip()!r}")
        with open(index, "w", encoding="utf-8") as handle:
            handle.write(source.replace(ROUTE_ANCHOR, ROUTE_ANCHOR + OWN_ROUTE[self.server]))
        with open(os.path.join(self.project, "docker-compose.yml"), "a", encoding="utf-8") as handle:
            handle.write("\n# eigene Notiz\n")
        expected = list(UPDATE_LINES)
        # create-vite's manifest is the tool's alone; create-react-app's
        # gets the program's entries, one of which the test program drops.
        owned_manifest = self.medium and not self.vite
        if owned_manifest:
            manifest_path = os.path.join(self.project, "frontend", "package.json")
            with open(manifest_path, encoding="utf-8") as handle:
                manifest = json.load(handle)
            manifest.setdefault("scripts", {})["lint"] = "tsc --noEmit"
            with open(manifest_path, "w", encoding="utf-8") as handle:
                json.dump(manifest, handle, indent=2)
            expected.append("  Einträge gesetzt: frontend/package.json (entfernt: port)\n")
        log = self.log("update.log")
        status, output = run_logged([self.updater, "update", "--yes"], log, cwd=self.project, env=self.env,
                                    timeout=300)
        missing = [line.strip() for line in expected if line not in output]
        require(status == 0 and not missing,
                f"projektstart update --yes ended with status {status}, without the lines {missing}:\n"
                f"{tail(log, 30)}")
        merged = read_text(index)
        require("/api/mine" in merged and "(bereit)" in merged,
                f"backend/src/index.ts lacks the user's route or the new template line:\n{merged}")
        if owned_manifest:
            with open(os.path.join(self.project, "frontend", "package.json"), encoding="utf-8") as handle:
                manifest = json.load(handle)
            require(manifest.get("scripts", {}).get("lint") == "tsc --noEmit" and "port" not in manifest,
                    f"frontend/package.json lost the user's script or kept the entry no longer set: {manifest}")

    # --- the backend's manifest ----------------------------------------------------

    def manifest(self):
        path = os.path.join(self.backend, "package.json")
        require(os.path.isfile(path), "backend/package.json does not exist")
        with open(path, encoding="utf-8") as handle:
            return json.load(handle)

    def npm_init_manifest(self):
        manifest = self.manifest()
        problems = []
        for member in ("name", "version"):
            if member not in manifest:
                problems.append(f"backend/package.json has no {member!r}: npm init did not write it "
                                f"(members: {sorted(manifest)})")
        stray = os.path.join(self.project, "package.json")
        if os.path.exists(stray):
            problems.append(f"a package.json was written into the project root:\n{read_text(stray)[:400]}")
        require(not problems, "\n".join(problems))

    def imports_declared(self):
        with open(os.path.join(self.backend, "src", "index.ts"), encoding="utf-8") as handle:
            source = handle.read()
        modules = re.findall(r"^\s*import\s+.*?\s+from\s+['\"]([^'\"]+)['\"]", source, re.M)
        require(modules, "backend/src/index.ts imports nothing")
        manifest = self.manifest()
        dependencies = manifest.get("dependencies", {})
        builtin = {"path", "fs", "http", "url", "os", "util"}
        missing = [module for module in modules
                   if module not in builtin and not module.startswith("node:")
                   and module not in dependencies]
        require(not missing, f"backend/src/index.ts imports {missing}, which backend/package.json "
                f"does not list as dependencies ({sorted(dependencies)})")
        absent = [module for module in modules if module not in builtin and not
                  os.path.isdir(os.path.join(self.backend, "node_modules", module))]
        require(not absent, f"not installed in backend/node_modules: {absent}")

    # --- the backend compiles -------------------------------------------------------

    def tsc_no_emit(self, directory, label, extra=("-p", ".")):
        log = self.log(f"tsc-{label}.log")
        status, output = run_logged(["npx", "tsc", "--noEmit", *extra], log, cwd=directory,
                                    env=self.env, timeout=600)
        diagnostics = output.split("\n", 1)[1].strip() if "\n" in output else ""
        require(status == 0 and not diagnostics,
                f"npx tsc --noEmit {' '.join(extra)} (in {directory}) ended with status {status}:\n"
                f"{tail(log, 30)}")

    def compile_backend(self):
        out = os.path.join(self.work, "compiled-backend")
        log = self.log("tsc-compile.log")
        status, _ = run_logged(["npx", "tsc", "-p", ".", "--outDir", out], log, cwd=self.backend,
                               env=self.env, timeout=600)
        require(status == 0 and os.path.isfile(os.path.join(out, "index.js")),
                f"npx tsc -p . --outDir {out} ended with status {status}:\n{tail(log)}")
        return out

    # --- the medium frontend builds ---------------------------------------------------

    def build_frontend(self):
        """The frontend's own build script, into a folder beside the project
        (which the image build reads as generated)."""
        out = os.path.join(self.work, "frontend-build")
        env = clean_env({"npm_config_cache": self.cache, "BUILD_PATH": out}, drop=("NODE_ENV", "PORT", "CI"))
        argv = ["npm", "run", "build"]
        if self.vite:
            # "tsc -b && vite build": the words after -- go to vite build.
            argv += ["--", "--outDir", out, "--emptyOutDir"]
        log = self.log("frontend-build.log")
        status, _ = run_logged(argv, log, cwd=os.path.join(self.project, "frontend"), env=env, timeout=900)
        require(status == 0 and os.path.isfile(os.path.join(out, "index.html")),
                f"{shlex.join(argv)} in frontend ended with status {status}:\n{tail(log, 30)}")
        if self.vite:
            missing = [name for name in ("sw.js", "manifest.webmanifest", "registerSW.js")
                       if not os.path.isfile(os.path.join(out, name))]
            require(not missing, f"the Vite build has no {missing} (vite-plugin-pwa):\n{tail(log, 30)}")
            with open(os.path.join(out, "manifest.webmanifest"), encoding="utf-8") as handle:
                manifest = json.load(handle)
            require(manifest.get("name") == PROJECT_NAME, f"the web manifest does not name the project: {manifest}")
            index = read_text(os.path.join(out, "index.html"))
            require('src="/registerSW.js"' in index and 'rel="manifest"' in index,
                    f"the built index.html registers no service worker or names no manifest:\n{index}")
        return out

    # --- the image's layout on the host ---------------------------------------------

    def read_dockerfile(self):
        with open(os.path.join(self.project, "Dockerfile"), encoding="utf-8") as handle:
            return dockerfile.parse(handle.read())

    def lay_out_image(self, stages, outputs, unavailable):
        """Copies what the final stage's COPY lines copy into a temporary root.

        outputs maps a path that the image build makes (backend/dist,
        frontend/build) to where this test made it; a path in unavailable
        could not be made (its own check has failed) and is left out.
        """
        root = os.path.join(self.work, "image-root")
        final = stages[-1]
        copied = []
        for stage_name, source, destination in dockerfile.stage_copies(final):
            stage = dockerfile.stage_named(stages, stage_name)
            host = None
            for image_path, context_path in dockerfile.context_copies(stage):
                if source == image_path or source.startswith(image_path + "/"):
                    host = os.path.normpath(os.path.join(self.project, context_path,
                                                         os.path.relpath(source, image_path)))
            if host is None and not any(source == path or source.startswith(path + "/")
                                        for path in dockerfile.made_paths(stage)):
                # What the stage's base image has (the node of a production
                # image): on the host, the host's own.
                continue
            require(host is not None, f"COPY --from={stage_name} {source}: the stage copies no "
                    "such path from the project")
            if host in unavailable:
                continue
            host = outputs.get(host, host)
            require(os.path.exists(host), f"COPY --from={stage_name} {source}: {host} does not exist")
            target = root + destination
            if os.path.isdir(host):
                shutil.copytree(host, target, symlinks=True, dirs_exist_ok=True)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(host, target)
            copied.append(destination)
        workdir = root + dockerfile.final_workdir(final)
        argv = dockerfile.command(final)
        require(argv, "the final stage has no CMD")
        if argv[:2] == ["/bin/sh", "-c"] or argv[0] in ("sh", "/bin/sh"):
            text = argv[-1]
            inner = shlex.split(text)
            if inner[:2] == ["sh", "-c"]:
                text = inner[2]
            # "exec node ..." is node too: the shell replaces itself with it.
            parts = [re.sub(r"^exec\s+", "", part.strip()) for part in re.split(r"&&|\|\||[&;|]", text)]
            node = [part for part in parts if part.startswith("node ")]
            require(len(node) == 1, f"the CMD {text!r} starts no single node command")
            argv = shlex.split(node[0])
        if argv[0] == "/nodejs/bin/node":  # the distroless image's node
            argv = ["node", *argv[1:]]
        require(argv[0] == "node", f"the CMD does not start node: {argv}")
        return {"root": root, "cwd": workdir, "argv": argv, "copied": copied}

    def nginx_site(self, stages):
        """Runs the Dockerfile's RUN line that writes the nginx site through sh."""
        target = "/etc/nginx/conf.d/default.conf"
        lines = [item for item in stages[-1].all("RUN") if target in item.arguments]
        require(len(lines) == 1, f"the final stage has {len(lines)} RUN lines that write {target}")
        directory = os.path.join(self.work, "nginx-site")
        os.makedirs(directory, exist_ok=True)
        site = os.path.join(directory, "default.conf")
        command = lines[0].arguments.replace(target, site)
        log = self.log("nginx-site.log")
        status, _ = run_logged(["/bin/sh", "-c", command], log, timeout=60)
        require(status == 0 and os.path.isfile(site), f"the RUN line failed in sh:\n{tail(log)}")
        return site

    # --- the checks of a web project --------------------------------------------------

    def put_static_probe(self):
        static = os.path.join(self.backend, "src", "static")
        require(os.path.isdir(static), "backend/src/static does not exist")
        token = uuid.uuid4().hex
        prefix = "/" if self.server == "express" else "/static/"
        # A colour no browser default gives, different in every run.
        colour = tuple(random.randint(1, 254) for _ in range(3))
        stylesheet = f"style-{token[:8]}.css"
        probe = {"prefix": prefix,
                 "file": f"probe-{token[:8]}.txt",
                 "file_body": f"static probe {token}\n",
                 "stylesheet": stylesheet,
                 "stylesheet_body": "#probe { color: rgb(%d, %d, %d); }\n" % colour,
                 "colour": "rgb(%d, %d, %d)" % colour,
                 "text": f"index {token}",
                 "index_body": (f"<!doctype html><html><head><meta charset=\"utf-8\"><title>{PROJECT_NAME}</title>"
                                f"<link rel=\"icon\" href=\"data:,\">"
                                f"<link rel=\"stylesheet\" href=\"{prefix}{stylesheet}\"></head>"
                                f"<body><p id=\"probe\">index {token}</p></body></html>\n")}
        for name, body in ((probe["file"], probe["file_body"]), (stylesheet, probe["stylesheet_body"]),
                           ("index.html", probe["index_body"])):
            with open(os.path.join(static, name), "w", encoding="utf-8") as handle:
                handle.write(body)
        return probe

    def put_jest_test(self, copy="with-test", folder="src"):
        """A copy of the project's backend (the user's working copy, apart from
        the image build, which takes the project as generated), with a
        TypeScript module and its jest test added in backend/folder."""
        require(os.path.isdir(os.path.join(self.backend, "src")), "backend/src does not exist")
        root = os.path.join(self.work, copy, PROJECT_NAME)
        os.makedirs(root)
        shutil.copytree(self.backend, os.path.join(root, "backend"), symlinks=True)
        source = os.path.join(root, "backend", folder)
        os.makedirs(source, exist_ok=True)
        with open(os.path.join(source, "sum.ts"), "w", encoding="utf-8") as handle:
            handle.write(SUM_SOURCE)
        with open(os.path.join(source, "sum.test.ts"), "w", encoding="utf-8") as handle:
            handle.write(SUM_TEST.replace("{token}", self.test_token))
        return root

    def run_debug_jest_tests(self, launch, root, log_name):
        """Runs the "Debug Jest Tests" configuration as the editor runs it:
        node with its program and arguments, in its folder (the workspace
        being root). Gives the status, the output, the log and a description
        of the command."""
        configuration = files.find_configuration(launch, "Debug Jest Tests")
        require(configuration.get("type") == "node" and "program" in configuration,
                f"'Debug Jest Tests' is no node program: {configuration}")
        argv = [configuration.get("runtimeExecutable", "node"), *configuration.get("runtimeArgs", []),
                configuration["program"], *configuration.get("args", [])]
        argv = [files.substitute(word, root) for word in argv]
        cwd = files.substitute(configuration.get("cwd", "${workspaceFolder}"), root)
        log = self.log(log_name)
        env = clean_env({"npm_config_cache": self.cache}, drop=("NODE_ENV", "PORT", "CI"))
        status, output = run_logged(argv, log, cwd=cwd, env=env, timeout=600)
        return status, output, log, f"{shlex.join(argv)} (in {cwd})"

    def debug_jest_tests(self, launch, root):
        """"Debug Jest Tests" on root, the copy with the test below src."""
        status, output, log, ran = self.run_debug_jest_tests(launch, root, "debug-jest-tests.log")
        require(status == 0, f"{ran} ended with status {status}:\n{tail(log, 30)}")
        problems = []
        if not re.search(r"(?m)^PASS\s+src/sum\.test\.ts", output):
            problems.append("jest's output has no line 'PASS src/sum.test.ts'")
        if f"sum adds {self.test_token}" not in output:
            problems.append(f"jest's output does not name the test 'sum adds {self.test_token}'")
        if not re.search(r"(?m)^Tests:\s+1 passed, 1 total", output):
            problems.append("jest's output has no line 'Tests: 1 passed, 1 total'")
        require(not problems, "\n".join(problems) + f"\n{tail(log, 30)}")

    def debug_jest_tests_misplaced(self, launch):
        """"Debug Jest Tests" on a copy whose test lies outside src, where jest
        does not look: the run must say that it found no test and end with
        status 1, not pass."""
        root = self.put_jest_test(copy="misplaced-test", folder="test")
        status, output, log, ran = self.run_debug_jest_tests(launch, root, "debug-jest-tests-misplaced.log")
        require(status == 1, f"{ran} with the test in backend/test ended with status {status}, not 1:\n"
                f"{tail(log, 30)}")
        require("No tests found, exiting with code 1" in output,
                f"jest's output does not say 'No tests found, exiting with code 1':\n{tail(log, 30)}")
        require(self.test_token not in output, f"jest ran the test in backend/test:\n{tail(log, 30)}")

    def image_compiler_with_test(self, tested):
        """The Dockerfile's build stage installs a TypeScript globally and runs
        its tsc in backend; the same package here, on the backend with a test."""
        stages = self.read_dockerfile()
        packages = []
        for stage in stages:
            for item in stage.all("RUN"):
                found = re.match(r"npm (?:install|i) (?:-g|--global) (\S+)$", item.arguments.strip())
                if found:
                    packages.append(found.group(1))
        if not packages and any(item.arguments.strip() == "npx tsc" for stage in stages for item in stage.all("RUN")):
            say(self.label, "  (the image compiles with the project's own TypeScript, npx tsc, which "
                "npx tsc --noEmit above ran on this backend)")
            return
        require(len(packages) == 1, f"the Dockerfile installs {packages} globally, not one TypeScript")
        prefix = os.path.join(self.work, "image-typescript")
        log = self.log("image-typescript.log")
        status, _ = run_logged(["npm", "install", "--prefix", prefix, "--no-save", packages[0]], log,
                               env=self.env, timeout=600)
        require(status == 0, f"npm install {packages[0]} ended with status {status}:\n{tail(log)}")
        version = read_text(os.path.join(prefix, "node_modules", "typescript", "package.json"))
        tsc = os.path.join(prefix, "node_modules", ".bin", "tsc")
        log = self.log("tsc-image-with-test.log")
        status, _ = run_logged([tsc, "--noEmit"], log, cwd=tested, env=self.env, timeout=600)
        require(status == 0, f"tsc of TypeScript {json.loads(version)['version']} (as the image build runs it) "
                f"fails on backend with src/sum.test.ts, status {status}:\n{tail(log, 20)}")

    def frontend_tests(self):
        log = self.log("frontend-test.log")
        env = clean_env({"npm_config_cache": self.cache, "CI": "true"}, drop=("NODE_ENV", "PORT"))
        status, output = run_logged(["npm", "test", "--", "--watchAll=false"], log,
                                    cwd=os.path.join(self.project, "frontend"), env=env, timeout=600)
        require(status == 0, f"CI=true npm test -- --watchAll=false in frontend ended with status {status}:\n"
                f"{tail(log, 30)}")
        summary = re.findall(r"(?m)^Tests:.*$", output)
        require(len(summary) == 1 and re.search(r"\b[1-9]\d* passed", summary[0]) and
                "failed" not in summary[0], f"jest in frontend reports no passed test:\n{tail(log, 15)}")

    def start_image_build(self, tasks):
        images.remove_leftovers()
        command_text = "docker build -t ${workspaceFolderBasename} ."
        try:
            command_text = files.find_task(tasks, "Docker Build")["command"]
        except (CheckFailed, KeyError, TypeError):
            pass
        command = images.build_command(command_text, self.tag, self.run_id)
        self.build = images.Build(command, self.project, self.log("image-build.log"), self.env)

    def web(self):
        checks = self.checks
        checks.run("backend/package.json is the manifest that npm init makes, "
                   "and nothing is written into the project root", self.npm_init_manifest)
        checks.run("every package that backend/src/index.ts imports is a declared, installed dependency",
                   self.imports_declared)
        probe = None
        if not self.medium:
            probe = checks.run("files put into backend/src/static", self.put_static_probe)

        jest_test = checks.run("a copy of backend with a TypeScript test added (src/sum.ts, src/sum.test.ts)",
                               self.put_jest_test)

        editor = checks.run(".vscode/tasks.json and launch.json are strict JSON", files.check_editor_json,
                            self.project)
        tasks = editor["tasks.json"] if editor else {}
        launch = editor["launch.json"] if editor else {}

        building = checks.run("podman build starts as the 'Docker Build' task builds",
                              self.start_image_build, tasks)

        checks.run("npx tsc --noEmit -p . passes in backend without a diagnostic",
                   self.tsc_no_emit, self.backend, "backend")
        if jest_test:
            tested = os.path.join(jest_test, "backend")
            checks.run("npx tsc --noEmit -p . passes in backend with the jest test added",
                       self.tsc_no_emit, tested, "backend-with-test")
            checks.run("'Debug Jest Tests' (its program, args and cwd) runs the TypeScript test, passing",
                       self.debug_jest_tests, launch, jest_test)
            checks.run("'Debug Jest Tests' with the test outside backend/src (in backend/test) reports "
                       "'No tests found' and ends with status 1", self.debug_jest_tests_misplaced, launch)
            checks.run("the image build's own compiler (the Dockerfile's global TypeScript, then tsc) "
                       "accepts backend with the jest test added", self.image_compiler_with_test, tested)
        else:
            checks.skip_because("'Debug Jest Tests' runs a TypeScript test", "the test could not be put")
        compiled = checks.run("the backend compiles with its tsconfig.json", self.compile_backend)
        frontend_build = None
        if self.vite:
            frontend_build = checks.run("npm run build (tsc -b and vite build) succeeds in frontend, with the "
                                        "service worker, registerSW.js and the web manifest naming the project",
                                        self.build_frontend)
        elif self.medium:
            frontend_build = checks.run("npm run build succeeds in frontend", self.build_frontend)
            checks.run("CI=true npm test -- --watchAll=false passes in frontend", self.frontend_tests)

        port = NGINX_PORT if self.medium else BACKEND_PORT
        checks.run("docker-compose.yml has the structure of the template (YAML reader)",
                   files.check_compose_structure, self.project, PROJECT_NAME, port,
                   production.is_option_run(self.project), self.medium)
        checks.run("docker-compose config accepts docker-compose.yml", files.check_compose_config,
                   self.project, self.logs, PROJECT_NAME)
        if editor:
            checks.run("every preLaunchTask, postDebugTask and dependsOn names a task of the project",
                       files.check_task_references, tasks, launch)
            checks.run("every path that tasks.json and launch.json name exists in the project",
                       files.check_editor_paths, self.project, tasks, launch, self.logs)

        stages = checks.run("the Dockerfile reads as a multi-stage build", self.read_dockerfile)
        outputs, unavailable = {}, set()
        for output, path in ((compiled, os.path.join(self.backend, "dist")),
                             (frontend_build, os.path.join(self.project, "frontend",
                                                           BUILD_FOLDER[self.frontend or "cra"]))):
            if output:
                outputs[path] = output
            else:
                unavailable.add(path)
        layout = None
        if stages and compiled:
            layout = checks.run("the final stage's COPY lines laid out in a temporary root",
                                self.lay_out_image, stages, outputs, unavailable)
        site = None
        if stages and self.medium:
            site = checks.run("the Dockerfile's RUN line writes the nginx site configuration through sh",
                              self.nginx_site, stages)

        if self.medium:
            checks.run("a git clone of the project (committed through its .gitignore), the frontend's "
                       "packages linked in, for the dev server to start in", self.clone_project)
        if self.vite:
            checks.run("git leaves frontend/dist out (create-vite's frontend/.gitignore) and so does "
                       ".dockerignore", self.build_folder_ignored)
        self.serve_phase(tasks, launch, probe, layout, site)
        if building:
            self.image_phase(stages, probe, frontend_build)
        else:
            checks.skip_because("the image builds and runs", "the build could not start")

    def serve_plan(self, tasks, launch, probe, layout, site):
        plan = {"kind": self.label, "medium": self.medium, "project": self.project,
                "logs": self.logs, "work": self.work, "backend_port": BACKEND_PORT,
                "static": probe, "env": self.env, "dev": None, "debug": None,
                "image": None, "nginx": None, "nginx_missing": "", "frontend": None}
        try:
            task = files.find_task(tasks, "Start Backend")
            plan["dev"] = {"command": task["command"],
                           "cwd": files.substitute(task["options"]["cwd"], self.project),
                           "background": task.get("problemMatcher", {}).get("background")}
        except (CheckFailed, KeyError, AttributeError):
            pass
        if self.medium:
            try:
                task = files.find_task(tasks, "Start Frontend")
                # In the clone when there is one: the port must come with it.
                project = self.clone or self.project
                plan["frontend"] = {"command": task["command"], "port": self.frontend_port,
                                    "tool": self.frontend,
                                    "default_port": DEFAULT_FRONTEND_PORT[self.frontend],
                                    "cwd": files.substitute(task["options"]["cwd"], project),
                                    "background": task.get("problemMatcher", {}).get("background")}
            except (CheckFailed, KeyError):
                pass
        try:
            debug = files.find_configuration(launch, "Debug Backend")
            cwd = files.substitute(debug.get("cwd", "${workspaceFolder}"), self.project)
            argv = [debug.get("runtimeExecutable", "node"), *debug.get("runtimeArgs", []),
                    debug["program"], *debug.get("args", [])]
            plan["debug"] = {"argv": [files.substitute(word, self.project) for word in argv],
                             "cwd": cwd, "env": debug.get("env", {})}
        except (CheckFailed, KeyError):
            pass
        if layout:
            plan["image"] = {"argv": layout["argv"], "cwd": layout["cwd"]}
        if self.medium:
            root = None
            if site:
                with open(site, encoding="utf-8") as handle:
                    found = re.findall(r"(?m)^\s*root\s+(/\S+);", handle.read())
                root = found[0] if len(found) == 1 else None
            html = layout["root"] + root if layout and root else None
            if html and os.path.isfile(os.path.join(html, "index.html")):
                plan["nginx"] = {"site": site, "root": root, "build": html, "tool": self.frontend}
            else:
                plan["nginx_missing"] = ("no site configuration with one root, or no built frontend "
                                         "at that root in the image layout")
        return plan

    def clone_project(self):
        """The project as a fresh git clone of it has it: committed through its
        own ignore lists (into a repository beside it, so that the project
        stays as generated) and cloned; the frontend's installed packages,
        which the .gitignore leaves out, are linked in."""
        repository = os.path.join(self.work, "repository")
        clone = os.path.join(self.work, "clone", PROJECT_NAME)
        git = ["git", "-c", "user.name=projektstart-real", "-c", "user.email=real@localhost",
               "--git-dir", os.path.join(repository, ".git"), "--work-tree", self.project]
        for index, argv in enumerate((["git", "init", "-q", repository], git + ["add", "-A"],
                                      git + ["commit", "-q", "-m", "generated"],
                                      ["git", "clone", "-q", repository, clone])):
            log = self.log(f"git-{index + 1}.log")
            status, _ = run_logged(argv, log, env=self.env, timeout=300)
            require(status == 0, f"{shlex.join(argv)} ended with status {status}:\n{tail(log)}")
        os.symlink(os.path.join(self.project, "frontend", "node_modules"),
                   os.path.join(clone, "frontend", "node_modules"))
        self.clone = clone

    def build_folder_ignored(self):
        """The build folder stays out of the repository (as the clone was
        committed) and out of the image's build context."""
        repository = os.path.join(self.work, "repository")
        require(os.path.isdir(repository), "no repository of the project (its clone failed)")
        probe = os.path.join(self.project, "frontend", "dist", "index.html")
        os.makedirs(os.path.dirname(probe), exist_ok=True)
        try:
            with open(probe, "w", encoding="utf-8") as handle:
                handle.write("a build\n")
            argv = ["git", "--git-dir", os.path.join(repository, ".git"), "--work-tree", self.project,
                    "check-ignore", "-v", "frontend/dist/index.html"]
            completed = subprocess.run(argv, cwd=self.project, capture_output=True, text=True, timeout=60)
            require(completed.returncode == 0, f"git does not leave frontend/dist out: {shlex.join(argv)} ended "
                    f"with status {completed.returncode} {completed.stdout.strip()} {completed.stderr.strip()}")
            require(completed.stdout.startswith("frontend/.gitignore:"),
                    f"frontend/dist is left out by another list than create-vite's: {completed.stdout.strip()}")
        finally:
            shutil.rmtree(os.path.dirname(probe), ignore_errors=True)
        entries = read_text(os.path.join(self.project, ".dockerignore")).split("\n")
        require("frontend/dist" in entries, f".dockerignore does not leave frontend/dist out: {entries}")

    def serve_phase(self, tasks, launch, probe, layout, site):
        if not self.medium and probe is None:
            self.checks.skip_because("the backend starts and answers", "no static probe files")
            return
        plan_path = os.path.join(self.work, "serve-plan.json")
        results_path = os.path.join(self.work, "serve-results.json")
        with open(plan_path, "w", encoding="utf-8") as handle:
            json.dump(self.serve_plan(tasks, launch, probe, layout, site), handle)
        env = dict(os.environ)
        env["PYTHONPATH"] = SUITE_DIR
        argv = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                "--propagation", "private", sys.executable, "-m", "realsuite.serve",
                plan_path, results_path]
        say(self.label, "starting the servers in a network namespace of their own")
        try:
            completed = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, timeout=1200)
            status = completed.returncode
        except subprocess.TimeoutExpired:
            status = None
        results = []
        if os.path.isfile(results_path):
            with open(results_path, encoding="utf-8") as handle:
                results = json.load(handle)
        self.checks.merge(results)
        if status != 0:
            self.checks.run("the server checks ran to their end", require, False,
                            f"the server phase ended with status {status}")

    # --- the image -------------------------------------------------------------------

    def image_phase(self, stages, probe, frontend_build):
        checks = self.checks
        say(self.label, "waiting for the image build")

        def built():
            status = self.build.wait(timeout=2400)
            require(status == 0, images.build_failure(self.build, status))
            require(images.image_exists(self.tag), f"podman build made no image {self.tag}")

        if checks.run("podman build --pull=never builds the image from the project root", built) is None:
            return
        exposed = dockerfile.exposed_ports(stages[-1]) if stages else []
        if not checks.run("the image exposes one port", require, len(exposed) == 1,
                          f"EXPOSE gives {exposed}"):
            return
        host_port = free_port()

        def started():
            self.container = images.Container(self.tag, f"projektstart-real-{self.run_id}", self.run_id,
                                              exposed[0], host_port)
            url = f"http://127.0.0.1:{host_port}" + ("/api/hello" if self.medium else
                                                     probe["prefix"] + probe["file"])
            try:
                wait_until_answering(url)
            except CheckFailed as failure:
                raise CheckFailed(f"{failure}\ncontainer output:\n{self.container.logs()}")

        if checks.run(f"the container starts and answers on 127.0.0.1:{host_port}", started) is None:
            return
        base = f"http://127.0.0.1:{host_port}"
        option_run = production.is_option_run(self.project)
        if option_run:
            production.check_image(self, self.container.name, self.tag, None if self.vite else self.kind)
        else:
            said = checks.run("the image's size recorded for the option run's check to compare with",
                              production.record_size, self.folder, self.kind, "piped", self.tag)
            if said:
                say(self.label, f"  ({said})")
        if self.medium:
            def frontend():
                response = wait_until_answering(base + "/")
                require(b'<div id="root">' in response.body,
                        f"GET / is not the built frontend: {response.describe()}")
                pattern = rb'src="(/assets/index-[\w-]+\.js)"' if self.vite else rb'src="(/static/js/main\.[0-9a-f]+\.js)"'
                script = re.search(pattern, response.body)
                require(script, f"GET / names no main script: {response.describe()}")
                asset = wait_until_answering(base + script.group(1).decode())
                require(asset.body, "the main script is empty")
                deep = wait_until_answering(base + "/some/deep/link")
                require(deep.body == response.body, "a deep link is not answered with index.html")

            checks.run("the image's nginx serves the built frontend (and index.html for a deep link)",
                       frontend)
            checks.run("the image answers /api/hello through nginx", expect_hello, base + "/api/hello")
            if self.vite:
                checks.run("the image sends the service worker script and the web manifest with "
                           "Cache-Control: no-cache, the manifest naming the project", self.pwa_files, base)
            checks.run("chromium renders the built app from the image's nginx, its fetch('/api/hello') "
                       "is answered by the backend, and the page reports no error", self.browse_medium, base)
            if self.vite:
                checks.run("the service worker is active after the first load, and with the network off in "
                           "the browser (page and service worker) a reload still renders the app",
                           self.offline_reload, base)
        else:
            checks.run("the image serves the file put into the static folder", expect_body,
                       base + probe["prefix"] + probe["file"], probe["file_body"].encode(), "the static file")
            checks.run("the image answers an unknown path with index.html", expect_body,
                       base + "/no/such/page", probe["index_body"].encode(), "index.html")
            checks.run("chromium renders the image's index.html with the stylesheet of the static folder "
                       "applied, and the page reports no error", self.browse_small, base, probe)
        if option_run:
            checks.run(f"podman stop ends the container with status 0 on its stop signal within "
                       f"{production.STOP_SECONDS} s, without podman's kill", self.timed_stop, True)
        else:
            checks.run(f"podman stop ends the container, with status 0 on its stop signal or by podman's kill "
                       f"after the grace period of {images.GRACE_SECONDS} s", self.timed_stop)
        self.container = None
        port = NGINX_PORT if self.medium else BACKEND_PORT
        checks.run(f"podman-compose brings docker-compose.yml up on the external network "
                   f"'{compose.NETWORK}'; the named container answers on port {port} at its address there; "
                   f"down with status 0, the container ended on its stop signal or by podman's kill after the "
                   f"grace period, and the network removed",
                   self.compose_deployment, port, probe)

    def timed_stop(self, cleanly=False):
        result, seconds, ended, codes = self.container.timed_stop()
        say(self.label, f"  (podman stop: the container ended after {ended:.2f} s, the command took {seconds:.2f} s, "
            f"exit statuses {codes})")
        require(result.returncode == 0, f"podman stop ended with status {result.returncode}: "
                f"{result.stderr.strip()}")
        require(len(codes) == 1, f"the container ended {len(codes)} times ({codes}), not once")
        if cleanly:
            production.expect_stopped_cleanly(images.KILLED in result.stderr, ended, codes)
        else:
            images.expect_stopped(images.KILLED in result.stderr, ended, codes, "podman stop")

    # --- a real browser and a real Compose deployment ------------------------------

    def browse_small(self, base, probe):
        chromium = browser.Browser(self.work, self.log("chromium-small.log"))
        try:
            page = chromium.open(base + "/")
            page.wait_for(f"document.body && document.body.innerText.includes({json.dumps(probe['text'])})",
                          "the page does not show the text of the index.html put into the static folder")
            sheets = page.evaluate("Array.from(document.styleSheets, (sheet) => sheet.href)")
            wanted = base + probe["prefix"] + probe["stylesheet"]
            require(sheets == [wanted], f"the page's stylesheets are {sheets}, not [{wanted!r}]")
            colour = page.evaluate("getComputedStyle(document.getElementById('probe')).color")
            require(colour == probe["colour"], f"the stylesheet is not applied: the probe's colour is "
                    f"{colour!r}, the stylesheet gives {probe['colour']!r}")
            browser.no_errors(page)
        finally:
            chromium.stop()

    def browse_medium(self, base):
        chromium = browser.Browser(self.work, self.log("chromium-medium.log"))
        try:
            page = chromium.open(base + "/")
            text = APP_TEXT[self.frontend]
            page.wait_for("document.getElementById('root') && "
                          f"document.getElementById('root').innerText.includes({json.dumps(text)})",
                          f"the app's own text {text!r} is not rendered")
            answer = page.evaluate("fetch('/api/hello').then(async (response) => ({status: response.status, "
                                   "type: response.headers.get('Content-Type'), body: await response.text()}))")
            require(answer and answer["status"] == 200, f"fetch('/api/hello') in the page: {answer}")
            try:
                message = json.loads(answer["body"]).get("message")
            except (ValueError, AttributeError):
                message = None
            require(message == "Hello from the backend!",
                    f"fetch('/api/hello') in the page is not the backend's answer: {answer}")
            if self.vite:
                self.checks.run("the page's title in chromium (document.title) is the project's name",
                                self.page_named, page)
            browser.no_errors(page)
        finally:
            chromium.stop()

    @staticmethod
    def page_named(page):
        """A run with options names the Vite page after the project (the
        index.html that create-vite writes says "frontend")."""
        title = page.evaluate("document.title")
        require(title == PROJECT_NAME, f"the page's title is {title!r}, not the project's name {PROJECT_NAME!r}")

    def pwa_files(self, base):
        for path in ("/sw.js", "/manifest.webmanifest"):
            response = request(base + path)
            require(response.status == 200, f"GET {path}: {response.describe()}")
            value = response.header("Cache-Control")
            require(value == "no-cache", f"GET {path} sends Cache-Control {value!r}, not 'no-cache'")
        manifest = request(base + "/manifest.webmanifest")
        kind = manifest.header("Content-Type") or ""
        require(kind.startswith("application/manifest+json"),
                f"GET /manifest.webmanifest sends Content-Type {kind!r}")
        require(json.loads(manifest.body).get("name") == PROJECT_NAME,
                f"the web manifest does not name the project: {manifest.describe()}")

    def offline_reload(self, base):
        """The first load installs the service worker, which precaches the
        build; then the network is switched off in the browser, for the page
        and for the service worker's own target, so that nothing but the
        worker's cache can answer (the page's fetch of /api/hello fails)."""
        chromium = browser.Browser(self.work, self.log("chromium-offline.log"))
        try:
            page = chromium.open(base + "/")
            text = json.dumps(APP_TEXT["vite"])
            rendered = f"document.getElementById('root') && document.getElementById('root').innerText.includes({text})"
            page.wait_for(rendered, "the app is not rendered on the first load")
            page.wait_for("navigator.serviceWorker.controller !== null && "
                          "navigator.serviceWorker.controller.state === 'activated'",
                          "no active service worker controls the page after the first load", attempts=240)
            scope = page.evaluate("navigator.serviceWorker.ready.then((registration) => registration.scope)")
            require(scope == base + "/", f"the service worker's scope is {scope!r}, not {base + '/'!r}")
            precached = page.evaluate(
                "caches.keys().then(async (names) => { for (const name of names) { const cache = await "
                "caches.open(name); if ((await cache.keys()).some((request) => new URL(request.url).pathname "
                "=== '/index.html')) return true; } return false; })")
            require(precached, "the service worker's caches hold no index.html")
            workers = [target for target in chromium.call("Target.getTargets")["targetInfos"]
                       if target["type"] == "service_worker"]
            require(workers, "the browser shows no service worker target")
            offline = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
            sessions = [page.session] + [chromium.call("Target.attachToTarget",
                                                       {"targetId": worker["targetId"], "flatten": True})["sessionId"]
                                         for worker in workers]
            for session in sessions:
                chromium.call("Network.enable", session=session)
                chromium.call("Network.emulateNetworkConditions", offline, session=session)
            answer = page.evaluate("fetch('/api/hello').then((response) => 'answered ' + response.status, "
                                   "(error) => 'failed')")
            require(answer == "failed", f"with the network off, fetch('/api/hello') {answer}")
            page.evaluate("document.getElementById('root').setAttribute('data-before-reload', '1')")
            chromium.call("Page.reload", {}, session=page.session)
            reloaded = (f"document.readyState === 'complete' && !document.getElementById('root')"
                        f".hasAttribute('data-before-reload') && {rendered}")
            for _ in range(240):
                try:
                    if page.evaluate(reloaded):
                        break
                except CheckFailed:
                    pass  # the page is between two documents
                time.sleep(0.25)
            else:
                raise CheckFailed("the app is not rendered again with the network off; the page's text: "
                                  f"{page.evaluate('document.body ? document.body.innerText : null')!r}")
            require(page.evaluate("navigator.serviceWorker.controller !== null"),
                    "the reloaded page is not controlled by the service worker")
        finally:
            chromium.stop()

    def backend_ends_the_container(self, container, port):
        """Kills the backend inside the running container, as a crash would end
        it: the container must end with a status other than 0, and Compose's
        restart policy start it again, serving the app and /api once more."""
        ident, pid, restarts = images.state(container)
        require(pid > 0, f"{container} is not running")
        inside = images.processes_beside(pid)
        backends = [process for process, words in inside if words[-1:] == ["backend/dist/index.js"]]
        require(len(backends) == 1, f"not one backend (node backend/dist/index.js) in {container}: {inside}")
        os.kill(backends[0], signal.SIGKILL)
        deadline = time.monotonic() + 60
        codes = images.exit_codes(ident)
        while not codes and time.monotonic() < deadline:
            time.sleep(0.5)
            codes = images.exit_codes(ident)
        require(codes, f"{container} is still running 60 s after its backend was killed; beside it: "
                f"{images.processes_beside(pid) if os.path.exists(f'/proc/{pid}') else 'nothing'}")
        require(codes[0] != 0, f"{container} ended with status 0 after its backend was killed")
        say(self.label, f"  (the backend killed: {container} ended with status {codes[0]})")
        while time.monotonic() < deadline:
            _, new_pid, new_restarts = images.state(container)
            if new_pid > 0 and new_restarts > restarts:
                break
            time.sleep(0.5)
        else:
            raise CheckFailed(f"{container} ended with status {codes[0]} and was not started again")
        base = f"http://{compose.address_on_network(container)}:{port}"
        wait_until_answering(base + "/api/hello")
        expect_hello(base + "/api/hello")
        response = wait_until_answering(base + "/")
        require(b'<div id="root">' in response.body,
                f"GET / from the restarted {container} is not the built frontend: {response.describe()}")
        return codes[0]

    def compose_deployment(self, port, probe):
        def check(base, container):
            if self.medium:
                response = wait_until_answering(base + "/")
                require(b'<div id="root">' in response.body,
                        f"GET / from {container} is not the built frontend: {response.describe()}")
                expect_hello(base + "/api/hello")
                self.checks.run(f"killing the backend in {container} ends the container with a status other "
                                f"than 0; Compose starts it again (restart: unless-stopped), and its nginx "
                                f"serves / and /api/hello again", self.backend_ends_the_container, container, port)
            else:
                expect_body(base + probe["prefix"] + probe["file"], probe["file_body"].encode(),
                            "the file put into the static folder")

        paths = ["/api/hello"] if self.medium else [probe["prefix"] + probe["file"]]
        compose.deploy(self.project, self.tag, port, paths, self.logs, self.env, check)

    # --- option c ------------------------------------------------------------------------

    def react_native(self):
        app = os.path.join(self.project, "MyReactNativeApp")

        def created():
            require(os.path.isfile(os.path.join(app, "App.tsx")), "MyReactNativeApp/App.tsx does not exist")
            entries = sorted(os.listdir(self.project))
            require(entries == ["MyReactNativeApp"],
                    f"the project folder must hold MyReactNativeApp alone, it holds {entries}")

        if self.checks.run("MyReactNativeApp is created with App.tsx, and nothing else", created):
            self.checks.run("npx tsc --noEmit passes in MyReactNativeApp without a diagnostic",
                            self.tsc_no_emit, app, "react-native", ())
            self.checks.run("npm test passes in MyReactNativeApp", self.react_native_tests, app)
            for platform in ("android", "ios"):
                self.checks.run(f"Metro bundles the app for {platform} (npx react-native bundle, "
                                "no Android or iOS toolchain)", self.react_native_bundle, app, platform)

    def react_native_tests(self, app):
        log = self.log("react-native-test.log")
        env = clean_env({"npm_config_cache": self.cache}, drop=("NODE_ENV", "PORT", "CI"))
        status, output = run_logged(["npm", "test"], log, cwd=app, env=env, timeout=600)
        require(status == 0, f"npm test in MyReactNativeApp ended with status {status}:\n{tail(log, 30)}")
        summary = re.findall(r"(?m)^Tests:.*$", output)
        require(len(summary) == 1 and re.search(r"\b[1-9]\d* passed", summary[0]) and
                "failed" not in summary[0], f"jest in MyReactNativeApp reports no passed test:\n{tail(log, 15)}")

    def react_native_bundle(self, app, platform):
        out = os.path.join(self.work, f"bundle-{platform}")
        os.makedirs(os.path.join(out, "assets"), exist_ok=True)
        bundle = os.path.join(out, f"index.{platform}.bundle")
        argv = ["npx", "react-native", "bundle", "--platform", platform, "--dev", "false",
                "--entry-file", "index.js", "--bundle-output", bundle,
                "--assets-dest", os.path.join(out, "assets")]
        log = self.log(f"react-native-bundle-{platform}.log")
        env = clean_env({"npm_config_cache": self.cache}, drop=("NODE_ENV", "PORT", "CI", "ANDROID_HOME",
                                                                "ANDROID_SDK_ROOT", "JAVA_HOME"))
        status, _ = run_logged(argv, log, cwd=app, env=env, timeout=900)
        require(status == 0, f"{shlex.join(argv)} ended with status {status}:\n{tail(log, 30)}")
        require(os.path.isfile(bundle) and os.path.getsize(bundle) > 10000,
                f"no bundle {bundle} (or an almost empty one) was written:\n{tail(log, 15)}")
        with open(bundle, "rb") as handle:
            text = handle.read()
        require(b"__d(" in text and b"AppRegistry" in text and b"MyReactNativeApp" in text,
                f"{bundle} is no Metro bundle of the app (no module definitions, AppRegistry or the "
                "app's name)")

    # --- the whole run ---------------------------------------------------------------------

    def cleanup(self):
        if self.container is not None:
            self.container.stop()
        if self.build is not None:
            self.build.stop()
        if self.option != "c":
            images.remove_run(self.run_id)

    def run(self):
        if self.option != "c":
            images.environment_ok()
        which = "options" if self.updater else ("steps" if self.option == "c" else "piped")
        if self.checks.run(f"a copy of the {which} project that real.make.{self.kind} made",
                           self.copy_project, which) is None:
            self.checks.skip_because("the project's checks", "there is no made project to copy")
        elif self.updater and self.checks.run("edited by hand, the project is updated by a later version's "
                                              "templates without a conflict", self.edit_and_update) is None:
            self.checks.skip_because("the updated project", "the update failed")
        elif self.option == "c":
            self.react_native()
        else:
            self.web()

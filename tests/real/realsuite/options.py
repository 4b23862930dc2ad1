"""The web project made twice by real.make.KIND with the real npm/npx and the
npm registry: once with its answers piped in, once with the same answers as
options and --yes. Both runs must have ended with status 0 (the make's own
checks) and left the same files with the same contents (installed packages,
npm's lock files and Git's folders aside, which depend on the moment of the
install), but for the state file that only the run with options leaves, for
projektstart update, and for the texts a run with options writes in their
place (their bytes are pinned by the golden files): a backend that stops
gracefully on SIGTERM and SIGINT, a production image (pinned base images,
built from the lockfiles, without root, with a health check), a Compose
file with an init and the health check, and a .gitignore that leaves the
compiled backend out. The made projects are only read.
"""

import json
import os
import subprocess

from . import production
from .common import Run, clean_env, made, require, say

EXCLUDED = ("node_modules", "package-lock.json", "package.json", ".git", ".projektstart.json", "index.ts", "Dockerfile",
            "docker-compose.yml", ".gitignore")

# The backend's scripts that a run with options sets.
SCRIPTS = {"dev": "nodemon src/index.ts", "build": "tsc", "start": "node dist/index.js", "test": "jest"}


def text(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


class OptionsRun(Run):
    def __init__(self, kind, program, folder, work):
        super().__init__(f"options-{kind}", program, folder, work)
        self.kind = kind
        self.option = kind.partition("-")[0]
        self.env = clean_env({"npm_config_cache": self.cache})

    def projects(self):
        record = made(self.folder, self.kind)
        found = [record["projects"].get(which) for which in ("piped", "options")]
        require(all(found), f"real.make.{self.kind} made no piped or no options project: {record['projects']}")
        return found

    def same_files(self, piped, options):
        require(os.path.isfile(os.path.join(options, ".projektstart.json")),
                "the run with options left no .projektstart.json")
        require(not os.path.exists(os.path.join(piped, ".projektstart.json")),
                "the run with piped answers left a .projektstart.json")
        diff = self.log("files.diff")
        with open(diff, "wb") as out:
            completed = subprocess.run(["diff", "-r", *[f"--exclude={name}" for name in EXCLUDED], piped, options],
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=300)
        with open(diff, encoding="utf-8", errors="replace") as handle:
            shown = "".join(handle.readlines()[:40])
        require(completed.returncode == 0, f"the files differ (whole diff: {diff}):\n{shown}")
        index = "backend/src/index.ts"
        source = text(os.path.join(options, index))
        require("process.on('SIGTERM', stop)" in source and "process.on('SIGINT', stop)" in source,
                "the option run's backend does not stop on SIGTERM and SIGINT")
        require("process.on(" not in text(os.path.join(piped, index)), "the piped run's backend handles a signal")
        piped_image, options_image = (text(os.path.join(where, "Dockerfile")) for where in (piped, options))
        require(":latest" in piped_image and ":latest" not in options_image and "RUN npm ci --omit=dev" in options_image
                and "\tUSER " in options_image and "\tHEALTHCHECK " in options_image,
                "the option run's image is not the production image (pinned bases, npm ci --omit=dev, USER, "
                "HEALTHCHECK)")
        if self.option == "b":
            require("exec node backend/dist/index.js" in options_image,
                    "the option run's image does not start the backend in place of its shell")
            require('\tCMD sh -c "nginx' in piped_image, "the piped run's image is not started in shell form")
        compose = text(os.path.join(options, "docker-compose.yml"))
        require("    init: true\n" in compose and "    healthcheck:\n" in compose,
                "the option run's docker-compose.yml has no init or no health check")
        require("backend/dist" in text(os.path.join(options, ".gitignore")).split("\n"),
                "the option run's .gitignore does not leave backend/dist out")
        # The manifests: the option run's with its scripts and every package
        # at its exact version, the piped run's as npm saves them.
        for manifest in ["backend/package.json"] + (["frontend/package.json"] if self.option == "b" else []):
            documents = [json.loads(text(os.path.join(where, manifest))) for where in (piped, options)]
            pinned = {**documents[1].get("dependencies", {}), **documents[1].get("devDependencies", {})}
            loose = [name for name, version in pinned.items() if not version[:1].isdigit()]
            require(not loose, f"{manifest} of the option run names packages without their exact version: {loose}")
            if manifest.startswith("backend/"):
                scripts = documents[1].get("scripts", {})
                require(all(scripts.get(name) == value for name, value in SCRIPTS.items()),
                        f"{manifest} of the option run lacks the scripts {SCRIPTS}: {scripts}")
                if "vite" not in self.kind:  # the piped run took no option
                    require("dev" not in documents[0].get("scripts", {}), f"{manifest} of the piped run has scripts")
        locks = ["backend/package-lock.json"] + (["frontend/package-lock.json"] if self.option == "b" else [])
        for lock in locks:
            require(os.path.isfile(os.path.join(piped, lock)) and os.path.isfile(os.path.join(options, lock)),
                    f"{lock} is missing from a project")
        count = 0
        for _, names, files in os.walk(options):
            names[:] = [name for name in names if name != "node_modules"]
            count += len(files)
        say(self.label, f"same files: {count} outside node_modules")

    def run(self):
        projects = self.checks.run("the piped and the options project that real.make made", self.projects)
        if projects:
            self.checks.run("both runs leave the same files, but for the state file of the run with options",
                            self.same_files, *projects)
            # The medium kinds' option images are proven by their update
            # check, which builds one anyway.
            if self.option == "a":
                production.prove_image(self, projects[1], self.kind, medium=False)

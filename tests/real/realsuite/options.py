"""The web project made twice by real.make.KIND with the real npm/npx and the
npm registry: once with its answers piped in, once with the same answers as
options and --yes. Both runs must have ended with status 0 (the make's own
checks) and left the same files with the same contents (installed packages,
npm's lock files and Git's folders aside, which depend on the moment of the
install), but for the state file that only the run with options leaves, for
projektstart update, and for the texts a run with options writes in their
place (their bytes are pinned by the golden files): a backend that ends on
the stop signal, and a medium image whose shell gives way to the backend.
The made projects are only read.
"""

import json
import os
import subprocess

from .common import Run, made, require, say

EXCLUDED = ("node_modules", "package-lock.json", "package.json", ".git", ".projektstart.json", "index.ts", "Dockerfile")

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
        require("process.on('SIGTERM'" in text(os.path.join(options, index)),
                "the option run's backend does not end on SIGTERM")
        require("process.on(" not in text(os.path.join(piped, index)), "the piped run's backend handles a signal")
        piped_image, options_image = (text(os.path.join(where, "Dockerfile")) for where in (piped, options))
        if self.option == "b":
            require("exec node backend/dist/index.js" in options_image,
                    "the option run's image does not start the backend in place of its shell")
            require('\tCMD sh -c "nginx' in piped_image, "the piped run's image is not started in shell form")
        else:
            require(piped_image == options_image, "the small images differ")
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

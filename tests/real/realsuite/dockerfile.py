"""Reads a generated Dockerfile the way the image builder does.

Lines are joined where they end in a backslash (the backslash and the line
end are dropped), comment lines are left out, and each instruction is split
into its keyword and its arguments. Stages start at FROM.
"""

import json
import posixpath
import shlex


class Instruction:
    def __init__(self, keyword, arguments, line):
        self.keyword = keyword
        self.arguments = arguments
        self.line = line

    def __repr__(self):
        return f"{self.keyword} {self.arguments}"


class Stage:
    def __init__(self, base, name):
        self.base = base
        self.name = name
        self.instructions = []

    def all(self, keyword):
        return [item for item in self.instructions if item.keyword == keyword]


def parse(text):
    """Gives the stages of the Dockerfile text, in order."""
    instructions = []
    pending = ""
    pending_line = 0
    for number, raw in enumerate(text.split("\n"), start=1):
        line = raw.strip()
        if not pending and (not line or line.startswith("#")):
            continue
        if pending and line.startswith("#"):
            continue
        if not pending:
            pending_line = number
        if raw.rstrip().endswith("\\"):
            pending += raw.rstrip()[:-1]
            continue
        pending += raw
        keyword, _, arguments = pending.strip().partition(" ")
        instructions.append(Instruction(keyword.upper(), arguments.strip(), pending_line))
        pending = ""
    if pending.strip():
        keyword, _, arguments = pending.strip().partition(" ")
        instructions.append(Instruction(keyword.upper(), arguments.strip(), pending_line))

    stages = []
    for item in instructions:
        if item.keyword == "FROM":
            words = item.arguments.split()
            name = words[2] if len(words) >= 3 and words[1].upper() == "AS" else None
            stages.append(Stage(words[0], name))
        elif stages:
            stages[-1].instructions.append(item)
        else:
            raise ValueError(f"line {item.line}: {item.keyword} before the first FROM")
    return stages


def copy_arguments(instruction):
    """(--from stage or None, source paths, destination) of a COPY."""
    words = shlex.split(instruction.arguments)
    source_stage = None
    while words and words[0].startswith("--"):
        option = words.pop(0)
        if option.startswith("--from="):
            source_stage = option.split("=", 1)[1]
    if len(words) < 2:
        raise ValueError(f"line {instruction.line}: COPY needs a source and a destination")
    return source_stage, words[:-1], words[-1]


def walk(stage):
    """Yields (instruction, working directory in force) for a stage."""
    workdir = "/"
    for item in stage.instructions:
        if item.keyword == "WORKDIR":
            workdir = posixpath.normpath(posixpath.join(workdir, item.arguments))
        yield item, workdir


def resolve(workdir, path):
    return posixpath.normpath(posixpath.join(workdir, path))


def context_copies(stage):
    """The stage's copies from the build context: [(image path, context path)]."""
    copies = []
    for item, workdir in walk(stage):
        if item.keyword != "COPY":
            continue
        source_stage, sources, destination = copy_arguments(item)
        if source_stage is None:
            for source in sources:
                copies.append((resolve(workdir, destination), posixpath.normpath(source)))
    return copies


def stage_copies(stage):
    """The stage's copies from other stages: [(stage, image source, image destination)]."""
    copies = []
    for item, workdir in walk(stage):
        if item.keyword != "COPY":
            continue
        source_stage, sources, destination = copy_arguments(item)
        if source_stage is not None:
            for source in sources:
                copies.append((source_stage, resolve(workdir, source),
                               resolve(workdir, destination)))
    return copies


def final_workdir(stage):
    workdir = "/"
    for _, workdir in walk(stage):
        pass
    return workdir


def command(stage):
    """What the stage's container runs as an argument list: its last CMD
    (shell form: sh -c TEXT) after its last ENTRYPOINT in exec form."""
    commands = stage.all("CMD")
    if not commands:
        return None
    text = commands[-1].arguments
    argv = json.loads(text) if text.startswith("[") else ["/bin/sh", "-c", text]
    entrypoints = stage.all("ENTRYPOINT")
    if entrypoints and entrypoints[-1].arguments.startswith("["):
        argv = json.loads(entrypoints[-1].arguments) + argv
    return argv


def made_paths(stage):
    """The folders the stage's RUN lines work in, where what they make lies."""
    return sorted({workdir for item, workdir in walk(stage) if item.keyword == "RUN"})


def exposed_ports(stage):
    ports = []
    for item in stage.all("EXPOSE"):
        for word in item.arguments.split():
            ports.append(int(word.split("/")[0]))
    return ports


def stage_named(stages, name):
    for stage in stages:
        if stage.name == name:
            return stage
    raise ValueError(f"no stage named {name!r}")

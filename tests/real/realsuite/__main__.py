"""The one entry of the real-project tests' checks, started by
tests/real/run.sh once it has checked the tools:

  python3 -m realsuite CHECK SUBJECT PROGRAM FOLDER WORK

CHECK and SUBJECT: make, project, editor, options, update or steps and a kind
of tests/real/kinds.txt that has that check, pm-pnpm, pm-yarn or pm-bun and
a kind with a managers time there, or node-line and machine, host or image. FOLDER holds what the checks share (real-npm-cache, real-logs; the
kinds' made projects lie in a folder named by it, common.made_folder); WORK is the check's own scratch
folder, removed at the end unless PROJEKTSTART_REAL_KEEP=1. The editor and
the next steps take code-server's store folder from REALSUITE_CODE_SERVER,
the update its test program from PROJEKTSTART_REAL_UPDATE, a manager's
check the manager's bin folder from REALSUITE_MANAGER_BIN, a Node.js line
its bin folder from REALSUITE_LINE_BIN.
"""

import os
import sys

from .common import drive, kinds

MANAGERS = ("pnpm", "yarn", "bun")  # managers.MANAGERS, without importing the checks

LINES = ("machine", "host", "image")


def run_for(check, subject, program, folder, work):
    if check == "node-line":
        from .node_lines import LineRun
        return LineRun(subject, program, folder, work, os.environ["REALSUITE_LINE_BIN"])
    if check == "make":
        from .make import MakeRun
        return MakeRun(subject, program, folder, work)
    if check == "project":
        from .prove import ProjectRun
        return ProjectRun(subject, program, folder, work)
    if check == "update":
        from .prove import ProjectRun
        return ProjectRun(subject, program, folder, work, updater=os.environ["PROJEKTSTART_REAL_UPDATE"])
    if check == "editor":
        from .editor import EditorRun
        return EditorRun(subject, program, folder, work, os.environ["REALSUITE_CODE_SERVER"])
    if check == "options":
        from .options import OptionsRun
        return OptionsRun(subject, program, folder, work)
    if check.startswith("pm-"):
        from .managers import ManagerRun
        return ManagerRun(check[3:], subject, program, folder, work, os.environ["REALSUITE_MANAGER_BIN"])
    if check == "steps":
        from .next_steps import NextSteps
        return NextSteps(subject, program, folder, work, os.environ["REALSUITE_CODE_SERVER"])
    raise ValueError(check)


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    check, subject, program, folder, work = argv[1:]
    if check == "node-line":
        known = LINES
    elif check in ("make", "project", "editor", "options", "update", "steps"):
        known = kinds(check)
    elif check in tuple(f"pm-{manager}" for manager in MANAGERS):
        known = kinds("managers")
    else:
        known = None
    if known is None or subject not in known:
        print(f"no check {check!r} of {subject!r}", file=sys.stderr)
        return 2
    run = run_for(check, subject, program, folder, work)
    # A stopped check still removes what it made (containers, images,
    # servers, its folder).
    return drive(run.label, work, run.main, "ending what the check started and removing what it made")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""The servers of a project made with another package manager than npm
(managers.py), each started through the manager: the built backend (`M run
start`), the backend's development server (`M run dev`), the editor's
"Start Backend" task as the editor starts it (its command through a shell in
its folder, its background patterns evaluated by node's RegExp), and for a
medium project the "Start Frontend" task on the chosen port with the backend
beside it (serve.py's check of the frontend's development server).

Runs inside network, mount and PID namespaces of its own with only the
loopback device, started by managers.py through unshare, so that every
check's backend may take its port 8800. Usage:
python3 -m realsuite.managers_serve PLAN RESULTS
"""

import json
import os
import sys

from . import serve
from .common import Checks, Server, require, wait_until_answering
from .managers import answers_on, expect_answer

START_ATTEMPTS = serve.START_ATTEMPTS


def serve_and_answer(plan, name, argv, cwd):
    """Starts a server, checks its answer on the backend's port; returns the
    lines it printed until then."""
    server = Server(name, argv, cwd, plan.env, os.path.join(plan.logs, f"{name}.log"))
    try:
        url, body = answers_on(plan.medium, plan.backend_port)
        wait_until_answering(url, server, attempts=START_ATTEMPTS)
        expect_answer(url, body)
        require(server.running(), server.describe())
        return serve.printed_lines(server)
    finally:
        server.stop()


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        plan = serve.Plan(json.load(handle))
    checks = Checks(plan.kind)
    manager = plan.manager
    port = plan.backend_port
    try:
        serve.loopback_up()
        checks.run(f"{manager} run start (the built backend) answers on port {port}", serve_and_answer, plan,
                   "backend-start", [manager, "run", "start"], plan.backend)
        checks.run(f"{manager} run dev (the backend's development server) answers on port {port}",
                   serve_and_answer, plan, "backend-dev", [manager, "run", "dev"], plan.backend)
        lines = checks.run(f"'Start Backend' task ({plan.dev['command']}) answers on port {port}",
                           serve_and_answer, plan, "start-backend-task", ["/bin/sh", "-c", plan.dev["command"]],
                           plan.dev["cwd"])
        if lines:
            checks.run("the 'Start Backend' task's beginsPattern and endsPattern (JavaScript RegExp) match "
                       "lines the backend printed once it listened", serve.background_patterns_match, plan, lines)
        if plan.medium:
            serve.frontend_dev_server(plan, checks)
    finally:
        with open(sys.argv[2], "w", encoding="utf-8") as handle:
            json.dump(checks.results, handle)


if __name__ == "__main__":
    main()

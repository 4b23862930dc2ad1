"""The generated project in a real Visual Studio Code: code-server (the
open-source build from the npm registry), opened in headless chromium on the
project's folder, with a probe extension that runs every task by its label
and every launch configuration by its name through the editor's own API and
reports what the editor does (tests/real/editor). The suite judges those
reports: a check passes on the events it receives at least once.

The editor, its tasks, the dev servers and both browsers run in network,
mount and PID namespaces of their own with only the loopback device (and,
for a medium project, a veth end with a private address, without which
create-react-app's dev server refuses to start), so nothing they start can
reach another machine or outlive the run. The extension gallery points at a
closed loopback port; telemetry, update checks and workspace trust are off.

The project is the kind's piped one as real.make.KIND made it, copied into
the test's own folder, so that what the editor writes and installs stays
out of the other checks' way.

Run through tests/real/run.sh (editor KIND ...), which checks the tools and
installs the editor into the suite's store when it is missing; inside the
namespaces:
  python3 -m realsuite.editor session PLAN EVENTS
"""

import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
import zipfile

from . import browser, prove
from .common import (NODE_BIN_VARIABLE, CheckFailed, Server, clean_env, end_with_parent, free_port, kill_group,
                     require, say, tail, wait_until_answering)

SUITE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROBE_DIR = os.path.join(SUITE_DIR, "editor")
PROBE_ID = "projektstart-tests.workspace-probe"
CHROMIUM_FOR_THE_EDITOR = "/usr/bin/chromium"

# The user settings of every run: nothing that talks to the network on its
# own, no dialog that waits for a click.
SETTINGS = {
    "telemetry.telemetryLevel": "off",
    "security.workspace.trust.enabled": False,
    "update.mode": "none",
    "extensions.autoUpdate": False,
    "extensions.autoCheckUpdates": False,
    "extensions.ignoreRecommendations": True,
    "workbench.enableExperiments": False,
    "workbench.startupEditor": "none",
    "workbench.tips.enabled": False,
    "chat.disableAIFeatures": True,
    "typescript.disableAutomaticTypeAcquisition": True,
    "json.schemaDownload.enable": False,
    "npm.autoDetect": "off",
    "task.autoDetect": "off",
    "git.enabled": False,
    # The generated background tasks match every line as a problem; a
    # debug start would otherwise wait on the question whether to debug
    # anyway.
    "debug.onTaskErrors": "debugAnyway",
    "debug.openDebug": "neverOpen",
    "remote.autoForwardPorts": False,
}

BACKEND_PORT = prove.BACKEND_PORT
READY_MARK = "Server läuft"


def pack_probe(target, probe):
    """The probe extension as a .vsix (a zip with the manifest, the content
    types and the extension's folder), with probe.json, what this run asks
    of it, packed beside extension.js."""
    with open(os.path.join(PROBE_DIR, "package.json"), encoding="utf-8") as handle:
        manifest = json.load(handle)
    identity = f'{manifest["publisher"]}.{manifest["name"]}'
    require(identity == PROBE_ID, f"the probe extension is {identity}, not {PROBE_ID}")
    vsix_manifest = f"""<?xml version="1.0" encoding="utf-8"?>
<PackageManifest Version="2.0.0" xmlns="http://schemas.microsoft.com/developer/vsx-schema/2011">
  <Metadata>
    <Identity Language="en-US" Id="{manifest['name']}" Version="{manifest['version']}" Publisher="{manifest['publisher']}"/>
    <DisplayName>{manifest['displayName']}</DisplayName>
    <Description xml:space="preserve">{manifest['description']}</Description>
    <Categories>Testing</Categories>
    <Properties>
      <Property Id="Microsoft.VisualStudio.Code.Engine" Value="{manifest['engines']['vscode']}"/>
      <Property Id="Microsoft.VisualStudio.Code.ExtensionKind" Value="workspace"/>
    </Properties>
  </Metadata>
  <Installation>
    <InstallationTarget Id="Microsoft.VisualStudio.Code"/>
  </Installation>
  <Dependencies/>
  <Assets>
    <Asset Type="Microsoft.VisualStudio.Code.Manifest" Path="extension/package.json" Addressable="true"/>
  </Assets>
</PackageManifest>
"""
    content_types = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension=".json" ContentType="application/json"/>
  <Default Extension=".js" ContentType="application/javascript"/>
  <Default Extension=".vsixmanifest" ContentType="text/xml"/>
</Types>
"""
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("[Content_Types].xml", content_types)
        archive.writestr("extension.vsixmanifest", vsix_manifest)
        archive.write(os.path.join(PROBE_DIR, "package.json"), "extension/package.json")
        archive.write(os.path.join(PROBE_DIR, "extension.js"), "extension/extension.js")
        archive.writestr("extension/probe.json", json.dumps(probe, indent=1))
    return manifest["version"]


# --- what the probe is asked to do ------------------------------------------------

SUM_SOURCE = prove.SUM_SOURCE
SUM_TEST = prove.SUM_TEST
TEST_LINE = "expect(sum(2, 3))"
APP_LINE = "return ("


def steps_for(medium, frontend_port):
    """The probe's steps, in order. Each id names what the judge reads."""
    kill_backend = f"Kill{BACKEND_PORT}"
    steps = [
        {"id": "list", "action": "list"},
        {"id": "install", "action": "task", "label": "Install Backend Dependencies", "timeout": 600000},
        {"id": "start-backend", "action": "task", "label": "Start Backend", "waitFor": "ready",
         "timeout": 240000},
        {"id": "kill-backend", "action": "task", "label": kill_backend, "thenWaitForEndOf": ["Start Backend"],
         "timeout": 60000},
        {"id": "kill-backend-quiet", "action": "quiet", "ports": [BACKEND_PORT], "timeout": 20000},
        {"id": "tidy-1", "action": "tidy"},
    ]
    if medium:
        kill_frontend = f"Kill{frontend_port}"
        steps += [
            {"id": "only-frontend", "action": "task", "label": "only Frontend", "waitFor": "ready",
             "thenWaitForPort": frontend_port, "timeout": 420000},
            {"id": "terminate-all", "action": "task", "label": "Terminate All Tasks",
             "thenWaitForEndOf": ["only Frontend", "Start Backend"], "timeout": 60000},
            {"id": "terminate-all-quiet", "action": "quiet", "ports": [BACKEND_PORT, frontend_port],
             "timeout": 30000},
            {"id": "tidy-2", "action": "tidy"},
            {"id": "start-frontend", "action": "task", "label": "Start Frontend", "waitFor": "ready",
             "thenWaitForPort": frontend_port, "timeout": 420000},
            {"id": "kill-frontend", "action": "task", "label": kill_frontend, "thenWaitForEndOf": ["Start Frontend"],
             "timeout": 60000},
            {"id": "kill-frontend-quiet", "action": "quiet", "ports": [frontend_port], "timeout": 20000},
            {"id": "tidy-3", "action": "tidy"},
        ]
    else:
        steps += [
            {"id": "terminate-start", "action": "task", "label": "Start Backend", "waitFor": "ready",
             "timeout": 240000},
            {"id": "terminate-all", "action": "task", "label": "Terminate All Tasks",
             "thenWaitForEndOf": ["Start Backend"], "timeout": 60000},
            {"id": "terminate-all-quiet", "action": "quiet", "ports": [BACKEND_PORT], "timeout": 30000},
            {"id": "tidy-2", "action": "tidy"},
        ]
    steps += [
        {"id": "debug-backend", "action": "debug", "name": "Debug Backend", "until": "stopped",
         "breakpoints": [{"path": "backend/src/index.ts", "text": READY_MARK}], "timeout": 420000},
        {"id": "tidy-4", "action": "tidy"},
        {"id": "jest-fresh", "action": "debug", "name": "Debug Jest Tests", "until": "end", "timeout": 300000},
        {"id": "tidy-5", "action": "tidy"},
        {"id": "write-sum", "action": "write", "path": "backend/src/sum.ts", "text": SUM_SOURCE},
        {"id": "write-test", "action": "write", "path": "backend/src/sum.test.ts",
         "text": SUM_TEST.replace("{token}", "in the editor")},
        {"id": "jest-test", "action": "debug", "name": "Debug Jest Tests", "until": "stopped", "continue": True,
         "breakpoints": [{"path": "backend/src/sum.test.ts", "text": TEST_LINE}], "timeout": 300000},
        {"id": "tidy-6", "action": "tidy"},
    ]
    if medium:
        for step_id, name in (("debug-frontend", "Debug Frontend"),
                              ("debug-compound", "Debug Frontend and Backend")):
            steps += [
                {"id": step_id, "action": "debug", "name": name, "until": "bound", "boundIn": "src/App.tsx",
                 "appPort": frontend_port, "reloadAfter": 20000, "dwell": 3000,
                 "breakpoints": [{"path": "frontend/src/App.tsx", "text": APP_LINE}], "timeout": 240000},
                {"id": f"{step_id}-quiet", "action": "quiet", "ports": [BACKEND_PORT, frontend_port],
                 "timeout": 30000},
                {"id": f"tidy-{step_id}", "action": "tidy"},
            ]
    steps += [
        {"id": "occupy", "action": "occupy", "port": BACKEND_PORT},
        {"id": "taken-port", "action": "task", "label": "Start Backend", "waitFor": "process-end",
         "timeout": 180000},
        {"id": "tidy-taken", "action": "tidy"},
        {"id": "release", "action": "release"},
    ]
    return steps


# --- the judge ----------------------------------------------------------------------------

class Events:
    """The probe's events, sliced by the step they belong to."""

    def __init__(self, records):
        self.records = records
        self.by_step = {}
        current = None
        for record in records:
            if record["event"] == "step":
                current = record["step"]
                self.by_step.setdefault(current, [])
            if current is not None:
                self.by_step[current].append(record)
            if record["event"] == "step-end":
                current = None

    def of(self, step):
        return self.by_step.get(step, [])

    def ran(self, step):
        require(step in self.by_step, f"the probe never reached the step {step!r}")
        ended = any(record["event"] == "step-end" for record in self.of(step))
        errors = [record["message"] for record in self.of(step) if record["event"] == "error"]
        require(not errors, f"the probe's step {step!r} failed: " + "\n".join(errors))
        require(ended, f"the probe's step {step!r} did not end")
        return self.of(step)


def find(records, event, **fields):
    return [record for record in records if record["event"] == event
            and all(record.get(key) == value for key, value in fields.items())]


def show(records, limit=25):
    shown = [json.dumps({key: value for key, value in record.items() if key != "t"} | {"t": record["t"]},
                        ensure_ascii=False) for record in records]
    return "\n".join(shown[-limit:])


def ready_events(records, label):
    """The problem matcher's end of a background start while the task's
    process still runs: the editor's ready signal."""
    return find(records, "task-matcher-end", label=label, processEnded=False)


def check_exit_zero(events, step, label):
    records = events.ran(step)
    ends = find(records, "task-process-end", label=label)
    require(ends, f"'{label}' reported no end of its process:\n{show(records)}")
    require(any(end["exitCode"] == 0 for end in ends),
            f"'{label}' ended with exit code {[end['exitCode'] for end in ends]}")


def check_ready_after_answer(events, step, label, port):
    """The task's ready signal came, and at that moment its port answered."""
    records = events.ran(step)
    readies = ready_events(records, label)
    require(readies, f"'{label}' never signalled ready (no end of its problem matcher's background start "
            f"while it ran):\n{show(records)}")
    probes = find(records, "ready-probe", label=label)
    answered = [probe for probe in probes if probe["ports"].get(str(port), 0) != 0]
    up = [record["t"] for record in find(records, "port-up", port=port)]
    require(answered, f"'{label}' signalled ready at {readies[0]['t']} ms, but nothing answered on port {port} "
            f"then (first answer on port {port} at {up[0] if up else 'never'} ms; the probe at the ready "
            f"signal: {[probe['ports'] for probe in probes]})")


def check_starts_after_ready(events, step, first, then):
    records = events.ran(step)
    readies = ready_events(records, first)
    require(readies, f"'{first}' never signalled ready before '{then}':\n{show(records)}")
    starts = find(records, "task-start", label=then)
    require(starts, f"'{then}' never started:\n{show(records)}")
    require(starts[0]["t"] >= readies[0]["t"],
            f"'{then}' started at {starts[0]['t']} ms, before '{first}' signalled ready at {readies[0]['t']} ms")


def check_kill(events, step, quiet_step, label, port, ended_label):
    check_exit_zero(events, step, label)
    quiet = find(events.ran(quiet_step), "quiet")
    require(quiet and quiet[0]["quiet"], f"port {port} still answers after '{label}'")
    ends = find(events.of(step) + events.of(quiet_step), "task-end", label=ended_label)
    require(ends, f"'{ended_label}' did not end after '{label}'")


def check_terminate_all(events, labels, ports):
    check_exit_zero(events, "terminate-all", "Terminate All Tasks")
    records = events.of("terminate-all") + events.of("terminate-all-quiet")
    missing = [label for label in labels if not find(records, "task-end", label=label)]
    require(not missing, f"still running after 'Terminate All Tasks': {missing}:\n{show(records)}")
    quiet = find(records, "quiet")
    require(quiet and quiet[0]["quiet"], f"ports {ports} still answer after 'Terminate All Tasks'")
    left = quiet[0].get("servers") or []
    require(not left, "servers still running after 'Terminate All Tasks' (no longer listening):\n" + "\n".join(left))


def stopped_in(records, tail_path, line=None):
    return [record for record in find(records, "debug-stopped")
            if (record.get("source") or "").endswith(tail_path) and (line is None or record.get("line") == line)]


def breakpoint_line(records, tail_path):
    added = [record for record in find(records, "breakpoint-added") if record["source"].endswith(tail_path)]
    require(added, f"no breakpoint was set in {tail_path}")
    return added[0]["line"]


def check_debug_started(records, name):
    answers = find(records, "start-debugging-answer", name=name)
    failures = [f"{record['name']}: {record['command']} failed: {record['error'] or record['message']}"
                for record in find(records, "debug-launch-failed")]
    require(answers and answers[0]["started"] is True, f"vscode.debug.startDebugging('{name}') did not start"
            + (":\n" + "\n".join(failures) if failures else f":\n{show(records)}"))


def check_stops(events, step, name, tail_path):
    records = events.ran(step)
    check_debug_started(records, name)
    line = breakpoint_line(records, tail_path)
    require(stopped_in(records, tail_path, line),
            f"'{name}' did not stop at the breakpoint in {tail_path}:{line}; its stops: "
            f"{[(r.get('reason'), r.get('source'), r.get('line')) for r in find(records, 'debug-stopped')]}\n"
            f"{show(records)}")


def jest_exit_codes(records):
    """Exit codes of the jest run as the editor saw it: the debug adapter's
    exited event and the terminal's command end."""
    codes = [record["exitCode"] for record in find(records, "debug-exited")]
    codes += [record["exitCode"] for record in find(records, "terminal-execution-end")
              if "jest" in (record.get("commandLine") or "")]
    return codes


ANSI_SEQUENCE = re.compile(r"\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(?:\x07|\x1b\\))")


def terminal_text(records, word):
    """What the terminal commands naming word printed, escape sequences and
    carriage returns left out."""
    text = "".join(record["text"] for record in find(records, "terminal-data")
                   if word in (record.get("commandLine") or ""))
    return ANSI_SEQUENCE.sub("", text).replace("\r", "")


def check_jest_finds_no_test(events, step):
    """A fresh project has no test: jest says so and ends with status 1, the
    true report (nothing in the project lets an empty run pass)."""
    records = events.ran(step)
    check_debug_started(records, "Debug Jest Tests")
    codes = jest_exit_codes(records)
    require(codes, f"the editor reported no exit code of the jest run:\n{show(records)}")
    require(set(codes) == {1}, f"'Debug Jest Tests' on the fresh project ended with exit code {codes}, not 1")
    output = terminal_text(records, "jest")
    require("No tests found, exiting with code 1" in output,
            f"jest's output in the terminal does not say 'No tests found, exiting with code 1':\n"
            f"{output[-2000:] or show(records)}")


def check_jest_passes(events, step):
    records = events.ran(step)
    check_debug_started(records, "Debug Jest Tests")
    codes = jest_exit_codes(records)
    require(codes, f"the editor reported no exit code of the jest run:\n{show(records)}")
    require(0 in codes, f"'Debug Jest Tests' ended with exit code {codes}")


def check_browser(events, step, name, port):
    """The chrome session opened only when the app answered, its page was
    attached, and the breakpoint in App.tsx bound (or was hit)."""
    records = events.ran(step)
    check_debug_started(records, name)
    browsers = [record for record in find(records, "debug-start") if record["type"] in ("chrome", "pwa-chrome")]
    require(browsers, f"'{name}' started no chrome session:\n{show(records)}")
    pages = [record for record in browsers if record.get("parent")]
    require(pages, f"'{name}': no page of chromium was attached (no child session):\n{show(records)}")
    probes = find(records, "debug-start-probe")
    if not (probes and probes[0]["ports"].get(str(port), 0) != 0):
        up = [record["t"] for record in find(records, "port-up", port=port)]
        error_page = [record for record in find(records, "debug-output") if "chrome-error://" in record["text"]]
        raise CheckFailed(f"'{name}' opened the browser at {browsers[0]['t']} ms while nothing answered on port "
                          f"{port} (first answer at {up[0] if up else 'never'} ms)"
                          + ("; the page showed chromium's network error page first" if error_page else ""))


def check_bound(events, step, name, tail_path):
    records = events.ran(step)
    line = breakpoint_line(records, tail_path)
    hit = stopped_in(records, tail_path)
    verified = [record for record in find(records, "debug-breakpoint")
                if record["verified"] and (record.get("source") or "").endswith(tail_path)]
    verified += [record for record in find(records, "debug-breakpoints-set")
                 if (record.get("source") or "").endswith(tail_path)
                 and any(item["verified"] for item in record["breakpoints"])]
    reloads = find(records, "page-reload")
    require(hit or verified, f"the breakpoint in {tail_path}:{line} was neither bound nor hit under '{name}' "
            f"(the page reloaded {len(reloads)} times once the app answered):\n"
            f"{show([r for r in records if r['event'].startswith('debug-b') or r['event'] == 'debug-stopped'])}")
    return len(reloads)


def check_taken_port(events):
    records = events.ran("taken-port")
    require(find(events.ran("occupy"), "occupied"), "the port could not be taken first")
    readies = ready_events(records, "Start Backend")
    ends = find(records, "task-process-end", label="Start Backend")
    problems = []
    if readies:
        problems.append(f"'Start Backend' signalled ready at {readies[0]['t']} ms although port {BACKEND_PORT} "
                        "was taken by another program")
    if not ends:
        problems.append("'Start Backend' did not end")
    elif all(end["exitCode"] == 0 for end in ends):
        problems.append(f"'Start Backend' ended with exit code {[end['exitCode'] for end in ends]}, "
                        "not a failure")
    require(not problems, "\n".join(problems))


def check_sessions_ended(records):
    left = [f"'{record['name']}' ({record['sessionsLeft']} left)" for record in find(records, "debugging-over")
            if record["sessionsLeft"]]
    require(not left, "debug sessions still ran when their step's time was up: " + ", ".join(left))


def judge(checks, records, medium, frontend_port):
    events = Events(records)
    activated = find(records, "activated")
    checks.run("the probe extension activated in the editor's extension host", require, bool(activated),
               "no 'activated' event")
    if not activated:
        return

    def listed():
        labels = find(events.ran("list"), "tasks")[0]["labels"]
        require("Start Backend" in labels, f"the editor lists the tasks {labels}")
    checks.run("the editor reads the workspace's tasks.json and launch.json", listed)
    checks.run("'Install Backend Dependencies' exits 0", check_exit_zero, events, "install",
               "Install Backend Dependencies")
    checks.run(f"'Start Backend' signals ready (end of its background start) when the backend answers "
               f"on port {BACKEND_PORT}", check_ready_after_answer, events, "start-backend", "Start Backend",
               BACKEND_PORT)
    checks.run(f"'Kill{BACKEND_PORT}' exits 0, frees port {BACKEND_PORT} and ends 'Start Backend'",
               check_kill, events, "kill-backend", "kill-backend-quiet", f"Kill{BACKEND_PORT}", BACKEND_PORT,
               "Start Backend")
    if medium:
        checks.run("'only Frontend' starts only after 'Start Backend' signals ready", check_starts_after_ready,
                   events, "only-frontend", "Start Backend", "only Frontend")
        checks.run(f"'only Frontend' signals ready only when the dev server answers on the chosen port "
                   f"{frontend_port}", check_ready_after_answer, events, "only-frontend", "only Frontend",
                   frontend_port)
        checks.run("'Terminate All Tasks' ends 'only Frontend' and 'Start Backend', their servers too, and frees their "
                   "ports",
                   check_terminate_all, events, ["only Frontend", "Start Backend"], [BACKEND_PORT, frontend_port])
        checks.run(f"'Start Frontend' signals ready only when the dev server answers on port {frontend_port}",
                   check_ready_after_answer, events, "start-frontend", "Start Frontend", frontend_port)
        checks.run(f"'Kill{frontend_port}' exits 0, frees port {frontend_port} and ends 'Start Frontend'",
                   check_kill, events, "kill-frontend", "kill-frontend-quiet", f"Kill{frontend_port}",
                   frontend_port, "Start Frontend")
    else:
        checks.run("'Terminate All Tasks' ends 'Start Backend', its server too, and frees its port", check_terminate_all,
                   events, ["Start Backend"], [BACKEND_PORT])
    checks.run("'Debug Backend' stops at a breakpoint in backend/src/index.ts", check_stops, events,
               "debug-backend", "Debug Backend", "backend/src/index.ts")
    checks.run("'Debug Jest Tests' on the project as generated reports that it found no test, with exit code 1",
               check_jest_finds_no_test, events, "jest-fresh")
    checks.run("'Debug Jest Tests' stops at a breakpoint in an added TypeScript test (src/sum.test.ts)",
               check_stops, events, "jest-test", "Debug Jest Tests", "backend/src/sum.test.ts")
    checks.run("'Debug Jest Tests' passes with the added test", check_jest_passes, events, "jest-test")
    if medium:
        for step, name in (("debug-frontend", "Debug Frontend"), ("debug-compound", "Debug Frontend and Backend")):
            checks.run(f"'{name}' opens the app in chromium only once it answers on port {frontend_port}",
                       check_browser, events, step, name, frontend_port)
            reloads = checks.run(f"'{name}': the breakpoint in frontend/src/App.tsx is bound", check_bound, events,
                                 step, name, "frontend/src/App.tsx")
            if reloads and reloads is not True:
                say(checks.kind, f"  ('{name}': bound after the probe reloaded the page {reloads} times)")
        checks.run("'Debug Frontend and Backend' starts 'Debug Backend' too", lambda: require(
            find(events.ran("debug-compound"), "debug-start", name="Debug Backend"),
            "no 'Debug Backend' session under the compound"))
    checks.run(f"'Start Backend' with port {BACKEND_PORT} taken by another program does not signal ready "
               "and ends with a non-zero status", check_taken_port, events)
    checks.run("every debug session a launch configuration started has ended when its step ends",
               check_sessions_ended, records)


# --- the run outside the namespaces ------------------------------------------------------

class EditorRun(prove.ProjectRun):
    def __init__(self, kind, program, folder, work, code_server):
        super().__init__(kind, program, folder, work, label=f"editor-{kind}")
        self.code_server = code_server

    def workspace(self):
        """The folder the editor opens: the copy of the project, whose
        launch.json, for a medium project, names chromium where the
        generated file names Google Chrome's macOS path (and, as root,
        starts it without its sandbox, which refuses to run as root)."""
        if not self.medium:
            return self.project, []
        path = os.path.join(self.project, ".vscode", "launch.json")
        with open(path, encoding="utf-8") as handle:
            launch = json.load(handle)
        changes = []
        for configuration in launch["configurations"]:
            if configuration.get("type") != "chrome":
                continue
            before = configuration.get("runtimeExecutable")
            configuration["runtimeExecutable"] = CHROMIUM_FOR_THE_EDITOR
            changes.append(f"'{configuration['name']}': runtimeExecutable {before!r} -> {CHROMIUM_FOR_THE_EDITOR!r}")
            # code-server's workbench is a web page: js-debug would start the
            # browser beside it (through a desktop's js-debug-companion) and
            # refuses to in a web workbench; the workspace's side is where a
            # desktop editor with a local folder starts it.
            configuration["browserLaunchLocation"] = "workspace"
            changes.append(f"'{configuration['name']}': browserLaunchLocation 'workspace' (the workbench is a web "
                           "page, the browser starts beside the workspace)")
            if os.geteuid() == 0:
                configuration["runtimeArgs"] = configuration.get("runtimeArgs", []) + ["--no-sandbox"]
                changes.append(f"'{configuration['name']}': runtimeArgs + --no-sandbox (running as root)")
        with open(path, "w", encoding="utf-8") as handle:
            json.dump(launch, handle, indent="\t")
        return self.project, changes

    def editor(self):
        folder, changes = self.workspace()
        if changes:
            say(self.label, f"the editor opens the copy of the project ({folder}) with launch.json changed:")
            for change in changes:
                say(self.label, "  " + change)
        events = os.path.join(self.work, "editor-events.jsonl")
        open(events, "w").close()
        probe = {"events": events, "steps": steps_for(self.medium, self.frontend_port),
                 "ports": [BACKEND_PORT] + ([self.frontend_port] if self.medium else [])}
        vsix = os.path.join(self.work, "workspace-probe.vsix")
        probe_version = pack_probe(vsix, probe)
        plan = {"kind": self.label, "medium": self.medium, "folder": folder, "work": self.work,
                "logs": self.logs, "code_server": self.code_server, "vsix": vsix, "events": events,
                "env": clean_env({"npm_config_cache": self.cache, "npm_config_offline": "true",
                                  "npm_config_audit": "false", "npm_config_fund": "false"},
                                 drop=("NODE_ENV", "PORT", "CI", "DISPLAY"))}
        plan_path = os.path.join(self.work, "editor-plan.json")
        with open(plan_path, "w", encoding="utf-8") as handle:
            json.dump(plan, handle)
        env = dict(os.environ)
        env["PYTHONPATH"] = SUITE_DIR
        argv = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
                "--propagation", "private", sys.executable, "-m", "realsuite.editor", "session",
                plan_path, os.path.join(self.work, "editor-session.json")]
        say(self.label, f"opening the project in code-server (probe extension {probe_version}) in namespaces of "
                       "its own")
        started = time.monotonic()
        try:
            completed = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, timeout=3600)
            status = completed.returncode
        except subprocess.TimeoutExpired:
            status = None
        seconds = time.monotonic() - started
        shutil.copy(events, os.path.join(self.logs, "editor-events.jsonl"))
        records = []
        with open(events, encoding="utf-8") as handle:
            for line in handle:
                if line.strip():
                    records.append(json.loads(line))
        session = {}
        session_path = os.path.join(self.work, "editor-session.json")
        if os.path.isfile(session_path):
            with open(session_path, encoding="utf-8") as handle:
                session = json.load(handle)
        for line in session.get("notes", []):
            say(self.label, line)
        for line in session.get("messages", []):
            say(self.label, f"the editor showed: {line}")
        activated = find(records, "activated")
        if activated:
            say(self.label, f"editor: {activated[0]['appName']} {activated[0]['version']}, "
                           f"probe extension {activated[0]['probe']}")
        self.checks.run("the editor session ran to its end (the probe reported 'done')", require,
                        status == 0 and bool(find(records, "done")),
                        f"the session ended with status {status}; {session.get('failure', '')}")
        judge(self.checks, records, self.medium, self.frontend_port)
        say(self.label, f"the editor checks took {seconds:.0f} s")

    def run(self):
        if self.checks.run(f"a copy of the piped project that real.make.{self.kind} made", self.copy_project,
                           "piped") is None:
            self.checks.skip_because("the editor checks", "there is no made project to copy")
        else:
            self.editor()


# --- inside the namespaces ---------------------------------------------------------------------

# The texts of the workbench's notifications and dialogs on screen.
WORKBENCH_MESSAGES = ("Array.from(document.querySelectorAll('.notification-list-item-message, "
                      ".monaco-dialog-box .dialog-message-text, .monaco-dialog-box .dialog-message-detail'), "
                      "(node) => node.innerText.trim()).filter((text) => text)")


class Display:
    """Xvfb on a display number that it picks itself, for the chromium that
    the debug configurations start."""

    def __init__(self, log):
        read, write = os.pipe()
        self._out = open(log, "wb")
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                        stdout=self._out, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as handle:
            number = handle.readline().strip()
        require(number.isdigit(), f"Xvfb gave no display number:\n{tail(log)}")
        self.name = f":{number.decode()}"

    def stop(self):
        kill_group(self.process)
        self._out.close()


def session(plan_path, result_path):
    # The first process of a PID namespace ignores every signal it has no
    # handler for: the stop that reaches it when its parent ends must still
    # end the editor and what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with open(plan_path, encoding="utf-8") as handle:
        plan = json.load(handle)
    notes = []
    shown = []
    result = {"notes": notes}
    stoppable = []
    address = None
    status = 1
    try:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
        # Nothing below writes into the machine's /tmp/.X11-unix.
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"], check=True, timeout=30)
        env = dict(plan["env"])
        if plan["medium"]:
            from .serve import PrivateAddress
            address = PrivateAddress()
            display = Display(os.path.join(plan["logs"], "xvfb.log"))
            stoppable.append(display)
            env["DISPLAY"] = display.name
        root = os.path.join(plan["work"], "code-server-run")
        user_data = os.path.join(root, "user-data")
        extensions = os.path.join(root, "extensions")
        os.makedirs(os.path.join(user_data, "User"))
        os.makedirs(extensions)
        with open(os.path.join(user_data, "User", "settings.json"), "w", encoding="utf-8") as handle:
            json.dump(SETTINGS, handle, indent=1)
        port = free_port()
        closed = free_port()
        while closed == port:
            closed = free_port()
        config = os.path.join(root, "config.yaml")
        with open(config, "w", encoding="utf-8") as handle:
            handle.write(f"bind-addr: 127.0.0.1:{port}\nauth: none\ncert: false\n")
        code_server = plan["code_server"]
        env["PATH"] = os.path.join(code_server, "node", "bin") + os.pathsep + env["PATH"]
        # The editor takes its environment from the user's login shell (bash
        # -i -l), whose /etc/profile puts the machine's PATH first: the
        # session's own home has a profile that puts the suite's Node.js
        # before it, as a user's profile puts theirs.
        home = os.path.join(root, "home")
        os.makedirs(home)
        with open(os.path.join(home, ".bash_profile"), "w", encoding="utf-8") as handle:
            handle.write(f'export PATH={shlex.quote(env[NODE_BIN_VARIABLE])}:"$PATH"\n')
        env.update({"HOME": home, "SHELL": "/bin/bash", "XDG_DATA_HOME": os.path.join(root, "data"),
                    "XDG_CONFIG_HOME": os.path.join(root, "config")})
        # The extension gallery at a loopback port where nothing listens.
        env["EXTENSIONS_GALLERY"] = json.dumps({
            "serviceUrl": f"http://127.0.0.1:{closed}/gallery",
            "itemUrl": f"http://127.0.0.1:{closed}/items",
            "resourceUrlTemplate": f"http://127.0.0.1:{closed}/resource/{{publisher}}/{{name}}/{{version}}/{{path}}"})
        binary = os.path.join(code_server, "bin", "code-server")
        common = ["--config", config, "--user-data-dir", user_data, "--extensions-dir", extensions]
        install_log = os.path.join(plan["logs"], "code-server-install-extension.log")
        with open(install_log, "wb") as out:
            completed = subprocess.run([binary, *common, "--install-extension", plan["vsix"]], env=env,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=300)
        require(completed.returncode == 0, f"code-server --install-extension ended with status "
                f"{completed.returncode}:\n{tail(install_log)}")
        server = Server("code-server", [binary, *common, "--disable-telemetry", "--disable-update-check",
                                        "--disable-workspace-trust", "--disable-getting-started-override",
                                        "--enable-proposed-api", PROBE_ID,
                                        plan["folder"]],
                        plan["folder"], env, os.path.join(plan["logs"], "code-server.log"))
        stoppable.append(server)
        wait_until_answering(f"http://127.0.0.1:{port}/healthz", server, attempts=240)
        notes.append(f"code-server on 127.0.0.1:{port}, gallery at the closed port {closed}")
        chromium = browser.Browser(plan["work"], os.path.join(plan["logs"], "chromium-editor.log"))
        stoppable.append(chromium)
        page = chromium.open(f"http://127.0.0.1:{port}/?folder={plan['folder']}", timeout=120)
        # The probe runs its steps and ends with 'done'. Meanwhile the
        # messages that the workbench shows (notifications, dialogs) are
        # kept: an editor that cannot do a step often says why only there.
        shown = []
        deadline = time.monotonic() + 3000
        activated_by = time.monotonic() + 300
        while time.monotonic() < deadline:
            try:
                for text in page.evaluate(WORKBENCH_MESSAGES) or []:
                    if text not in shown:
                        shown.append(text)
                        with open(os.path.join(plan["logs"], "editor-messages.log"), "a", encoding="utf-8") as out:
                            out.write(text + "\n")
            except CheckFailed:
                pass
            with open(plan["events"], encoding="utf-8") as handle:
                text = handle.read()
            if '"event":"done"' in text:
                status = 0
                break
            if not text and time.monotonic() > activated_by:
                result["failure"] = "the probe extension did not activate within 300 s"
                break
            require(server.running(), server.describe())
            time.sleep(1)
        else:
            result["failure"] = "the probe did not finish within 3000 s"
    except CheckFailed as failure:
        result["failure"] = str(failure)
    finally:
        result["messages"] = shown
        for item in reversed(stoppable):
            item.stop()
        if address is not None:
            address.remove()
        with open(result_path, "w", encoding="utf-8") as handle:
            json.dump(result, handle)
    return status


def as_init(run):
    """The first process of a PID namespace inherits every process whose
    parent ended, and one it does not reap stays a zombie whose pid still
    counts as alive (Vite's dev server then refuses to start beside its dead
    predecessor): so, as an init does, it runs `run` in a child and reaps
    every process that ends until that child has, passing a stop on to it,
    and ends with the child's status."""
    child = os.fork()
    if child == 0:
        end_with_parent()
        status = 1
        try:
            status = run()
        except SystemExit as stop:
            status = stop.code if isinstance(stop.code, int) else 1
        finally:
            sys.stdout.flush()
            sys.stderr.flush()
            os._exit(status)
    signal.signal(signal.SIGTERM, lambda *_: os.kill(child, signal.SIGTERM))
    while True:
        try:
            pid, status = os.wait()
        except ChildProcessError:
            return 1
        if pid == child:
            return os.waitstatus_to_exitcode(status)


def main(argv):
    if len(argv) == 4 and argv[1] == "session":
        end_with_parent()
        if os.getpid() == 1:
            return as_init(lambda: session(argv[2], argv[3]))
        return session(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

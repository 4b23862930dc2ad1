// The workspace probe of the real-project tests: once the editor has started
// it runs the steps that probe.json (packed beside this file by the suite)
// names, each a task by its label or a launch configuration by its name,
// through the editor's own API, and appends what the editor reports to the
// events file, one JSON object a line. The suite judges the events; the
// probe judges nothing, it only watches (tasks, problem matchers, debug
// adapters, terminals, the project's ports) and acts.
//
// Plain JavaScript on Node.js's own modules: no build step, no packages.

'use strict';

const vscode = require('vscode');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');

let config;
let started;
const seen = [];      // every event, for the waits
const waiters = [];   // {predicate, resolve}

function emit(event, fields) {
	const record = Object.assign({ t: Date.now() - started, event }, fields || {});
	seen.push(record);
	try {
		fs.appendFileSync(config.events, JSON.stringify(record) + '\n');
	} catch (error) {
		console.error('workspace probe: cannot write the events file', error);
	}
	for (const waiter of waiters.slice()) {
		if (waiter.predicate(record)) {
			waiters.splice(waiters.indexOf(waiter), 1);
			waiter.resolve(record);
		}
	}
	return record;
}

// The first event since index `from` that satisfies predicate, or null after
// timeout milliseconds.
function waitFor(predicate, timeout, from) {
	for (let index = from || 0; index < seen.length; index++) {
		if (predicate(seen[index])) return Promise.resolve(seen[index]);
	}
	return new Promise((resolve) => {
		const waiter = { predicate, resolve };
		waiters.push(waiter);
		setTimeout(() => {
			const at = waiters.indexOf(waiter);
			if (at >= 0) {
				waiters.splice(at, 1);
				resolve(null);
			}
		}, timeout);
	});
}

function sleep(ms) {
	return new Promise((resolve) => setTimeout(resolve, ms));
}

// One GET on 127.0.0.1:port; any HTTP answer counts (status 0: none).
function probePort(port, timeout) {
	return new Promise((resolve) => {
		const request = http.get({ host: '127.0.0.1', port, path: '/', timeout: timeout || 2000 }, (response) => {
			response.resume();
			resolve(response.statusCode);
		});
		request.on('timeout', () => request.destroy(new Error('timeout')));
		request.on('error', () => resolve(0));
	});
}

async function probePorts(why, fields) {
	const answers = {};
	for (const port of config.ports) answers[port] = await probePort(port, 1500);
	emit(why, Object.assign({ ports: answers }, fields));
}

// --- what the editor reports -----------------------------------------------------

const processEnded = new Set();  // task executions whose process has ended

function label(execution) {
	return execution && execution.task ? execution.task.name : undefined;
}

function watchTasks(context) {
	const tasks = vscode.tasks;
	context.subscriptions.push(
		tasks.onDidStartTask((e) => emit('task-start', { label: label(e.execution) })),
		tasks.onDidEndTask((e) => emit('task-end', { label: label(e.execution) })),
		tasks.onDidStartTaskProcess((e) => emit('task-process-start', { label: label(e.execution), pid: e.processId })),
		tasks.onDidEndTaskProcess((e) => {
			processEnded.add(e.execution);
			emit('task-process-end', { label: label(e.execution), exitCode: e.exitCode === undefined ? null : e.exitCode });
		}));
	if (typeof tasks.onDidEndTaskProblemMatchers === 'function') {
		context.subscriptions.push(
			tasks.onDidStartTaskProblemMatchers((e) => emit('task-matcher-start', { label: label(e.execution) })),
			tasks.onDidEndTaskProblemMatchers((e) => {
				// The end of a background task's start (its endsPattern seen) while
				// its process still runs is the ready signal; the editor also ends
				// the matchers when the process ends.
				const ended = processEnded.has(e.execution);
				emit('task-matcher-end', { label: label(e.execution), hasErrors: e.hasErrors, processEnded: ended });
				if (!ended) probePorts('ready-probe', { label: label(e.execution) });
			}));
	} else {
		emit('error', { message: 'the editor offers no tasks.onDidEndTaskProblemMatchers (API proposal taskProblemMatcherStatus)' });
	}
}

function sourcePath(source) {
	return source && (source.path || source.name) ? (source.path || source.name) : undefined;
}

const sessions = new Map();  // the debug sessions running, by id

function watchDebugging(context) {
	context.subscriptions.push(
		vscode.debug.onDidStartDebugSession((session) => {
			sessions.set(session.id, session);
			emit('debug-start', { name: session.name, type: session.type, id: session.id,
				parent: session.parentSession ? session.parentSession.name : null });
			if (session.type === 'chrome' || session.type === 'pwa-chrome') {
				probePorts('debug-start-probe', { name: session.name, type: session.type });
			}
		}),
		vscode.debug.onDidTerminateDebugSession((session) => {
			sessions.delete(session.id);
			emit('debug-end', { name: session.name, type: session.type, id: session.id });
		}),
		vscode.debug.registerDebugAdapterTrackerFactory('*', {
			createDebugAdapterTracker(session) {
				const requests = new Map();  // seq -> setBreakpoints source
				return {
					onWillReceiveMessage(message) {
						if (message.type === 'request' && message.command === 'setBreakpoints') {
							requests.set(message.seq, sourcePath(message.arguments.source));
						}
					},
					onDidSendMessage(message) {
						const fields = { name: session.name, type: session.type, id: session.id };
						if (message.type === 'response' && message.command === 'setBreakpoints' && message.body) {
							emit('debug-breakpoints-set', Object.assign(fields, {
								source: requests.get(message.request_seq),
								breakpoints: (message.body.breakpoints || []).map((b) => ({ verified: !!b.verified, line: b.line }))
							}));
						} else if (message.type === 'event' && message.event === 'breakpoint') {
							const b = message.body.breakpoint || {};
							emit('debug-breakpoint', Object.assign(fields, {
								reason: message.body.reason, verified: !!b.verified, line: b.line, source: sourcePath(b.source)
							}));
						} else if (message.type === 'event' && message.event === 'stopped') {
							const threadId = message.body.threadId;
							const reason = message.body.reason;
							session.customRequest('stackTrace', { threadId, startFrame: 0, levels: 1 }).then((trace) => {
								const frame = trace.stackFrames && trace.stackFrames[0];
								emit('debug-stopped', Object.assign(fields, {
									reason, threadId, source: frame ? sourcePath(frame.source) : null, line: frame ? frame.line : null
								}));
							}, (error) => emit('debug-stopped', Object.assign(fields, { reason, threadId, error: String(error) })));
						} else if (message.type === 'response' && !message.success) {
							emit('debug-launch-failed', Object.assign(fields, {
								command: message.command, message: message.message,
								error: message.body && message.body.error ? message.body.error.format : null
							}));
						} else if (message.type === 'event' && message.event === 'output' &&
							message.body.category !== 'telemetry') {
							emit('debug-output', Object.assign(fields, { category: message.body.category, text: message.body.output }));
						} else if (message.type === 'event' && message.event === 'exited') {
							emit('debug-exited', Object.assign(fields, { exitCode: message.body.exitCode }));
						} else if (message.type === 'request' && message.command === 'runInTerminal') {
							emit('debug-run-in-terminal', Object.assign(fields, { args: message.arguments.args }));
						}
					}
				};
			}
		}));
}

function watchTerminals(context) {
	context.subscriptions.push(
		vscode.window.onDidCloseTerminal((terminal) => emit('terminal-close', {
			terminal: terminal.name, exitCode: terminal.exitStatus ? terminal.exitStatus.code : null
		})));
	if (typeof vscode.window.onDidEndTerminalShellExecution === 'function') {
		context.subscriptions.push(vscode.window.onDidEndTerminalShellExecution((e) => emit('terminal-execution-end', {
			terminal: e.terminal.name, commandLine: e.execution.commandLine ? e.execution.commandLine.value : null,
			exitCode: e.exitCode === undefined ? null : e.exitCode
		})));
	}
	// What a command in a terminal prints, as it prints it, so that the suite
	// can read a run's own report (the debugger runs jest in a terminal). The
	// stream is taken at once: data read later is lost. The first 64 KiB of
	// each command are enough for a report and keep the events file small.
	if (typeof vscode.window.onDidStartTerminalShellExecution === 'function') {
		context.subscriptions.push(vscode.window.onDidStartTerminalShellExecution(async (e) => {
			const commandLine = e.execution.commandLine ? e.execution.commandLine.value : null;
			let left = 65536;
			try {
				for await (const text of e.execution.read()) {
					if (left <= 0) continue;
					emit('terminal-data', { terminal: e.terminal.name, commandLine, text: text.slice(0, left) });
					left -= text.length;
				}
			} catch (error) {
				emit('terminal-data', { terminal: e.terminal.name, commandLine, text: '', error: String(error) });
			}
		}));
	}
}

// The development servers and backends still running (in the editor's own
// PID namespace): a task that was ended must leave none behind, even one
// that no longer listens.
function serversLeft() {
	try {
		const out = require('child_process').execFileSync('ps', ['-eo', 'pid,ppid,stat,args'], { encoding: 'utf8' });
		return out.split('\n').filter((line) => /node_modules\/\.bin\/(vite|react-scripts)|react-scripts\/scripts\/start|ts-node src\/index\.ts/.test(line)
			&& !/ Z /.test(line));
	} catch (error) {
		return [`ps failed: ${error}`];
	}
}

// Edges of the project's ports: 'port-up' once a port answers, 'port-down'
// once it stops answering.
function watchPorts() {
	const state = {};
	let stopped = false;
	(async () => {
		while (!stopped) {
			for (const port of config.ports) {
				const status = await probePort(port, 1000);
				const up = status !== 0;
				if (state[port] !== up) {
					state[port] = up;
					emit(up ? 'port-up' : 'port-down', { port, status });
				}
			}
			await sleep(200);
		}
	})();
	return { dispose() { stopped = true; } };
}

// --- the steps -----------------------------------------------------------------------

let folder;

async function workspaceTask(name) {
	const all = await vscode.tasks.fetchTasks();
	const found = all.filter((task) => task.name === name && task.source === 'Workspace');
	if (found.length === 0) throw new Error(`no workspace task '${name}' (the editor knows: ${all.map((t) => t.name).join(', ')})`);
	return found[0];
}

async function runTask(name) {
	emit('execute-task', { label: name });
	return vscode.tasks.executeTask(await workspaceTask(name));
}

function lineOf(file, text) {
	const lines = fs.readFileSync(file, 'utf8').split('\n');
	const index = lines.findIndex((line) => line.includes(text));
	if (index < 0) throw new Error(`${file} has no line with ${JSON.stringify(text)}`);
	return index;  // zero-based, as the API counts
}

function breakpointAt(relative, text) {
	const file = path.join(folder.uri.fsPath, relative);
	const line = lineOf(file, text);
	const breakpoint = new vscode.SourceBreakpoint(new vscode.Location(vscode.Uri.file(file), new vscode.Position(line, 0)));
	vscode.debug.addBreakpoints([breakpoint]);
	emit('breakpoint-added', { source: file, line: line + 1 });
	return breakpoint;
}

function clearBreakpoints() {
	vscode.debug.removeBreakpoints(vscode.debug.breakpoints);
}

async function endAllTasks() {
	for (const execution of vscode.tasks.taskExecutions) execution.terminate();
	await sleep(1000);
}

// js-debug's browser profile. A browser that a stopped session ended may
// leave it locked; js-debug then takes it for a browser still running from an
// old session and waits for a click before it starts another one.
let browserProfile = null;

// Waits until the browser that holds the profile has ended, then clears the
// lock it left behind; a lock held past `timeout` stays.
async function releaseBrowserProfile(timeout) {
	if (!browserProfile) return;
	const lock = path.join(browserProfile, 'SingletonLock');
	const deadline = Date.now() + timeout;
	for (;;) {
		let holder;
		try {
			holder = fs.readlinkSync(lock);
		} catch (error) {
			return;
		}
		const pid = Number(holder.split('-').pop());
		let alive = false;
		if (pid > 0) {
			try {
				process.kill(pid, 0);
				alive = true;
			} catch (error) {
				alive = error.code === 'EPERM';
			}
		}
		if (!alive) {
			for (const name of ['SingletonLock', 'SingletonSocket', 'SingletonCookie']) {
				try {
					fs.unlinkSync(path.join(browserProfile, name));
				} catch (error) {
					// already gone
				}
			}
			emit('browser-profile-released', { holder });
			return;
		}
		if (Date.now() > deadline) {
			emit('error', { message: `the debug browser ${pid} still holds its profile after ${timeout} ms` });
			return;
		}
		await sleep(300);
	}
}

async function stopAllDebugging() {
	await vscode.debug.stopDebugging();
	await sleep(1000);
}

async function portsQuiet(ports, timeout) {
	const deadline = Date.now() + timeout;
	for (;;) {
		let busy = [];
		for (const port of ports) if (await probePort(port, 1000) !== 0) busy.push(port);
		if (busy.length === 0) return true;
		if (Date.now() > deadline) return false;
		await sleep(300);
	}
}

const actions = {
	// Lists the workspace tasks and launch configurations the editor knows.
	async list() {
		const all = await vscode.tasks.fetchTasks();
		emit('tasks', { labels: all.filter((t) => t.source === 'Workspace').map((t) => t.name) });
		const launch = vscode.workspace.getConfiguration('launch', folder.uri);
		emit('launch', {
			configurations: (launch.get('configurations') || []).map((c) => c.name),
			compounds: (launch.get('compounds') || []).map((c) => c.name)
		});
	},

	// Runs a task; the step ends when its process ends or its background
	// start ends (or the process ends), or after step.timeout.
	async task(step) {
		const mark = seen.length;
		await runTask(step.label);
		const ends = step.waitFor || 'process-end';
		const end = await waitFor((e) => e.label === step.label && (
			e.event === 'task-process-end' ||
			(ends === 'ready' && e.event === 'task-matcher-end')), step.timeout, mark);
		if (end && end.event === 'task-matcher-end' && !end.processEnded) {
			// The ports as they were at the ready signal belong to this step.
			await waitFor((e) => e.event === 'ready-probe' && e.label === step.label, 10000, mark);
		}
		if (step.thenWaitForPort) {
			await waitFor((e) => e.event === 'port-up' && e.port === step.thenWaitForPort, step.timeout, mark);
		}
		for (const other of step.thenWaitForEndOf || []) {
			await waitFor((e) => e.event === 'task-end' && e.label === other, 20000, mark);
		}
	},

	// Waits until nothing answers on the ports, or step.timeout.
	async quiet(step) {
		const done = await portsQuiet(step.ports, step.timeout);
		emit('quiet', { ports: step.ports, quiet: done, servers: serversLeft() });
	},

	// Holds a port as another program would, for the next steps.
	async occupy(step) {
		await new Promise((resolve, reject) => {
			const server = net.createServer((socket) => socket.destroy());
			server.on('error', reject);
			server.listen({ port: step.port, host: '::', ipv6Only: false }, () => {
				occupied.push(server);
				emit('occupied', { port: step.port });
				resolve();
			});
		});
	},

	async release() {
		for (const server of occupied.splice(0)) await new Promise((resolve) => server.close(resolve));
		emit('released');
	},

	// Writes a file into the workspace (a test a user adds).
	async write(step) {
		const file = path.join(folder.uri.fsPath, step.path);
		fs.mkdirSync(path.dirname(file), { recursive: true });
		fs.writeFileSync(file, step.text);
		emit('written', { path: file });
	},

	// Starts a launch configuration or compound by its name, with breakpoints
	// set where the step says; waits for step.until: 'stopped' (then goes on
	// and waits for the end), 'bound' (a breakpoint verified or hit in
	// step.boundIn), or 'end' (every session of it ended).
	async debug(step) {
		clearBreakpoints();
		for (const at of step.breakpoints || []) breakpointAt(at.path, at.text);
		const mark = seen.length;
		if (step.until === 'bound') await releaseBrowserProfile(step.timeout);
		emit('start-debugging', { name: step.name });
		// A start that waits for an answer nobody gives fails the step, not the run.
		const startedOk = await Promise.race([vscode.debug.startDebugging(folder, step.name),
			sleep(step.timeout).then(() => 'no answer')]);
		emit('start-debugging-answer', { name: step.name, started: startedOk });
		if (startedOk !== true) return;
		if (step.until === 'stopped') {
			const stop = await waitFor((e) => e.event === 'debug-stopped' && e.reason !== 'entry', step.timeout, mark);
			if (stop) {
				// The session that stopped: the active one may be its parent
				// (the launcher of a Node.js program), which has no debugger to
				// take the request.
				const session = sessions.get(stop.id) || vscode.debug.activeDebugSession;
				if (step.continue && session) {
					try {
						await session.customRequest('continue', { threadId: stop.threadId });
					} catch (error) {
						emit('error', { message: `continue: ${error}` });
					}
				} else {
					await vscode.debug.stopDebugging();
				}
			}
		}
		if (step.until === 'bound') {
			const tail = step.boundIn;
			const bound = (e) => (e.event === 'debug-stopped' && e.source && e.source.endsWith(tail)) ||
				(e.event === 'debug-breakpoint' && e.verified && e.source && e.source.endsWith(tail)) ||
				(e.event === 'debug-breakpoints-set' && e.source && e.source.endsWith(tail) &&
					e.breakpoints.some((b) => b.verified));
			// A page that was first opened before its server answered may keep
			// its breakpoints unbound; once the app answers, the probe reloads
			// the page as a user would (each reload is reported).
			const deadline = Date.now() + step.timeout;
			while (!(await waitFor(bound, step.reloadAfter, mark)) && Date.now() < deadline) {
				const page = [...sessions.values()].find((s) => s.parentSession && s.type === 'pwa-chrome');
				if (!page || await probePort(step.appPort, 1500) === 0) continue;
				emit('page-reload', { name: page.name });
				try {
					await page.customRequest('evaluate', { expression: 'location.reload()', context: 'repl' });
				} catch (error) {
					emit('error', { message: `reloading the page: ${error}` });
				}
			}
			if (step.dwell) await sleep(step.dwell);
			emit('stop-debugging', { name: step.name });
			await vscode.debug.stopDebugging();
		}
		// Every session that this start made ends. The probe's own record of
		// the running sessions tells: the editor may keep a session as its
		// active one after it ended, where it and its child end in one tick.
		const deadline = Date.now() + step.timeout;
		while (sessions.size > 0 && Date.now() < deadline) await sleep(300);
		emit('debugging-over', { name: step.name, sessionsLeft: sessions.size });
		clearBreakpoints();
	},

	// Ends whatever the steps before left running.
	async tidy(step) {
		await stopAllDebugging();
		await endAllTasks();
		await portsQuiet(config.ports, step.timeout || 15000);
		emit('tidied', { running: vscode.tasks.taskExecutions.map(label) });
	},

	async pause(step) {
		await sleep(step.ms);
	}
};
const occupied = [];

async function runSteps() {
	for (const step of config.steps) {
		emit('step', { step: step.id, action: step.action });
		try {
			await actions[step.action](step);
		} catch (error) {
			emit('error', { step: step.id, message: String(error && error.stack || error) });
		}
		emit('step-end', { step: step.id });
	}
}

async function activate(context) {
	started = Date.now();
	config = JSON.parse(fs.readFileSync(path.join(context.extensionPath, 'probe.json'), 'utf8'));
	emit('activated', { version: vscode.version, appName: vscode.env.appName, probe: context.extension.packageJSON.version,
		path: process.env.PATH });
	if (context.storageUri) {
		browserProfile = path.join(path.dirname(context.storageUri.fsPath), 'ms-vscode.js-debug', '.profile');
	}
	folder = (vscode.workspace.workspaceFolders || [])[0];
	if (!folder) {
		emit('error', { message: 'the editor opened no workspace folder' });
		emit('done');
		return;
	}
	emit('folder', { path: folder.uri.fsPath });
	watchTasks(context);
	watchDebugging(context);
	watchTerminals(context);
	context.subscriptions.push(watchPorts());
	try {
		await runSteps();
	} finally {
		emit('done');
	}
}

function deactivate() {}

module.exports = { activate, deactivate };

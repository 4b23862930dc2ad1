#!/usr/bin/env node
// Starts the projektstart program that was installed for this machine (the
// optional dependency @projektstart/<platform>-<arch>) and behaves as if the
// program itself had been started: arguments, standard input, output and
// error, the exit status, and the signal that ended it pass through unchanged.
'use strict';

const { spawn } = require('node:child_process');
const os = require('node:os');

// The machines a prebuilt program exists for, as Node.js names them.
const builds = {
  'linux-x64': { package: '@projektstart/linux-x64', name: 'Linux x86-64 (x64)' },
  'linux-arm64': { package: '@projektstart/linux-arm64', name: 'Linux arm64 (aarch64)' },
};

const exitNoProgram = 127;

// A path or a system's message as a line shows it, as the program shows
// them: a control character as an escape (\n, \t, otherwise \xNN for each
// byte of its UTF-8), so that the terminal shows it instead of obeying it.
function shown(text) {
  const escape = (c) => {
    if (c === '\n') return '\\n';
    if (c === '\t') return '\\t';
    return Array.from(Buffer.from(c, 'utf8'), (byte) => `\\x${byte.toString(16).padStart(2, '0')}`).join('');
  };
  return String(text).replace(/[\u0000-\u001f\u007f-\u009f]/g, escape);
}

function stop(lines) {
  const supported = Object.values(builds)
    .map((build) => `  ${build.name}: ${build.package}`)
    .join('\n');
  process.stderr.write(
    `projektstart: ${lines.join('\n')}\n` +
      `Fertige Programme gibt es für:\n${supported}\n` +
      'Auf anderen Systemen (auch macOS) lässt sich projektstart aus den Quellen bauen:\n' +
      '  cmake --preset release && cmake --build --preset release\n' +
      '(CMake, Ninja, ein C++20-Compiler, ICU und nlohmann-json; siehe README, "Installing").\n',
  );
  process.exit(exitNoProgram);
}

function programPath() {
  const key = `${process.platform}-${process.arch}`;
  const build = builds[key];
  if (!build) {
    stop([`Für dieses System (${process.platform} ${process.arch}) gibt es kein fertiges Programm.`]);
  }
  try {
    return require.resolve(`${build.package}/bin/projektstart`);
  } catch {
    return stop([
      `Das Paket ${build.package} mit dem Programm für ${build.name} ist nicht installiert.`,
      'npm lässt es aus, wenn optionale Abhängigkeiten ausgelassen werden (--omit=optional,',
      '--no-optional); installiere projektstart ohne diese Einstellung erneut.',
    ]);
  }
}

// The package manager that started the launcher (pnpm create, yarn create,
// bun create, pnpm dlx, bunx), from the first word of the user agent it
// hands on ("pnpm/12.31.0 npm/? node/v24.0.0 linux x64"); none for npm and
// npx, whose words are the program's own, for yarn 1, whose differ from
// yarn 4's, and for anything else.
function managerOfUserAgent(userAgent) {
  const match = /^(pnpm|yarn|bun)\/(\d+)[^ ]*( |$)/.exec(userAgent || '');
  if (!match || (match[1] === 'yarn' && match[2] === '1')) return null;
  return match[1];
}

// The arguments with that manager as --package-manager, before a "--" that
// ends the options: only where the user named none, and only in a run that
// takes answers. "pnpm create projektstart" alone gets it too, and its
// dialogue asks the rest for that manager; started by npm or npx, a run
// without arguments stays one. The usage, the version and an update that
// adopts nothing take no answers, and get none.
function withManager(args, userAgent) {
  const manager = managerOfUserAgent(userAgent);
  if (!manager) return args;
  const end = args.indexOf('--');
  const options = end === -1 ? args : args.slice(0, end);
  const named = (word) => options.includes(word);
  if (options.some((word) => word === '--package-manager' || word.startsWith('--package-manager='))) return args;
  if (named('-h') || named('--help') || named('-V') || named('--version')) return args;
  if (args[0] === 'update' && !named('--adopt')) return args;
  const at = end === -1 ? args.length : end;
  return [...args.slice(0, at), '--package-manager', manager, ...args.slice(at)];
}

const program = programPath();
// Named in its environment, the launcher is watched by the program, which
// goes as on SIGTERM when the launcher goes, even by SIGKILL.
const child = spawn(program, withManager(process.argv.slice(2), process.env.npm_config_user_agent), {
  stdio: 'inherit',
  env: { ...process.env, PROJEKTSTART_LAUNCHER_PID: String(process.pid) },
});

// Signals sent to the launcher go to the program; the launcher itself ends
// only after the program, the way the program ended. (A terminal's Ctrl-C
// reaches both; the program takes the second copy, from the launcher, for
// the one it has.)
const forwarded = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT'];
const forward = (signal) => {
  if (child.exitCode === null && child.signalCode === null) child.kill(signal);
};
for (const signal of forwarded) process.on(signal, forward);

child.on('error', (error) => {
  process.stderr.write(`projektstart: ${shown(program)} lässt sich nicht starten: ${shown(error.message)}\n`);
  process.exit(exitNoProgram);
});

child.on('exit', (code, signal) => {
  for (const name of forwarded) process.removeListener(name, forward);
  if (signal) {
    process.kill(process.pid, signal);
    // Signals that Node.js ignores (SIGPIPE) do not end it; the shell's
    // convention for "ended by a signal" is the next best.
    process.exit(128 + (os.constants.signals[signal] || 0));
  }
  process.exit(code);
});

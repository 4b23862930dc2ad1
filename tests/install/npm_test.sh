#!/bin/sh
# The npm packages of a release, used with the real npm as a new user would
# (release_test.sh runs this on the host and in the node:latest stand-in):
# installed from their tarballs into a fresh global prefix, the launcher
# answers --version and carries the manual pages; `npm exec` of the
# create-projektstart tarball passes -- --help through, and a project's
# folder (npm create projektstart shop); a small project made
# through the launcher with the real npm has the files the program itself
# makes; with a stand-in program the launcher passes arguments, input,
# output, error, the exit status and the ending signal through and forwards
# the signals it gets; it refuses, in German and with status 127, a platform
# it has no program for and a missing platform package.
#
#   npm_test.sh RELEASE_DIR VERSION WORK      (node and npm on PATH)
set -u
release=$1
version=$2
work=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir -p "$work" "$HOME" || fail "cannot make $work"
# npm reads its global configuration (here: the machine's certificate
# authorities) from below the prefix; a prefix of one's own must not lose it.
npm_config_globalconfig=$(npm config get globalconfig) || fail "npm config get globalconfig failed"
export npm_config_globalconfig npm_config_cache="$work/npm-cache" npm_config_update_notifier=false npm_config_fund=false \
  npm_config_audit=false
echo "Node.js $(node --version), npm $(npm --version)"
arch=$(node -p process.arch)
platform_tgz=$release/projektstart-linux-$arch-$version.tgz
launcher_tgz=$release/projektstart-$version.tgz
create_tgz=$release/create-projektstart-$version.tgz
[ -f "$platform_tgz" ] || fail "no release file for this machine's $arch"

# --- installed globally into a fresh prefix ------------------------------------

prefix=$work/prefix
npm install --global --prefix "$prefix" "$launcher_tgz" "$platform_tgz" > "$work/install.log" 2>&1 ||
  fail "npm install --global failed: $(cat "$work/install.log")"
launcher=$prefix/bin/projektstart
program=$prefix/lib/node_modules/@projektstart/linux-$arch/bin/projektstart
[ -x "$program" ] || fail "the platform package's program is not executable at $program"
got=$("$launcher" --version 2>&1) || fail "projektstart --version through the launcher ended with $?: $got"
[ "$got" = "projektstart $version" ] || fail "projektstart --version through the launcher says '$got'"
for page in projektstart.1 projektstart.de.1; do
  cmp "$prefix/share/man/man1/$page" "$prefix/lib/node_modules/projektstart/man/$page" ||
    fail "npm did not link the manual page $page into share/man/man1"
done

# --- npm exec of the create-projektstart tarball --------------------------------

"$program" --help > "$work/help-direct" 2>&1 || fail "projektstart --help ended with $?"
(cd "$work" && npm exec --yes --package="$create_tgz" --package="$launcher_tgz" --package="$platform_tgz" \
  -- create-projektstart --help > "$work/help-create" 2> "$work/help-create.err") ||
  fail "npm exec create-projektstart -- --help failed: $(cat "$work/help-create.err")"
cmp "$work/help-direct" "$work/help-create" ||
  fail "create-projektstart --help differs from the program's: $(head -n 5 "$work/help-create")"
# `npm create projektstart shop` passes the project's folder on: its plan
# names the folder it would make, and makes none.
mkdir -p "$work/create-folder"
(cd "$work/create-folder" && npm exec --yes --package="$create_tgz" --package="$launcher_tgz" \
  --package="$platform_tgz" -- create-projektstart shop -n --kind a --server express --yes \
  > "$work/create-folder.out" 2> "$work/create-folder.err") ||
  fail "npm exec create-projektstart -- shop -n ... failed: $(cat "$work/create-folder.err")"
grep -q '^  Ordner neu: shop (der Projektordner; alles Folgende darin)$' "$work/create-folder.out" ||
  fail "the plan through create-projektstart names no folder shop: $(head -n 5 "$work/create-folder.out")"
[ -z "$(ls -A "$work/create-folder")" ] || fail "the plan through create-projektstart made $(ls -A "$work/create-folder")"

# --- a small project with the real npm ----------------------------------------

# make_project WHO COMMAND: COMMAND run with the answers for a small Express
# project in $work/WHO/web-app, with the real npm (npx downloads allowed).
make_project() {
  mkdir -p "$work/$1/web-app"
  (cd "$work/$1/web-app" && printf 'a\nweb-app\nexpress\n\n' |
    npm_config_yes=true "$2" > "$work/$1/stdout" 2> "$work/$1/stderr")
  echo $? > "$work/$1/status"
}
make_project direct "$program"
make_project launcher "$launcher"
[ "$(cat "$work/direct/status")" = 0 ] || fail "the program ended with $(cat "$work/direct/status"): $(cat "$work/direct/stderr")"
[ -f "$work/direct/web-app/backend/node_modules/.package-lock.json" ] ||
  fail "npm installed nothing for the program: $(cat "$work/direct/stdout")"
# Installed packages are compared by npm's own record of them.
for who in direct launcher; do
  (cd "$work/$who" && find web-app -path '*/node_modules/*' ! -path '*/node_modules/.package-lock.json' -prune -o -print |
    LC_ALL=C sort > "$work/$who.files")
done
cmp "$work/direct.files" "$work/launcher.files" ||
  fail "the launcher's project has other files: $(diff "$work/direct.files" "$work/launcher.files" | head -n 20)"
while read -r path; do
  [ -d "$work/direct/$path" ] && continue
  cmp "$work/direct/$path" "$work/launcher/$path" || fail "$path differs between the program's and the launcher's project"
done < "$work/direct.files"
cmp "$work/direct/status" "$work/launcher/status" || fail "through the launcher the program ended with $(cat "$work/launcher/status")"
# The output is the same but for the folder npm names and the time it took.
for who in direct launcher; do
  [ "$(tail -n 1 "$work/$who/stdout")" = "Kleines Webprojekt erfolgreich initialisiert." ] ||
    fail "the $who run did not end as the program does: $(tail -n 5 "$work/$who/stdout")"
  sed -e "s|$work/$who/|WORK/|g" -e 's/ in [0-9.]*m\{0,1\}s\{0,1\}$/ in TIME/' "$work/$who/stdout" > "$work/$who/stdout.same"
done
cmp "$work/direct/stdout.same" "$work/launcher/stdout.same" ||
  fail "the launcher's output differs from the program's: $(diff "$work/direct/stdout.same" "$work/launcher/stdout.same" | head -n 10)"

# --- the program behind the launcher: signals, and the launcher's end -----------

# A stand-in npm, first on PATH: the program's first npm command notes its
# id, then waits; each stop signal it notes, and a moment later it ends.
standin_npm=$work/standin-npm
mkdir -p "$standin_npm"
cat > "$standin_npm/npm" <<'NPM'
#!/bin/sh
notes=$NPM_NOTES
[ -e "$notes.pid" ] && exit 0
for signal in TERM INT QUIT HUP; do
  trap "echo $signal >> '$notes'; sleep 0.3; echo ended >> '$notes'; exit 0" "$signal"
done
echo $$ > "$notes.tmp" && mv "$notes.tmp" "$notes.pid"
i=0
while [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
NPM
chmod 755 "$standin_npm/npm"

# The launcher started by node with the program's answers, or with none (it
# then waits for its first one); once the program waits or npm runs, SIGNAL
# goes to the launcher. Reports in one line how the launcher and the
# program ended and what npm noted by the time the program had ended.
cat > "$work/behind.js" <<'BEHIND'
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const [launcher, project, notes, signal, input] = process.argv.slice(2);
// The input comes through a FIFO that stays open here, so the program
// waits for more rather than for its end, whatever becomes of the launcher.
const fifo = fs.openSync(`${notes}.fifo`, 'r+');
fs.writeSync(fifo, input);
const child = spawn(process.execPath, [launcher], { cwd: project, stdio: [fifo, 'pipe', 'inherit'] });
let output = '';
child.stdout.on('data', (data) => { output += data; });
const programOf = () => {
  try {
    return Number(fs.readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'utf8').trim().split(/\s+/)[0]) || 0;
  } catch { return 0; }
};
// Ended: gone, or a zombie that nobody reaps.
const ended = (pid) => {
  try { return /^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { return true; }
};
const noted = () => (fs.existsSync(notes) ? fs.readFileSync(notes, 'utf8').trim().split('\n').join(',') : '');
let program = 0;
let launcherEnd = null;
child.on('exit', (code, sig) => { launcherEnd = sig ? `signal ${sig}` : `exit ${code}`; });
const start = Date.now();
const poll = setInterval(() => {
  if (!program) program = programOf();
  const ready = input ? fs.existsSync(`${notes}.pid`) : output.includes('Wähle eine Option (a/b/c): ');
  if (program && ready) {
    clearInterval(poll);
    child.kill(signal);
    const wait = setInterval(() => {
      if (ended(program) && launcherEnd) {
        clearInterval(wait);
        console.log(`launcher ${launcherEnd}; program ended; npm noted '${noted()}'`);
        process.exit(0);
      } else if (Date.now() - start > 20000) {
        clearInterval(wait);
        console.log(`launcher ${launcherEnd}; program ${ended(program) ? 'ended' : 'still runs'}; npm noted '${noted()}'`);
        try { process.kill(program, 'SIGKILL'); } catch {}
        process.exit(0);
      }
    }, 10);
  } else if (Date.now() - start > 20000) {
    clearInterval(poll);
    console.log(`the program did not come to wait (${program}): ${output}`);
    process.exit(0);
  }
}, 10);
BEHIND

# behind WHY SIGNAL INPUT EXPECTED: with the real program behind the launcher
# installed above.
behind() {
  why=$1 signal=$2 input=$3 expected=$4
  rm -rf "$work/behind" && mkdir -p "$work/behind/project" && mkfifo "$work/behind/npm.fifo"
  # (SIGQUIT's default action would leave core files of the program and the
  # launcher.) dash and busybox sh, the shells this runs in, know ulimit -c.
  # shellcheck disable=SC3045
  got=$(ulimit -c 0 && PATH="$standin_npm:$PATH" NPM_NOTES="$work/behind/npm" node "$work/behind.js" "$launcher" "$work/behind/project" \
    "$work/behind/npm" "$signal" "$input")
  [ "$got" = "$expected" ] || fail "$why: '$got', not '$expected'"
}
answers='a
web-app
express

'
# Killed, the launcher takes the program with it, as SIGTERM to the
# program would: waiting for its first answer it ends at once; while npm
# runs, npm gets SIGTERM and the program ends after it.
behind "the launcher killed while the program waits" SIGKILL "" "launcher signal SIGKILL; program ended; npm noted ''"
behind "the launcher killed while npm runs" SIGKILL "$answers" "launcher signal SIGKILL; program ended; npm noted 'TERM,ended'"
# A stop signal sent to the launcher reaches npm through the program, which
# ends after npm; the launcher then ends by the same signal.
for signal in INT QUIT TERM HUP; do
  behind "SIG$signal to the launcher while npm runs" "SIG$signal" "$answers" \
    "launcher signal SIG$signal; program ended; npm noted '$signal,ended'"
done

# --- passing through, with a stand-in program -------------------------------------

# The launcher installed into a project of its own, without its optional
# dependencies: first it has no program to start, then a stand-in one.
local_dir=$work/local
mkdir -p "$local_dir"
(cd "$local_dir" && npm install --omit=optional "$launcher_tgz" > install.log 2>&1) ||
  fail "npm install --omit=optional failed: $(cat "$local_dir/install.log")"
local_launcher=$local_dir/node_modules/projektstart/bin/projektstart.js

# refused WHY EXPECTED_LINE [NODE_OPTION...]: the launcher ends with 127 and
# says EXPECTED_LINE, the supported platforms and the source build.
refused() {
  why=$1 line=$2
  shift 2
  status=0
  node "$@" "$local_launcher" --version > "$work/refused.out" 2> "$work/refused.err" || status=$?
  [ "$status" -eq 127 ] || fail "$why: the launcher ended with $status"
  [ ! -s "$work/refused.out" ] || fail "$why: the launcher wrote to standard output: $(cat "$work/refused.out")"
  for expected in "$line" "Linux x86-64 (x64): @projektstart/linux-x64" "Linux arm64 (aarch64): @projektstart/linux-arm64" \
    "Auf anderen Systemen (auch macOS) lässt sich projektstart aus den Quellen bauen:" \
    "cmake --preset release && cmake --build --preset release"; do
    grep -qF -- "$expected" "$work/refused.err" || fail "$why: the launcher does not say '$expected': $(cat "$work/refused.err")"
  done
}
refused "no platform package" "Das Paket @projektstart/linux-$arch mit dem Programm für"

# A made-up machine: process.platform and process.arch as Node.js would
# report them there.
for machine in darwin:arm64 darwin:x64 win32:x64 linux:ia32 linux:riscv64 freebsd:x64; do
  cat > "$work/machine.js" <<MACHINE
Object.defineProperty(process, 'platform', { value: '${machine%:*}' });
Object.defineProperty(process, 'arch', { value: '${machine#*:}' });
MACHINE
  refused "on ${machine%:*} ${machine#*:}" "Für dieses System (${machine%:*} ${machine#*:}) gibt es kein fertiges Programm." \
    --require "$work/machine.js"
done

stand_in=$local_dir/node_modules/@projektstart/linux-$arch
mkdir -p "$stand_in/bin"
printf '{"name":"@projektstart/linux-%s","version":"%s"}\n' "$arch" "$version" > "$stand_in/package.json"
# Prints its arguments one a line, copies its input, writes to standard
# error, then ends as STAND_IN_END says: a number (exit status), "signal
# NAME" (killed by it), or "wait FILE" (writes its id to FILE, then sleeps
# until a signal ends it).
cat > "$stand_in/bin/projektstart" <<'STANDIN'
#!/bin/sh
for word in "$@"; do printf '[%s]\n' "$word"; done
cat
echo "error output" >&2
end=${STAND_IN_END:-0}
case $end in
  signal\ *) kill -s "${end#signal }" $$ ;;
  wait\ *) echo $$ > "${end#wait }.tmp" && mv "${end#wait }.tmp" "${end#wait }"; exec sleep 60 ;;
  *) exit "$end" ;;
esac
STANDIN
chmod 755 "$stand_in/bin/projektstart"

# The launcher started by node's spawnSync/spawn, which reports exactly how
# it ended: "exit N" or "signal NAME". For "wait", SIGNAL is sent to the
# launcher once the stand-in runs; the stand-in must then be gone.
cat > "$work/ended.js" <<'ENDED'
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const [launcher, end, signal, ...args] = process.argv.slice(2);
const child = spawn(process.execPath, [launcher, ...args], {
  stdio: ['pipe', 'inherit', 'inherit'],
  env: { ...process.env, STAND_IN_END: end },
});
child.stdin.end('line one\nline two\n');
child.on('exit', (code, sig) => {
  if (end.startsWith('wait ')) {
    const pid = Number(fs.readFileSync(end.slice(5), 'utf8'));
    try { process.kill(pid, 0); console.error(`the stand-in ${pid} still runs`); process.exitCode = 3; } catch {}
  }
  fs.writeSync(2, sig ? `signal ${sig}\n` : `exit ${code}\n`);
});
if (end.startsWith('wait ')) {
  const poll = setInterval(() => {
    if (fs.existsSync(end.slice(5))) { clearInterval(poll); child.kill(signal); }
  }, 20);
}
ENDED

# passes ARGS_TEXT END SIGNAL EXPECTED_END ARG...: through the launcher, the
# stand-in gets ARG... unchanged and the input; output and error arrive; the
# launcher ends with EXPECTED_END.
passes() {
  end=$1 signal=$2 expected=$3
  shift 3
  rm -f "$work/pid"
  node "$work/ended.js" "$local_launcher" "$end" "$signal" "$@" > "$work/pass.out" 2> "$work/pass.err"
  { for word in "$@"; do printf '[%s]\n' "$word"; done; printf 'line one\nline two\n'; } > "$work/pass.expected"
  cmp "$work/pass.expected" "$work/pass.out" || fail "($end) output through the launcher: $(cat "$work/pass.out")"
  printf 'error output\n%s\n' "$expected" > "$work/pass.err.expected"
  cmp "$work/pass.err.expected" "$work/pass.err" || fail "($end) the launcher ends as '$(cat "$work/pass.err")', not 'error output' and '$expected'"
}
passes 0 - "exit 0" --version
# shellcheck disable=SC2016 # a dollar sign that nothing may expand
passes 1 - "exit 1" -h "two words" "" "ä ö ü" "--flag=a b" "*" '$HOME'
passes 2 - "exit 2"
passes 42 - "exit 42" a
passes "signal TERM" - "signal SIGTERM"
passes "signal KILL" - "signal SIGKILL"
passes "signal SEGV" - "signal SIGSEGV"
passes "signal INT" - "signal SIGINT"
passes "signal HUP" - "signal SIGHUP"
# Signals sent to the launcher reach the program; the launcher outlives it
# and then ends by the same signal.
for signal in SIGTERM SIGINT SIGHUP SIGQUIT; do
  passes "wait $work/pid" "$signal" "signal $signal" x
done
# started_by AGENT EXPECTED ARG...: the launcher started by a package manager
# (its user agent) passes the program ARG... with EXPECTED (its words one a
# line, as the stand-in prints them) and the input.
started_by() {
  agent=$1 expected=$2
  shift 2
  npm_config_user_agent=$agent node "$work/ended.js" "$local_launcher" 0 - "$@" > "$work/agent.out" 2> /dev/null
  { printf '%s\n' "$expected" | sed -e '/^$/d' -e 's/.*/[&]/'; printf 'line one\nline two\n'; } > "$work/agent.expected"
  cmp "$work/agent.expected" "$work/agent.out" ||
    fail "started by '$agent' with '$*', the program got: $(cat "$work/agent.out")"
}
pnpm='pnpm/12.31.0 npm/? node/v24.15.0 linux x64'
started_by "$pnpm" "$(printf -- '--kind\na\n--package-manager\npnpm')" --kind a
started_by "yarn/4.19.0 npm/? node/v24.15.0 linux x64" "$(printf 'shop\n--package-manager\nyarn')" shop
started_by "bun/1.5.0 npm/? node/v24.15.0 linux x64" "$(printf -- '-n\n--package-manager\nbun\n--\nupdate')" -n -- update
started_by "bun/1.5.0" "$(printf 'update\n--adopt\n--package-manager\nbun')" update --adopt
# Started by pnpm, yarn 4 or bun without arguments, the dialogue asks for
# that manager; by npm or npx such a run stays one without arguments. The
# user's own choice, npm, npx and yarn 1 (whose words are not yarn 4's) pass
# nothing; nor do the usage, the version and an update without --adopt,
# which take no answers.
started_by "$pnpm" "$(printf -- '--package-manager\npnpm')"
started_by "bun/1.5.0 npm/? node/v24.15.0 linux x64" "$(printf -- '--package-manager\nbun')"
started_by "npm/11.6.2 node/v24.15.0 linux x64 workspaces/false" ""
started_by "$pnpm" "$(printf -- '--package-manager=npm\n--kind\na')" --package-manager=npm --kind a
started_by "$pnpm" "$(printf -- '--kind\na\n--package-manager\nbun')" --kind a --package-manager bun
started_by "npm/11.6.2 node/v24.15.0 linux x64 workspaces/false" "$(printf -- '--kind\na')" --kind a
started_by "yarn/1.22.22 npm/? node/v24.15.0 linux x64" "$(printf -- '--kind\na')" --kind a
started_by "$pnpm" "--help" --help
started_by "$pnpm" "update" update

# A program that cannot be started, in a folder whose name holds a terminal's
# title sequence (ESC ] 0 ; ... BEL): the launcher names it with the control
# characters escaped, not obeyed.
odd=$work/$(printf 'odd\033]0;pwned\007dir')
rm -rf "$odd"
cp -R "$local_dir" "$odd" || fail "cannot copy $local_dir"
chmod 644 "$odd/node_modules/@projektstart/linux-$arch/bin/projektstart"
status=0
node "$odd/node_modules/projektstart/bin/projektstart.js" > "$work/odd.out" 2> "$work/odd.err" || status=$?
[ "$status" -eq 127 ] || fail "a program that cannot be started: the launcher ended with $status"
odd_program="$work/odd\\x1b]0;pwned\\x07dir/node_modules/@projektstart/linux-$arch/bin/projektstart"
[ "$(cat "$work/odd.err")" = "projektstart: $odd_program lässt sich nicht starten: spawn $odd_program EACCES" ] ||
  fail "a program that cannot be started: the launcher says '$(od -c "$work/odd.err" | head -n 8)'"
rm -rf "$odd"

echo "PASS: npm packages with $(node --version)"

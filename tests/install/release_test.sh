#!/usr/bin/env bash
# The release files as their users get them. scripts/release runs twice, on
# two clones of the checked-out commit in two different folders; then:
#   - both runs gave the same bytes, and SHA256SUMS holds for all eight files;
#   - each static program (x64 natively, arm64 under qemu-aarch64-static) is
#     statically linked, at most 4 MB, and in an empty root holding only it, a
#     shell and stand-in npm/npx/rm answers --version and lays down a medium
#     project whose files, commands and output equal those of the dynamically
#     linked program from the Debian package;
#   - the unit tests, linked the same way, pass (arm64's under qemu);
#   - both Debian packages are lintian-clean and dynamically linked against
#     ICU, and the arm64 one's program does the same under qemu;
#   - the npm packages, installed from their tarballs with the real npm into a
#     fresh prefix, on the host with the real suite's Node.js 24 and in its
#     node:latest stand-in container: `projektstart --version` through the
#     launcher, `npm exec` of the create-projektstart tarball with -- --help,
#     and a small project made through the launcher with the real npm whose
#     files equal the program's own; the launcher passes arguments, input,
#     output, the exit status and the ending signal through, and refuses a
#     platform it has no program for (made up with `node --require`) and a
#     missing platform package, in German, with status 127.
# Each part reports on its own; the test fails if any part fails.
#
#   release_test.sh SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

source=$1
[ "$(id -u)" -eq 0 ] || fail "run as root: the static programs are tried in a chroot and the container in the real suite's podman store"
for tool in git:git file:file readelf:binutils cmp:diffutils qemu-aarch64-static:qemu-user-static \
  busybox:busybox-static lintian:lintian dpkg-deb:dpkg podman:podman; do
  need_tool "${tool%%:*}" "${tool#*:}"
done
if ! file -L /bin/busybox | grep -q 'statically linked'; then
  fail "/bin/busybox is not the static one; install the Debian package 'busybox-static'"
fi
git -C "$source" rev-parse --verify -q HEAD > /dev/null || fail "$source is no git checkout: the release is made from a commit"
make_scratch
# shellcheck source=../real/lib/podman.sh
. "$source/tests/real/lib/podman.sh"
setup_hint="prepare it with scripts/test-setup.d/real-tools.sh"
real_podman_env "$scratch/podman"
real_standin_ok "$REAL_NODE_IMAGE" || fail "the real suite's node:latest stand-in is missing: $setup_hint"
node24=$(real_node_ensure "$(real_node_version host)") || fail "the real suite's Node.js for the host is missing: $setup_hint"
failed=()

# part NAME FUNCTION: runs FUNCTION in a subshell, whose fail ends only it.
part() {
  echo "== $1"
  if ("$2"); then echo "ok: $1"; else failed+=("$1"); fi
}

# --- two builds ---------------------------------------------------------------

commit=$(git -C "$source" rev-parse HEAD)
for run in first second; do
  # Different depths, so that no path of one build can hide in the other.
  clone=$scratch/$run/$([ $run = first ] && echo a || echo bb/ccc)/projektstart
  if ! git clone -q --shared --no-checkout "$source" "$clone" || ! git -C "$clone" checkout -q "$commit"; then
    fail "cloning $source failed"
  fi
  echo "== release build ($run, in $clone)"
  "$clone/scripts/release" "$scratch/$run/out" > "$scratch/$run.log" 2>&1 ||
    fail "scripts/release failed: $(tail -n 30 "$scratch/$run.log")"
done
out=$scratch/first/out
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$scratch/first/a/projektstart/build/release-linux-x64/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the release build"
files=(projektstart-"$version"-linux-x64.tar.gz projektstart-"$version"-linux-arm64.tar.gz
       projektstart_"$version"_amd64.deb projektstart_"$version"_arm64.deb
       projektstart-linux-x64-"$version".tgz projektstart-linux-arm64-"$version".tgz
       projektstart-"$version".tgz create-projektstart-"$version".tgz)

reproducible() {
  (cd "$scratch/first/out" && ls) > "$scratch/list-first"
  (cd "$scratch/second/out" && ls) > "$scratch/list-second"
  check_same "the list of release files" "$scratch/list-first" "$scratch/list-second"
  while read -r name; do
    cmp "$scratch/first/out/$name" "$scratch/second/out/$name" ||
      fail "$name differs between two builds of the same commit"
  done < "$scratch/list-first"
}
part "two builds give the same bytes" reproducible

checksums() {
  (cd "$out" && sha256sum -c --strict SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
  listed=$(sed 's/^[0-9a-f]\{64\}  //' "$out/SHA256SUMS" | sort)
  wanted=$(printf '%s\n' "${files[@]}" | sort)
  [ "$listed" = "$wanted" ] || fail "SHA256SUMS lists ${listed//$'\n'/ }, not ${wanted//$'\n'/ }"
  # The release folder holds the eight files and their checksums, nothing else.
  [ "$(cd "$out" && find . -mindepth 1 -printf '%P\n' | sort)" = "$(printf '%s\n' "${files[@]}" SHA256SUMS | sort)" ] ||
    fail "the release folder holds $(ls "$out")"
}
part "checksums" checksums

# --- the programs -------------------------------------------------------------

unpack() {
  mkdir -p "$scratch/unpacked"
  for arch in x64 arm64; do
    tar -xzf "$out/projektstart-$version-linux-$arch.tar.gz" -C "$scratch/unpacked" || return 1
    mkdir -p "$scratch/npm-$arch"
    tar -xzf "$out/projektstart-linux-$arch-$version.tgz" -C "$scratch/npm-$arch" || return 1
  done
  for arch in amd64 arm64; do
    dpkg-deb -x "$out/projektstart_${version}_$arch.deb" "$scratch/deb-$arch" || return 1
  done
}
unpack || fail "the release files do not unpack"
static_x64=$scratch/unpacked/projektstart-$version-linux-x64/projektstart
static_arm64=$scratch/unpacked/projektstart-$version-linux-arm64/projektstart
dynamic_amd64=$scratch/deb-amd64/usr/bin/projektstart
dynamic_arm64=$scratch/deb-arm64/usr/bin/projektstart

# The answers for a medium project, every port at its default.
printf 'b\nshop-app\nexpress\n\n\n\n' > "$scratch/medium-answers"

# run_reference: the Debian package's program, dynamically linked, run on the
# host with the medium answers in $scratch/reference/shop.
run_reference() {
  mkdir -p "$scratch/reference/shop"
  make_stand_ins "$scratch/reference/standins"
  (cd "$scratch/reference/shop" && env -i PATH="$scratch/reference/standins" STANDIN_LOG="$scratch/reference/commands.log" \
    LANG=C.UTF-8 "$dynamic_amd64" \
    < "$scratch/medium-answers" > "$scratch/reference/stdout" 2> "$scratch/reference/stderr")
  echo $? > "$scratch/reference/status"
}
run_reference

# same_tree WHAT EXPECTED ACTUAL: the same files, links and folders with the
# same contents.
same_tree() {
  diff -r --no-dereference "$2" "$3" > "$scratch/tree.diff" 2>&1 ||
    fail "$1: the files differ from the dynamically linked program's: $(head -n 20 "$scratch/tree.diff")"
}

# same_run WHAT DIR: DIR/{shop,commands.log,stdout,stderr,status} as the
# reference run left them.
same_run() {
  for name in status stdout stderr commands.log; do
    check_same "$1: $name" "$scratch/reference/$name" "$2/$name"
  done
  same_tree "$1" "$scratch/reference/shop" "$2/shop"
}

# empty_root ROOT PROGRAM [EMULATOR]: a root holding PROGRAM as /projektstart,
# a static shell as /bin/sh (and /bin/mkdir), the stand-ins, an empty /shop and /dev/null
# (the program gives it to the commands it starts as their input); nothing
# else: no libraries, no /etc, no /proc.
empty_root() {
  mkdir -p "$1/bin" "$1/shop" "$1/dev"
  mknod -m 666 "$1/dev/null" c 1 3
  cp /bin/busybox "$1/bin/sh"
  # The stand-in npx lays down the frontend with mkdir, which the shell
  # answers to under that name.
  ln -s sh "$1/bin/mkdir"
  cp "$2" "$1/projektstart"
  make_stand_ins "$1/standins"
  if [ -n "${3:-}" ]; then cp "$(command -v "$3")" "$1/emulator"; fi
}

chroot=$(command -v chroot)
# in_root ROOT COMMAND...: COMMAND run chrooted into ROOT, in /shop, with
# only the stand-ins on PATH.
in_root() {
  root=$1
  shift
  env -i PATH=/standins STANDIN_LOG=/commands.log LANG=C.UTF-8 "$chroot" "$root" /bin/sh -c 'cd /shop && exec "$@"' sh "$@"
}

# static_program ARCH PROGRAM [EMULATOR]
static_program() {
  arch=$1 program=$2 emulator=${3:-}
  description=$(file -b "$program")
  case $description in *"statically linked"*) ;; *) fail "file says: $description" ;; esac
  case $arch in
    x64) case $description in *x86-64*) ;; *) fail "not an x86-64 program: $description" ;; esac ;;
    arm64) case $description in *aarch64*) ;; *) fail "not an aarch64 program: $description" ;; esac ;;
  esac
  case $description in *", stripped"*) ;; *) fail "not stripped: $description" ;; esac
  size=$(stat -c %s "$program")
  [ "$size" -le 4194304 ] || fail "$size bytes, more than 4 MB"
  readelf -d "$program" 2>&1 | grep -q 'There is no dynamic section' || fail "it has a dynamic section: $(readelf -d "$program")"
  # The npm package carries the very same program.
  cmp "$program" "$scratch/npm-$arch/package/bin/projektstart" || fail "the npm package's program differs from the archive's"
  members=$(tar -tzf "$out/projektstart-$version-linux-$arch.tar.gz" | sort | tr '\n' ' ')
  folder=projektstart-$version-linux-$arch
  wanted="$folder/ $folder/LICENSE $folder/LICENSE.ICU $folder/README.md $folder/projektstart $folder/projektstart.1 $folder/projektstart.de.1 "
  [ "$members" = "$wanted" ] || fail "the archive holds $members"

  root=$scratch/root-$arch
  empty_root "$root" "$program" "$emulator"
  start=(/projektstart)
  [ -z "$emulator" ] || start=(/emulator /projektstart)
  got=$(in_root "$root" "${start[@]}" --version < /dev/null 2> "$scratch/version.err")
  [ "$got" = "projektstart $version" ] || fail "--version in the empty root says '$got' ($(cat "$scratch/version.err"))"
  run=$scratch/run-$arch
  mkdir -p "$run"
  in_root "$root" "${start[@]}" < "$scratch/medium-answers" > "$run/stdout" 2> "$run/stderr"
  echo $? > "$run/status"
  cp "$root/commands.log" "$run/commands.log" 2> /dev/null
  cp -a "$root/shop" "$run/shop"
  same_run "the static $arch program in an empty root" "$run"
}
static_x64() { static_program x64 "$static_x64"; }
static_arm64() { static_program arm64 "$static_arm64" qemu-aarch64-static; }
part "static x64 program in an empty root" static_x64
part "static arm64 program in an empty root, under qemu" static_arm64

# debian_package ARCH PROGRAM [EMULATOR]
debian_package() {
  arch=$1 program=$2
  deb=$out/projektstart_${version}_$arch.deb
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is for $(dpkg-deb -f "$deb" Architecture)"
  depends=$(dpkg-deb -f "$deb" Depends)
  case $depends in *libicu*) ;; *) fail "Depends names no ICU: $depends" ;; esac
  readelf -d "$program" | grep -q 'NEEDED.*libicuuc' || fail "the packaged program is not linked against the shared ICU"
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$scratch/lintian-$arch.log" 2>&1 ||
    fail "lintian rejects $deb: $(cat "$scratch/lintian-$arch.log")"
  if grep -E '^[EW]: ' "$scratch/lintian-$arch.log"; then fail "lintian reports the tags above for $deb"; fi
  run=$scratch/deb-run-$arch
  mkdir -p "$run/shop"
  make_stand_ins "$run/standins"
  start=("$program")
  [ -z "${3:-}" ] || start=("$(command -v "$3")" "$program")
  (cd "$run/shop" && env -i PATH="$run/standins" STANDIN_LOG="$run/commands.log" LANG=C.UTF-8 "${start[@]}" \
    < "$scratch/medium-answers" > "$run/stdout" 2> "$run/stderr")
  echo $? > "$run/status"
  same_run "the $arch Debian package's program" "$run"
}
deb_amd64() { debian_package amd64 "$dynamic_amd64"; }
deb_arm64() { debian_package arm64 "$dynamic_arm64" qemu-aarch64-static; }
part "Debian package amd64" deb_amd64
part "Debian package arm64, its program under qemu" deb_arm64

# The unit tests (Unicode lower case and trimming among them) linked as the
# static programs are, against libicuuc without ICU's data library; arm64's
# under qemu, with GoogleTest built from its sources for arm64.
static_unit_tests() {
  tree=$scratch/first/a/projektstart/build/release-linux-$1
  if ! cmake -S "$scratch/first/a/projektstart" -B "$tree" -DPROJEKTSTART_TESTS=ON \
    ${2:+-DPROJEKTSTART_GTEST_FROM_SOURCE=ON} > "$scratch/unit-$1.log" 2>&1 ||
    ! cmake --build "$tree" --target unit_tests >> "$scratch/unit-$1.log" 2>&1; then
    fail "the unit tests do not build: $(tail -n 20 "$scratch/unit-$1.log")"
  fi
  file -b "$tree/tests/unit_tests" | grep -q 'statically linked' || fail "the unit tests are not linked statically"
  ${2:+"$(command -v "$2")"} "$tree/tests/unit_tests" > "$scratch/unit-$1.out" 2>&1 ||
    fail "the unit tests fail: $(grep -E 'FAILED|Failure' "$scratch/unit-$1.out" | head -n 20)"
  grep -q '^\[       OK \] ConsoleLowerCase' "$scratch/unit-$1.out" || fail "the console tests did not run"
}
unit_x64() { static_unit_tests x64; }
unit_arm64() { static_unit_tests arm64 qemu-aarch64-static; }
part "unit tests, static x64" unit_x64
part "unit tests, static arm64 under qemu" unit_arm64

# --- npm ----------------------------------------------------------------------

# The npm checks run in a shell script of their own, once with the host's
# Node.js 24 and once in the node:latest stand-in: npm_test.sh RELEASE_DIR
# VERSION WORK.
npm_host() {
  mkdir -p "$scratch/npm-host"
  env -i PATH="$node24/bin:/usr/bin:/bin" HOME="$scratch/npm-host/home" LANG=C.UTF-8 \
    ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS"} \
    sh "$here/npm_test.sh" "$out" "$version" "$scratch/npm-host"
}
npm_container() {
  podman run --rm --network host -v "$out:/release:ro" -v "$here:/tests:ro" "$REAL_NODE_IMAGE" \
    sh -c 'mkdir -p /tmp/work && cd /tmp && exec env HOME=/tmp/home sh /tests/npm_test.sh /release "$1" /tmp/work' \
    sh "$version"
}
part "npm packages on the host, Node.js $("$node24/bin/node" --version)" npm_host
part "npm packages in the node:latest stand-in" npm_container

if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "PASS: release files of $version: ${files[*]} SHA256SUMS"

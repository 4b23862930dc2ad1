#!/usr/bin/env bash
# Installs on Debian what the release files and their test
# (tests/install/release_test.sh) need beyond the build: the arm64 cross
# toolchain and ICU (arm64 added as a foreign architecture), qemu to run the
# arm64 programs, a static busybox as the empty root's shell, file, and
# hyperfine for bench/startup.sh; then the real suite's Node.js builds and
# node:latest stand-in (real-tools.sh), which the npm checks use. Idempotent;
# runs as root or through sudo.
set -euo pipefail

if [ "$(uname -s)" != Linux ] || [ ! -e /etc/debian_version ]; then
  echo "release-tools: nothing to prepare on this system (the release files are made on Debian)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then exec sudo bash "${BASH_SOURCE[0]}" "$@"; fi

# shellcheck source=../lib/debian-packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/debian-packages.sh"
debian_install_missing release-tools g++-aarch64-linux-gnu libicu-dev:arm64 qemu-user-static busybox-static \
  file hyperfine
exec bash "$(dirname "${BASH_SOURCE[0]}")/real-tools.sh"

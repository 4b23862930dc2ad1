# shellcheck shell=bash
# Installing what is missing from Debian's packages, for scripts/dev,
# scripts/release and the stages' set-up in scripts/test-setup.d. Sourced.
#
#   debian_missing PACKAGE...   prints those that are not installed, one a
#                               line (a name may carry its architecture,
#                               libicu-dev:arm64)
#   debian_install PACKAGE...   installs them with apt-get, as root or through
#                               sudo; a package of arm64 adds arm64 as a
#                               foreign architecture first
#   debian_install_missing WHO PACKAGE...
#                               the two together, saying "WHO: installing ..."

# debian_as_root COMMAND...: runs COMMAND as root (through sudo when needed).
debian_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

debian_missing() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' || echo "$package"
  done
}

debian_install() {
  [ $# -gt 0 ] || return 0
  case " $* " in
    *:arm64\ *)
      dpkg --print-foreign-architectures | grep -qx arm64 || debian_as_root dpkg --add-architecture arm64 ;;
  esac
  # Another apt run (a parallel stage, the machine's own) is waited for.
  debian_as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  debian_as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "$@"
}

debian_install_missing() {
  local who=$1 missing
  shift
  mapfile -t missing < <(debian_missing "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "$who: installing ${missing[*]}"
  debian_install "${missing[@]}"
}

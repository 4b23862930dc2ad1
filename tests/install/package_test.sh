#!/bin/sh
# cpack makes the Debian package; lintian, Debian's package checker, finds
# no error and no warning in it; unpacked into a fresh root, it holds the
# program in /usr/bin, both man pages gzipped, the copyright file and the
# changelog, declares what the program needs to run, and the program from it
# runs a whole option-c dialogue with stand-in tools. Nothing is installed on
# the system.
#
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

cpack=$1
build=$2
source=$3
[ -x "$cpack" ] || fail "cpack not found at $cpack; install the Debian package 'cmake'"
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build: cmake/packaging.cmake was not included"
need_tool dpkg-deb dpkg
need_tool readelf binutils
need_tool groff groff-base groff
need_tool lintian lintian
make_scratch

(cd "$scratch" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out") \
  > "$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
set -- "$scratch"/out/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "cpack made no single .deb: $(ls "$scratch/out")"; fi
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = projektstart ] || fail "package name is '$(field Package)'"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
if [ -z "$version" ] || [ "$(field Version)" != "$version" ]; then
  fail "package version is '$(field Version)', the project's is '$version'"
fi
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
depends=$(field Depends)
case $depends in *libc6*) ;; *) fail "Depends does not name libc6: '$depends'" ;; esac

# Every tag at error or warning level fails; lintian's information and
# pedantic levels are advice. (Its complaint about running as root goes to
# standard error and is no tag.)
lintian --fail-on error,warning --tag-display-limit 0 "$deb" \
  > "$scratch/lintian.log" 2> "$scratch/lintian.err" ||
  fail "lintian rejects the package: $(cat "$scratch/lintian.log" "$scratch/lintian.err")"
if grep -E '^[EW]: ' "$scratch/lintian.log" > "$scratch/lintian.tags"; then
  fail "lintian reports: $(cat "$scratch/lintian.tags")"
fi

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
check_file_set "$scratch/root" usr/bin/projektstart \
  usr/share/man/man1/projektstart.1.gz usr/share/man/de/man1/projektstart.1.gz \
  usr/share/doc/projektstart/copyright usr/share/doc/projektstart/changelog.gz
check_man_page "$scratch/root/usr/share/man/man1/projektstart.1.gz" "EXIT STATUS"
check_man_page "$scratch/root/usr/share/man/de/man1/projektstart.1.gz" "EXIT-STATUS"
check_pages_alike "$scratch/root/usr/share/man/man1/projektstart.1.gz" \
  "$scratch/root/usr/share/man/de/man1/projektstart.1.gz"
check_docs "$scratch/root/usr/share/doc/projektstart" "$version" "$source/LICENSE"

program=$scratch/root/usr/bin/projektstart
# Every shared ICU library the program needs must be declared.
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
case $needed in
  *libicu*) case $depends in *libicu*) ;; *) fail "the program needs ICU ($needed) but Depends is '$depends'" ;; esac ;;
esac
# It must not look for libraries in the build tree.
if readelf -d "$program" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
  fail "the packaged program has a library path into the build tree"
fi

run_react_native_dialogue "$program"
echo "PASS: Debian package $(basename "$deb"), Depends: $depends"

#!/bin/sh
# `cmake --install` into a fresh prefix puts the program into bin/, its
# English and German man pages, gzipped, into share/man/man1/ and
# share/man/de/man1/, and the copyright file and changelog into
# share/doc/projektstart/, nothing else; the installed program runs a whole
# option-c dialogue with stand-in tools.
#
#   prefix_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

cmake=$1
build=$2
source=$3
version=$4
[ -x "$cmake" ] || fail "cmake not found at $cmake; install the Debian package 'cmake'"
need_tool groff groff-base groff
make_scratch

"$cmake" --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
prefix=$scratch/prefix
check_file_set "$prefix" bin/projektstart \
  share/man/man1/projektstart.1.gz share/man/de/man1/projektstart.1.gz \
  share/doc/projektstart/copyright share/doc/projektstart/changelog.gz
check_man_page "$prefix/share/man/man1/projektstart.1.gz" "EXIT STATUS"
check_man_page "$prefix/share/man/de/man1/projektstart.1.gz" "EXIT-STATUS"
check_pages_alike "$prefix/share/man/man1/projektstart.1.gz" "$prefix/share/man/de/man1/projektstart.1.gz"
check_docs "$prefix/share/doc/projektstart" "$version" "$source/LICENSE"
run_react_native_dialogue "$scratch/prefix/bin/projektstart"
echo "PASS: cmake --install into a fresh prefix"

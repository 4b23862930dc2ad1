#!/bin/sh
# `cmake --install` into a fresh prefix puts the program into bin/ and its
# man page into share/man/man1/, nothing else; the installed program runs a
# whole option-c dialogue with stand-in tools.
#
#   prefix_test.sh CMAKE BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"

cmake=$1
build=$2
[ -x "$cmake" ] || fail "cmake not found at $cmake; install the Debian package 'cmake'"
need_tool groff groff-base groff
make_scratch

"$cmake" --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
check_file_set "$scratch/prefix" bin/projektstart share/man/man1/projektstart.1
check_man_page "$scratch/prefix/share/man/man1/projektstart.1"
run_react_native_dialogue "$scratch/prefix/bin/projektstart"
echo "PASS: cmake --install into a fresh prefix"

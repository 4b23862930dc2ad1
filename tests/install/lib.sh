# shellcheck shell=sh
# Shared by the install tests: tool checks, stand-in package tools, and one
# full option-c dialogue with an installed projektstart. Sourced from a script
# in tests/install.

support=$(cd "$(dirname "$0")/../support" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# need_tool TOOL DEBIAN_PACKAGE [HOMEBREW_PACKAGE]: a missing tool fails the
# test and names the package that provides it.
need_tool() {
  command -v "$1" >/dev/null 2>&1 && return
  if [ -n "${3:-}" ]; then
    fail "'$1' is missing; install the Debian package '$2' (Homebrew: '$3')"
  fi
  fail "'$1' is missing; install the Debian package '$2'"
}

# A fresh folder for the test, removed at the end.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/projektstart-install-XXXXXX") || fail "mktemp failed"
  trap 'rm -rf "$scratch"' EXIT
}

# make_stand_ins [DIR]: the stand-in npm, npx and rm of tests/support in DIR
# (default $scratch/standins). Run them with STANDIN_LOG naming the log (a
# path as they see it): each appends its name and arguments, tab-separated,
# to it and exits 0.
make_stand_ins() {
  dir=${1:-$scratch/standins}
  mkdir -p "$dir"
  for name in npm npx rm; do
    cp "$support/standin.sh" "$dir/$name" || fail "cannot copy the stand-in $support/standin.sh"
    chmod 755 "$dir/$name"
  done
}

# check_same WHAT EXPECTED_FILE ACTUAL_FILE
check_same() {
  if ! cmp -s "$2" "$3"; then
    echo "FAIL: $1 differs (expected, then actual):" >&2
    od -c "$2" | tail -n 12 >&2
    echo "---" >&2
    od -c "$3" | tail -n 12 >&2
    exit 1
  fi
}

# run_react_native_dialogue PROGRAM: the installed program, started in an
# empty folder with only the stand-ins on PATH, is given a wrong menu answer,
# option c, a wrong name and a good one. It must ask and answer exactly as
# below, run the React Native command once with its exact words, write
# nothing itself (beside the app's folder, which the stand-in lays down as
# the tool would) and end with status 0.
run_react_native_dialogue() {
  program=$1
  [ -x "$program" ] || fail "$program is not an executable file"
  make_stand_ins "$scratch/standins" "$scratch/commands.log"
  mkdir "$scratch/project"
  printf 'x\nc\nBad Name\nmy-app\n' > "$scratch/answers"

  status=0
  (cd "$scratch/project" && env -i PATH="$scratch/standins" STANDIN_LOG="$scratch/commands.log" LANG=C.UTF-8 "$program" \
      < "$scratch/answers" > "$scratch/stdout" 2> "$scratch/stderr") || status=$?
  [ "$status" -eq 0 ] || fail "the installed program ended with status $status: $(cat "$scratch/stderr")"

  menu='Hauptmenü:
a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)
b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy
c) Initialisiere ein neues React Native Projekt
Wähle eine Option (a/b/c): '
  name='Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): '
  {
    printf '%s' "$menu"
    printf 'Ungültige Eingabe. Bitte wähle eine gültige Option.\n'
    printf '%s' "$menu"
    printf '%s' "$name"
    printf 'Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n'
    printf '%s' "$name"
    printf 'Initialisiere ein neues React Native Projekt...\n'
  } > "$scratch/expected-stdout"
  check_same "standard output" "$scratch/expected-stdout" "$scratch/stdout"
  [ ! -s "$scratch/stderr" ] || fail "unexpected standard error: $(cat "$scratch/stderr")"

  printf 'npx\t@react-native-community/cli\tinit\tMyReactNativeApp\t--version\t0.87.1\n' \
    > "$scratch/expected-log"
  [ -f "$scratch/commands.log" ] || fail "no stand-in was started"
  check_same "command log" "$scratch/expected-log" "$scratch/commands.log"

  left=$(ls -A "$scratch/project")
  [ "$left" = MyReactNativeApp ] || fail "the program wrote into the project folder: $left"
}

# check_man_page FILE EXIT_HEADING: present, formatted by groff without a
# warning, and with the section that lists the exit statuses (its heading in
# the page's language).
check_man_page() {
  [ -f "$1" ] || fail "no man page at $1"
  need_tool groff groff-base groff
  page=$scratch/page.1
  case $1 in
    *.gz) gzip -dc "$1" > "$page" || fail "$1 is not gzip data" ;;
    *) cp "$1" "$page" ;;
  esac
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the installed man page $1: $warnings"
  grep -q "^\.SH \"\{0,1\}$2\"\{0,1\}\$" "$page" || fail "the installed man page $1 has no $2 section"
}

# man_skeleton FILE: the page's layout, one line per request that shapes it
# (sections, paragraphs, lists, example blocks) and every line inside an
# example block, which holds commands and so reads the same in any language.
man_skeleton() {
  gzip -dcf "$1" | awk '
    /^\.EX/ { inside = 1 }
    /^\.EE/ { inside = 0; print; next }
    inside { print; next }
    /^\.(SH|SS|TP|IP|PP|RS|RE)( |$)/ { split($0, words, " "); print words[1] }
  '
}

# check_pages_alike ENGLISH GERMAN: the translation has the same sections,
# paragraphs, lists and examples, in the same order, as the English page.
check_pages_alike() {
  man_skeleton "$1" > "$scratch/skeleton-en"
  man_skeleton "$2" > "$scratch/skeleton-de"
  [ -s "$scratch/skeleton-en" ] || fail "no layout found in $1"
  if ! cmp -s "$scratch/skeleton-en" "$scratch/skeleton-de"; then
    diff "$scratch/skeleton-en" "$scratch/skeleton-de" >&2
    fail "the German man page is not laid out like the English one (diff above: English, then German)"
  fi
}

# check_file_set ROOT EXPECTED...: the regular files below ROOT are exactly
# the EXPECTED paths (relative to ROOT), in any order.
check_file_set() {
  root=$1
  shift
  (cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$scratch/files-actual"
  printf '%s\n' "$@" | LC_ALL=C sort > "$scratch/files-expected"
  cmp -s "$scratch/files-expected" "$scratch/files-actual" ||
    fail "installed files are not as expected: got $(tr '\n' ' ' < "$scratch/files-actual"), want $(tr '\n' ' ' < "$scratch/files-expected")"
}

# check_docs DOC_DIR VERSION LICENSE: DOC_DIR holds the release history,
# gzipped, whose first entry is VERSION, and the copyright file in Debian's
# machine-readable format, whose licence text is that of LICENSE.
check_docs() {
  [ -f "$1/changelog.gz" ] || fail "no changelog.gz in $1"
  gzip -t "$1/changelog.gz" 2>/dev/null || fail "$1/changelog.gz is not gzip data"
  top=$(gzip -dc "$1/changelog.gz" | head -n 1)
  case $top in
    "projektstart ($2) "*) ;;
    *) fail "the changelog's first entry is '$top', not version $2" ;;
  esac
  copyright=$1/copyright
  [ -f "$copyright" ] || fail "no copyright file in $1"
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright does not begin with the machine-readable format's Format line"
  grep -qx 'License: Expat' "$copyright" || fail "$copyright names no Expat (MIT) licence"
  grep -qx 'Copyright: 2026 projektstart developers' "$copyright" || fail "$copyright names another holder"
  # The stand-alone licence paragraph, unfolded, against LICENSE from its
  # first sentence of permission on.
  awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { line = substr($0, 2); if (line == ".") line = ""; print line }' \
    "$copyright" > "$scratch/copyright-text"
  sed -n '/^Permission is hereby granted/,$p' "$3" > "$scratch/licence-text"
  [ -s "$scratch/licence-text" ] || fail "$3 holds no MIT permission text"
  check_same "the licence text in $copyright" "$scratch/licence-text" "$scratch/copyright-text"
}

#!/bin/sh
# A slow stand-in for a package tool, put on PATH under a tool's name (npm,
# npx): it appends "start", then "end" or "stopped" with the signal, each
# with its process id and its arguments, tab-separated, to $SLOW_LOG, and
# between them prints $SLOW_LINES lines (50 if unset), "<first argument>
# line <i> of <n>", with a pause of $SLOW_PAUSE seconds (0.01 if unset)
# after every tenth. With $SLOW_MEET set to a folder, it first leaves a file
# there and waits (ten seconds at most) until $SLOW_MEET_COUNT of them (2 if
# unset) are there: so two of them only go on while both run. When its
# first argument is $SLOW_FAIL, it fails: after $SLOW_FAIL_LINES lines (all
# if unset) it prints an error line and ends with status 1; otherwise it
# ends with 0. A stop signal ends it with 128 and the signal's number.
#
# It calls no other program by name, so that PATH may hold the stand-ins
# alone; the pause is /bin/sleep.
log=${SLOW_LOG:-/dev/null}
lines=${SLOW_LINES:-50}
pause=${SLOW_PAUSE:-0.01}
note() { printf '%s\t%s\t%s\n' "$1" "$$" "$2" >>"$log"; }
words="$*"
for signal in TERM INT HUP QUIT; do
  case $signal in TERM) n=15 ;; INT) n=2 ;; HUP) n=1 ;; QUIT) n=3 ;; esac
  # shellcheck disable=SC2064
  trap "note stopped '$words	$signal'; exit $((128 + n))" "$signal"
done
note start "$words"
if [ -n "${SLOW_MEET:-}" ]; then
  : >"$SLOW_MEET/$$"
  want=${SLOW_MEET_COUNT:-2}
  tries=0
  while :; do
    set -- "$SLOW_MEET"/*
    [ "$#" -ge "$want" ] && break
    tries=$((tries + 1))
    [ "$tries" -ge 1000 ] && break
    /bin/sleep 0.01
  done
  # The arguments again, split as they came (none held a space).
  # shellcheck disable=SC2086
  set -- $words
fi
fails=
if [ -n "${SLOW_FAIL:-}" ] && [ "${1:-}" = "$SLOW_FAIL" ]; then
  fails=yes
  lines=${SLOW_FAIL_LINES:-$lines}
fi
i=1
while [ "$i" -le "$lines" ]; do
  printf '%s line %s of %s\n' "${1:-tool}" "$i" "$lines"
  if [ $((i % 10)) -eq 0 ]; then /bin/sleep "$pause"; fi
  i=$((i + 1))
done
if [ -n "$fails" ]; then
  printf '%s failed: ERR! something went wrong\n' "$1" >&2
  note end "$words	1"
  exit 1
fi
note end "$words	0"
exit 0

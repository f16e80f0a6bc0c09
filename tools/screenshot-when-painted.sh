#!/usr/bin/env bash
# Starts a program on the current X display, waits until its window has painted, takes a screenshot of the
# screen and then waits for the program. `./dev run` uses it under Xvfb, where nobody can look at the window.
#   tools/screenshot-when-painted.sh SHOT.png PROGRAM [ARGS...]
# The window is found by the program's process and the title in CORVANTIS_RUN_WINDOW_TITLE (Corvantis).
# The wait ends after CORVANTIS_RUN_PAINT_LIMIT seconds (120). A window that has painted but keeps changing
# (someone using it, an animated wallpaper) is then taken as it is and the program goes on; one that never
# painted ends with an error and the program is ended: such a screenshot says nothing about the program.
set -uo pipefail
shot="$1"; shift
limit="${CORVANTIS_RUN_PAINT_LIMIT:-120}"
title="${CORVANTIS_RUN_WINDOW_TITLE:-Corvantis}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$@" &
pid=$!

# Each look at the window is bounded, and by no more than the time left, so that the wait keeps its limit
# however loaded the machine or the display: the limit itself is only checked between looks.
STEP_LIMIT=10
bounded() {
  local left=$((deadline - SECONDS))
  ((left > STEP_LIMIT)) && left=$STEP_LIMIT
  ((left < 1)) && left=1
  timeout -k 2 "$left" "$@"
}

# The window has painted when its picture is more than a few flat colours (a web view that has not painted
# yet is one black area) and it looks the same twice in a row half a second apart: the page's first screen,
# not a frame of it loading.
last=""
drawn=0
painted() {
  local id colours now
  id="$(bounded xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1)"
  [[ -n "$id" ]] && bounded import -window "$id" "$work/window.png" 2>/dev/null || return 1
  read -r colours now < <(bounded identify -format '%k %#\n' "$work/window.png" 2>/dev/null) || return 1
  ((colours > 16)) && drawn=1
  if ((colours > 16)) && [[ "$now" == "$last" ]]; then return 0; fi
  last="$now"
  return 1
}

deadline=$((SECONDS + limit))
until painted; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the program ended (exit status $?) before its window painted; no screenshot" >&2
    exit 1
  fi
  if ((SECONDS >= deadline)); then
    if ((drawn)); then
      echo "the window titled \"$title\" has painted but keeps changing; it is taken as it is" >&2
      break
    fi
    echo "the window titled \"$title\" did not paint within $limit s; no screenshot (set CORVANTIS_RUN_PAINT_LIMIT to wait longer)" >&2
    kill "$pid" 2>/dev/null
    exit 1
  fi
  sleep 0.5
done
if timeout -k 2 30 import -window root "$shot"; then
  echo "screenshot: $shot"
else
  echo "the screenshot of the display could not be taken (import: exit status $?); the program goes on" >&2
fi
wait "$pid"
status=$?
source "$(dirname "${BASH_SOURCE[0]}")/relaunches.sh"
follow_relaunches "$pid"
exit $status

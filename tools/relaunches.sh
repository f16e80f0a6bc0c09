# Sourced by `./dev run` and tools/screenshot-when-painted.sh: after an installed update the program starts a
# new copy of itself and ends. The copy is in a session of its own, so whoever started the first program does
# not see it; it names the program that started it in CORVANTIS_RELAUNCHED_FROM, which stays readable in its
# /proc environ after the copy has dropped it from its own environment.

# The copy that the program with process id $1 started, or nothing.
relaunched_from() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "CORVANTIS_RELAUNCHED_FROM=$1" "$environ" 2>/dev/null || continue
    pid="${environ#/proc/}"
    echo "${pid%/environ}"
    return
  done
}

# A process that is not ours to wait for: alive until its /proc entry goes or shows it ended.
still_running() {
  local state
  state="$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" || return 1
  [[ -n "$state" && "$state" != Z && "$state" != X ]]
}

# Once the program with process id $1 has ended, waits for each copy it relaunched in turn (an update after
# an update), so that what the program runs against (the service stand-in, the display) stays up for it as
# it would for a user's program. Interrupted, it ends the copy it waits for, as the interrupt would have
# ended the first program.
follow_relaunches() {
  local pid="$1" copy
  while copy="$(relaunched_from "$pid")" && [[ -n "$copy" ]]; do
    echo "the program started a new copy of itself (process $copy) after an update; waiting for it" >&2
    trap 'kill -TERM '"$copy"' 2>/dev/null; exit 130' INT TERM
    while still_running "$copy"; do sleep 0.5; done
    trap - INT TERM
    pid="$copy"
  done
}

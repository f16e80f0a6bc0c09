#!/usr/bin/env bash
# MCP endpoint of the editor plug-in: ping round trips and calls per second over loopback, each as a
# ratio against echo routes on the same stand-in HTTP server, measured in the same run. The goal is
# tools/call at p50 against the echo answered from the game thread with its caller waiting: at most 1.25,
# or 1.2 times the least JSON-RPC reply from the game thread where that floor lies higher (see the
# bench's source for the figures).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-mcp-bench"
[[ -x "$BIN" ]] || cmake --build "$BUILD" --target corvantis-mcp-bench
# The editor's log goes to a file, as the editor writes its own; a pipe to a filter would wake the filter
# for each of the plug-in's lines (two per tool call) and make the calls pay for it. Only the lines
# that are not the plug-in's are shown, once the bench has ended.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
"$BIN" 2>"$log" || rc=$?
grep -v '^LogCorvantis: ' "$log" >&2 || true
exit $rc

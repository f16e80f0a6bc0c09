#!/usr/bin/env bash
# MCP endpoint of the editor plug-in: ping round trips and calls per second over loopback, each as a
# ratio against a bare echo route on the same stand-in HTTP server, measured in the same run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/default/engine-standin/corvantis-mcp-bench"
[[ -x "$BIN" ]] || cmake --build "$ROOT/build/default" --target corvantis-mcp-bench
# The plug-in's own log lines (one per tool call) would otherwise flood the output.
"$BIN" 2> >(grep -v '^LogCorvantis: ' >&2)

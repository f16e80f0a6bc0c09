#!/usr/bin/env bash
# One MCP tool call through the page's callMcpTool in the program's window, against a direct call to a
# second MCP host, alternately in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/mcp-call.mjs "$@"

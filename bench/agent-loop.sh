#!/usr/bin/env bash
# Rounds of the client-action loop in the real window against the bare list_dir invoke and result POST.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/agent-loop.mjs "$@"

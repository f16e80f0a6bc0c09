#!/usr/bin/env bash
# Page -> native -> page round trips through the program's bridge, against a bare WebKitGTK echo handler.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/bridge.mjs "$@"

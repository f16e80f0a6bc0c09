#!/usr/bin/env bash
# Page -> native -> page round trips through the program's bridge, against bare WebKitGTK windows whose
# handlers read each message and answer it (the goal's reference) or echo it.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/bridge.mjs "$@"

#!/usr/bin/env bash
# Start-up: process start to first paint, and peak resident memory, against bare WebKitGTK windows.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/startup.mjs "$@"

#!/usr/bin/env bash
# Start-up: process start to first paint, and peak resident memory, against a bare WebKitGTK window.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/startup.mjs "$@"

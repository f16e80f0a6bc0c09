#!/usr/bin/env bash
# The chat's line rules (code classification and detection, fencing, dash spacing) on lines of 10,000
# and 100,000 characters: time growth per rule and the ratio against one plain pass over the line.
set -euo pipefail
cd "$(dirname "$0")/.."
exec node --expose-gc bench/line-rules.mjs "$@"

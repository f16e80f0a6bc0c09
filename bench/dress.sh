#!/usr/bin/env bash
# The city dressing pass on cities of about 30,000 and 300,000 generated instances, each against
# reading the instances alone (at most 3 times), and time per instance of the larger at most 1.3.
# BENCH_SMOKE=1 runs once, small, and judges no figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-dress-bench"
cmake --build "$BUILD" --target corvantis-dress-bench >/dev/null
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: \|^LogInit: ' >&2)

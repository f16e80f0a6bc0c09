#!/usr/bin/env bash
# The street dressing builder over 2,000 and over 20,000 standing kit pieces in the same run: the time
# per piece of the larger run against the smaller one, at most 1.3. BENCH_SMOKE=1 runs once, small,
# and judges no figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-builders-bench"
cmake --build "$BUILD" --target corvantis-builders-bench >/dev/null
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: \|^LogInit: ' >&2)

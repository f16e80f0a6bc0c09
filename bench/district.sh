#!/usr/bin/env bash
# build_district: 40 x 40 blocks against 10 x 10 blocks in the same run, time per block at most 1.3.
# BENCH_SMOKE=1 runs once, small, and judges no figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-district-bench"
cmake --build "$BUILD" --target corvantis-district-bench >/dev/null
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: \|^LogInit: ' >&2)

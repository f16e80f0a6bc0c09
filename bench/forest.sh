#!/usr/bin/env bash
# The forest builder: 60,000 pieces against as many bare ground traces in the same run (at most 2; where
# what a forest cannot skip, spacing and the hand-over to the foliage, takes more than that in the run,
# at most 1.25 times that floor; see ForestBench.cpp), and its time per piece against a
# 15,000-piece forest (at most 1.3). BENCH_SMOKE=1 runs once, small, and judges no figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-forest-bench"
cmake --build "$BUILD" --target corvantis-forest-bench >/dev/null
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: \|^LogInit: ' >&2)

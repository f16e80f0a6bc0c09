#!/usr/bin/env bash
# Ordinary log lines through the global log with the PCG log capture registered, against the same lines
# without it in the same run, in 15 rounds of 200,000 lines each way: the median of the rounds' ratios
# at most 1.1. BENCH_SMOKE=1 runs 10,000 lines once and judges no figure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-pcglog-bench"
cmake --build "$BUILD" --target corvantis-pcglog-bench >/dev/null
# The log's own copy of every line on standard error is not part of the figures.
"$BIN" 2>/dev/null

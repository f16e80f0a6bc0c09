#!/usr/bin/env bash
# The layout learners (host and companion analysis, scatter, sequences, rooms, dressing) on about
# 200,000 observed pieces of a generated city, as a ratio against one pass that only computes each
# observation's world box centre, measured in the same run; then the whole learn_kit_layout run on a
# map placing that city, as a ratio against the analysis and learners alone (goal <= 1.5).
# BENCH_SMOKE=1: a small city, once, no figure judged.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-learn-bench"
cmake --build "$BUILD" --target corvantis-learn-bench >/dev/null
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: \|^LogInit: ' >&2)

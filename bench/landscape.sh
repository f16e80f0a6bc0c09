#!/usr/bin/env bash
# create_landscape with noise at 8161 x 8161 vertices and 8 octaves on the stand-in editor, as a ratio
# against the bare loop of the same noise calls measured in the same run: three rounds in turn, the
# median of the rounds' ratios.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-landscape-bench"
[[ -x "$BIN" ]] || cmake --build "$BUILD" --target corvantis-landscape-bench
# The plug-in's own log lines would otherwise mix into the figures.
"$BIN" 2> >(grep -v '^LogCorvantis: ' >&2)

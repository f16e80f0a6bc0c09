#!/usr/bin/env bash
# Kit analyzer: a 5000-piece kit against five 1000-piece kits of the same pieces, measured in the same
# run; the ratio shows whether the analysis grows linearly with the kit (goal <= 1.3).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVANTIS_BENCH_BUILD:-$ROOT/build/default}"
BIN="$BUILD/engine-standin/corvantis-kit-bench"
[[ -x "$BIN" ]] || cmake --build "$BUILD" --target corvantis-kit-bench
"$BIN"

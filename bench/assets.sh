#!/usr/bin/env bash
# Asset service: answering the largest embedded file and looking up every path, each as a ratio against a
# reference measured in the same run (bare Brotli decode; std::unordered_map).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${CORVANTIS_BENCH_BUILD:-build/default}"
bin="$build/desktop/backend/src/config/corvantis_assets_bench"
[[ -x "$bin" ]] || cmake --build "$build" --target corvantis_assets_bench >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
# A smoke run (BENCH_SMOKE=1): the fewest repetitions that still give a median, each as short as allowed.
size=(--benchmark_repetitions=5)
[[ "${BENCH_SMOKE:-}" == 1 ]] && size=(--benchmark_repetitions=2 --benchmark_min_time=0.01)
"$bin" "${size[@]}" --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def t(name): return runs[name]["real_time"], runs[name]["time_unit"]
pairs = [("BM_ServeLargest", "BM_ReferenceDecodeLargest", "answer the largest file vs bare Brotli decode"),
         ("BM_LookupEveryPath", "BM_ReferenceUnorderedMapLookup", "perfect-hash lookups vs std::unordered_map")]
for ours, ref, what in pairs:
    (a, unit), (b, _) = t(ours), t(ref)
    label = runs[ours].get("label", "")
    print(f"{what}: {a:.1f} {unit} vs {b:.1f} {unit} = {a / b:.2f}x {label}")
PY

#!/usr/bin/env bash
# search_text and find_files against ripgrep (rg -n, rg -n -i, rg --files -g) on a generated tree of about
# 100,000 files, runs alternating in one process; prints medians and ratios (ours / ripgrep).
# Two roots: the whole tree (our walk stops after 60,000 entries, as it must) and one half of it, about
# 50,000 entries, where both tools do the same work.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${CORVANTIS_BENCH_BUILD:-build/default}"
bin="$build/bench/search/corvantis_search_bench"
[[ -x "$bin" ]] || cmake --build "$build" --target corvantis_search_bench >/dev/null
command -v rg >/dev/null || { echo "ripgrep (rg) is not installed"; exit 1; }
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# A smoke run (BENCH_SMOKE=1): a tree of 400 files and one run each.
shape="50 10 100"
[[ "${BENCH_SMOKE:-}" == 1 ]] && shape="5 2 20"
python3 - "$tree" $shape <<'PY'
import os, random, sys
root = sys.argv[1]
dirs, subs, files = map(int, sys.argv[2:5])
rng = random.Random(7)
words = ["let", "fn", "return", "value", "index", "buffer", "count", "match", "result", "config", "render",
         "update", "Layout", "Widget", "parse", "token", "stream", "error", "handle", "state"]
exts = [".rs", ".py", ".ts", ".md", ".cpp"]
n = 0
for half in ("part1", "part2"):
    for d in range(dirs):
        for s in range(subs):
            folder = os.path.join(root, half, f"mod{d:02}", f"sub{s}")
            os.makedirs(folder)
            for f in range(files):
                name = f"file{f:03}" + ("_test.rs" if n % 500 == 7 else exts[n % len(exts)])
                lines = [" ".join(rng.choice(words) for _ in range(rng.randint(3, 10))) for _ in range(rng.randint(5, 40))]
                if n % 997 == 3:
                    lines.insert(rng.randrange(len(lines)), "    let needle = CorvantisNeedle::new();")
                with open(os.path.join(folder, name), "w") as out:
                    out.write("\n".join(lines) + "\n")
                n += 1
print(f"generated {n} files under {root}")
PY
runs=${SEARCH_BENCH_RUNS:-7}
[[ "${BENCH_SMOKE:-}" == 1 ]] && runs=1
"$bin" "$tree" CorvantisNeedle '*_test.rs' "$runs"
"$bin" "$tree/part1" CorvantisNeedle '*_test.rs' "$runs"

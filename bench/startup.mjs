// Measures the program and two bare WebKitGTK windows (a plain one, and one with the main window's traits)
// in turn in one run: time from spawning the process to the page's first contentful paint, and the peak
// resident memory of the whole process tree once it has settled after that paint: the program's own
// process, its web view's processes and every child it has started by then (the MCP host starts at its
// first need, which the first screen does not have).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, benchSize, median, medianInterval, quartiles, sleep, treeCpuMs, treePids, FIRST_PAIR, SMOKE, PROGRAM, BARE, DIST } from "./lib.mjs";

// Single pairs' first-paint ratios range 0.92-1.22x even on a quiet machine, and (two windows a pair, then)
// the median of 11 moved 1.02-1.08x between runs of one build, more than the goal's margin. So at least 15
// groups, and more, up to 45, while the interval the median would move in (medianInterval) is wider than
// the margin: the number of groups follows how much the machine scatters them, never which side of the
// goal the median lies on. BENCH_RUNS sets the number of groups outright.
const FIXED_RUNS = process.env.BENCH_RUNS ? Number(process.env.BENCH_RUNS) : null;
const MIN_RUNS = FIXED_RUNS ?? benchSize(15, 1);
const MAX_RUNS = FIXED_RUNS ?? benchSize(45, 1);
const PRECISION = 0.05;
const GOAL = 1.05;

function peakRssKiB(root) {
  let total = 0;
  for (const pid of treePids(root)) {
    try {
      const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/VmHWM:\s+(\d+)/);
      if (m) total += Number(m[1]);
    } catch {}
  }
  return total;
}

// The tree's peak once it has settled after the first paint: read until it holds still for a few reads
// in a row, since on a loaded machine a fixed wait ends while one side is still loading and the other
// is done; bounded, so that a tree that never settles is read as it stands.
async function settledPeakKiB(root) {
  let peak = peakRssKiB(root);
  for (let still = 0, reads = 0; still < 3 && reads < 40; reads++) {
    await sleep(100);
    const now = peakRssKiB(root);
    still = now === peak ? still + 1 : 0;
    peak = now;
  }
  return peak;
}

async function measure(argv, env) {
  const page = await attach(argv, env);
  try {
    for (let i = 0; i < 300; i++) {
      const paint = await page
        .sync(
          `const e = performance.getEntriesByType("paint").find((p) => p.name === "first-contentful-paint");
               return e ? performance.timeOrigin + e.startTime : null;`,
        )
        .catch(() => null);
      if (paint) {
        // Read as the paint is seen: the work of the start, with the few milliseconds until this look.
        const cpuMs = Object.values(treeCpuMs(page.proc.pid)).reduce((a, b) => a + b, 0);
        return {
          ms: paint - page.started,
          cpuMs,
          rssMiB: (await settledPeakKiB(page.proc.pid)) / 1024,
        };
      }
      await sleep(20);
    }
    throw new Error(`no first paint from ${argv[0]}`);
  } finally {
    await page.close();
  }
}

// Each group measures the three windows in the same moment of the machine's load, in one of the six orders
// in turn, so that no window always meets the warmer file cache or follows another's teardown; one group
// is run first and dropped, so the first run's cold reads count for none. The goal is judged on the
// median of the groups' own ratios, which a load that changes between groups moves far less than a ratio
// of two medians. The windows are not started together: side by side each is load for the others, and the
// program, which starts more work at once, loses more to that than a bare window does (1.06x on a quiet
// machine against 1.01-1.03x one after the other, two windows a pair).
//
// The goal is judged against the bare window with the main window's traits (see bare_webview.cpp): work
// the program must do before its page can start. On a quiet machine, in medians of 8-12 pairs against the
// plain bare window, its web data and cache in a new folder of its own read 1.02-1.05x (the plain window
// keeps its cache in the user's cache folder), media capture 1.02x, the see-through window without a
// title bar 1.00x, all of them 1.07x: as much as the goal's margin. Beside three busy loops the traits
// read 0.99-1.01x. The plain bare window stays as a row for information.
const WINDOWS = [
  { name: "corvantis", argv: [PROGRAM] },
  { name: "bare traits", argv: [BARE, DIST, "--window-traits"] },
  { name: "bare webview", argv: [BARE, DIST] },
];
const ORDERS = [
  [0, 1, 2],
  [1, 2, 0],
  [2, 0, 1],
  [1, 0, 2],
  [0, 2, 1],
  [2, 1, 0],
];
const results = WINDOWS.map(() => []);
const settled = () => {
  const [lo, hi] = medianInterval(results[0].map((x, k) => x.ms / results[1][k].ms));
  return hi - lo <= PRECISION;
};
for (let i = FIRST_PAIR; i < MAX_RUNS; i++) {
  if (i >= MIN_RUNS && settled()) break;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  const group = [];
  for (const w of ORDERS[(i + ORDERS.length) % ORDERS.length]) group[w] = await measure(WINDOWS[w].argv, { XDG_DATA_HOME: data });
  fs.rmSync(data, { recursive: true, force: true });
  if (i < 0) continue;
  group.forEach((r, w) => results[w].push(r));
}
const [program, traits, bare] = results;
const row = (name, xs) =>
  `${name.padEnd(12)} first paint ${median(xs.map((x) => x.ms))
    .toFixed(0)
    .padStart(5)} ms   peak RSS ${median(xs.map((x) => x.rssMiB))
    .toFixed(1)
    .padStart(7)} MiB   CPU to first paint ${median(xs.map((x) => x.cpuMs))
    .toFixed(0)
    .padStart(5)} ms`;
const ratiosOf = (xs, ys, key) => xs.map((x, i) => x[key] / ys[i][key]);
const spread = (xs) =>
  `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}, middle half ${quartiles(xs)
    .map((x) => x.toFixed(2))
    .join("-")}`;
const ratioRow = (name, xs, ys, note) => {
  const t = ratiosOf(xs, ys, "ms"),
    m = ratiosOf(xs, ys, "rssMiB"),
    c = ratiosOf(xs, ys, "cpuMs");
  console.log(
    `${name.padEnd(28)} first paint ${median(t).toFixed(2)}x (${spread(t)}; median's interval ${medianInterval(t)
      .map((x) => x.toFixed(2))
      .join("-")})   peak RSS ${median(m).toFixed(2)}x (${spread(m)})   CPU to first paint ${median(c).toFixed(2)}x (${spread(c)})${note}`,
  );
  return [median(t), median(m)];
};
console.log(
  `startup, ${results[0].length} groups of the three windows in all six orders in turn${FIRST_PAIR < 0 ? " after one dropped warm-up group" : ""} (load ${os.loadavg()[0].toFixed(1)})`,
);
console.log(row("corvantis", program));
console.log(row("bare traits", traits));
console.log(row("bare webview", bare));
const [t, m] = ratioRow("corvantis / bare traits", program, traits, `   (median of the groups; goal: ${GOAL}x or less on both)`);
ratioRow("corvantis / bare webview", program, bare, "   (for information)");
ratioRow("bare traits / bare webview", traits, bare, "   (the traits alone)");
if ((t > GOAL || m > GOAL) && !SMOKE) process.exitCode = 1;

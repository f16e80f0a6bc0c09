// Measures the program and a bare WebKitGTK window alternately in one run: time from spawning the process
// to the page's first contentful paint, and the peak resident memory of the whole process tree once it
// has settled after that paint: the program's own process, its web view's processes and every child it
// has started by then (the MCP host starts at its first need, which the first screen does not have).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, benchSize, median, sleep, FIRST_PAIR, SMOKE, PROGRAM, BARE, DIST } from "./lib.mjs";

// Single pairs' first-paint ratios range 0.92-1.22x even on a quiet machine, and the median of 11 moved
// 1.02-1.08x between runs of one build, more than the goal's margin: 15 pairs narrow what sampling adds
// to that, not what a change of load between runs does.
const RUNS = Number(process.env.BENCH_RUNS ?? benchSize(15, 1));
const GOAL = 1.05;

function treePids(root) {
  const children = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const out = [];
  const walk = (p) => {
    out.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(root);
  return out;
}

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
      if (paint)
        return {
          ms: paint - page.started,
          rssMiB: (await settledPeakKiB(page.proc.pid)) / 1024,
        };
      await sleep(20);
    }
    throw new Error(`no first paint from ${argv[0]}`);
  } finally {
    await page.close();
  }
}

// Each pair measures both in the same moment of the machine's load, alternating which goes first so that
// neither always meets the warmer file cache; one pair is run first and dropped, so the first run's cold
// reads count for neither. The goal is judged on the median of the pairs' own ratios, which a load that
// changes between pairs moves far less than a ratio of the two medians. The two are not started together:
// side by side each is load for the other, and the program, which starts more work at once, loses more
// to that than the bare window does (1.06x on a quiet machine against 1.01-1.03x one after the other).
const program = [],
  bare = [];
for (let i = FIRST_PAIR; i < RUNS; i++) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  const ours = () => measure([PROGRAM], { XDG_DATA_HOME: data });
  const theirs = () => measure([BARE, DIST], { XDG_DATA_HOME: data });
  let p, b;
  if (i % 2 === 0) {
    p = await ours();
    b = await theirs();
  } else {
    b = await theirs();
    p = await ours();
  }
  fs.rmSync(data, { recursive: true, force: true });
  if (i < 0) continue;
  program.push(p);
  bare.push(b);
}
const row = (name, xs) =>
  `${name.padEnd(12)} first paint ${median(xs.map((x) => x.ms))
    .toFixed(0)
    .padStart(5)} ms   peak RSS ${median(xs.map((x) => x.rssMiB))
    .toFixed(1)
    .padStart(7)} MiB`;
const pairRatios = (key) => program.map((p, i) => p[key] / bare[i][key]);
console.log(`startup, ${RUNS} pairs in alternating order after one dropped warm-up pair (load ${os.loadavg()[0].toFixed(1)})`);
console.log(row("corvantis", program));
console.log(row("bare webview", bare));
const t = median(pairRatios("ms"));
const m = median(pairRatios("rssMiB"));
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`;
console.log(`pairs        first paint ${spread(pairRatios("ms"))}x   peak RSS ${spread(pairRatios("rssMiB"))}x`);
console.log(`ratio        first paint ${t.toFixed(2)}x   peak RSS ${m.toFixed(2)}x   (median of the pairs; goal: ${GOAL}x or less on both)`);
if ((t > GOAL || m > GOAL) && !SMOKE) process.exitCode = 1;

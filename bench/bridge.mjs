// Round trips of one small call through the real page bridge: latency of sequential calls and throughput
// with 64 calls in flight, for the program, for a bare WebKitGTK window whose handler echoes the message,
// and for one whose handler reads the message and answers with a new value.
//
// The goal is judged against the bare window that reads and answers: any handler that acts on a call must
// read it and answer with a value of its own, and the echo does neither (those two steps alone cost about
// 1.1-1.3x the echo). The echo stays as a row for information.
//
// On a shared machine the throughput of every window, the echo's included, moves between levels from one
// moment to the next. So the three windows are open at once and measured in short turns in rotating order,
// the goal judged on the median of many rounds' own ratios; the windows are started afresh a few times,
// since a process can also settle on a level of its own. Absolute figures (p50, calls a second) are printed
// for information only: they say how loaded the machine was, not how the program compares.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, benchSize, cpuSince, median, medianInterval, quartiles, sleep, treeCpuMs, FIRST_PAIR, SMOKE, PROGRAM, BARE, DIST } from "./lib.mjs";

// Each start of the three windows settles on a level of its own: beside three busy loops, the medians of
// 15 rounds within one start ranged 0.99-1.37x over twelve starts, wider than the rounds' noise once
// medianed. So more starts with fewer rounds each: at least six of eight, and more, up to twelve, while
// the interval the median would move in (medianInterval) is wider than PRECISION: the number of starts
// follows how much the machine scatters the rounds, never which side of the goal the median lies on.
// BENCH_RUNS sets the number of starts outright.
const FIXED_STARTS = process.env.BENCH_RUNS ? Number(process.env.BENCH_RUNS) : null;
const MIN_STARTS = FIXED_STARTS ?? benchSize(6, 1);
const MAX_STARTS = FIXED_STARTS ?? benchSize(12, 1);
const PRECISION = 0.1;
// Under a heavy load single rounds range from a third to two and a half times the median: enough of them
// that a few disturbed ones cannot move it.
const ROUNDS = benchSize(8, 1); // per start, after one dropped round
const LATENCY_CALLS = benchSize(1000, 100);
const CALLS = benchSize(4000, 200);
const GOAL = 1.2; // throughput: at most this many times slower than the bare read-and-answer window
// Both pages are given the same time after their load before the calls start. The program's page is
// still starting its first screen when its document has loaded (its code chunks, the integrations' start,
// the first layout and paint), while the bare window's page, which cannot start on an echo, is idle at
// once: measured at once, the figure was the program's start-up against an idle page, not the bridge.
const SETTLE_MS = benchSize(3000, 0);

// One turn of one window: latency over batches of 20 sequential calls (the page's clock is coarse, its
// timer precision reduced), then one throughput round with 64 calls in flight.
const SCRIPT = `
const [latencyCalls, calls, warm, done] = arguments;
const h = window.webkit.messageHandlers.corvantis;
const msg = JSON.stringify({ cmd: "shell:app.version", args: {} });
(async () => {
  for (let i = 0; i < warm; i++) await h.postMessage(msg);
  const lat = [];
  for (let b = 0; b < latencyCalls / 20; b++) {
    const t = performance.now();
    for (let i = 0; i < 20; i++) await h.postMessage(msg);
    lat.push((performance.now() - t) / 20);
  }
  lat.sort((a, b) => a - b);
  const t0 = performance.now();
  let next = 0;
  const worker = async () => { while (next++ < calls) await h.postMessage(msg); };
  await Promise.all(Array.from({ length: 64 }, worker));
  done({ p50: lat[Math.floor(lat.length / 2)], p99: lat[Math.floor(lat.length * 0.99)], perSec: calls / ((performance.now() - t0) / 1000) });
})().catch((e) => done({ error: String(e) }));`;

const WINDOWS = [
  { name: "corvantis", argv: [PROGRAM] },
  { name: "bare echo", argv: [BARE, DIST] },
  { name: "bare read", argv: [BARE, DIST, "--read-and-answer"] },
];

async function open(argv) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  // Every window runs with the desktop's reduced-motion setting: the program's sign-in screen otherwise
  // animates its headline, which a display without a GPU draws in software on the same cores as the
  // calls, and the figure would be that drawing, not the bridge. The bare page draws nothing either way.
  fs.mkdirSync(path.join(data, "config/gtk-3.0"), { recursive: true });
  fs.writeFileSync(path.join(data, "config/gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  const env = { XDG_DATA_HOME: data, XDG_CONFIG_HOME: path.join(data, "config") };
  let page;
  try {
    page = await attach(argv, env);
    for (let i = 0; i < 300; i++) {
      if ((await page.sync("return document.readyState").catch(() => "")) === "complete") break;
      await sleep(20);
    }
  } catch (e) {
    fs.rmSync(data, { recursive: true, force: true });
    throw e;
  }
  return {
    async turn(warm) {
      const before = treeCpuMs(page.proc.pid);
      const r = await page.async(SCRIPT, [LATENCY_CALLS, CALLS, warm]);
      if (r.error) throw new Error(r.error);
      // The window's processes' own CPU time per call of the turn, in microseconds.
      r.cpuUs = (cpuSince(before, treeCpuMs(page.proc.pid)).total * 1000) / (warm + LATENCY_CALLS + CALLS);
      return r;
    },
    async close() {
      await page.close();
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

const results = WINDOWS.map(() => []);
const settled = () => {
  const [lo, hi] = medianInterval(results[0].map((x, i) => results[2][i].perSec / x.perSec));
  return hi - lo <= PRECISION;
};
let starts = 0;
for (; starts < MAX_STARTS; starts++) {
  if (starts >= MIN_STARTS && settled()) break;
  const start = starts;
  const pages = [];
  try {
    for (const w of WINDOWS) pages.push(await open(w.argv));
    await sleep(SETTLE_MS);
    // Round -1 warms each page's code and is dropped (none in a smoke run).
    for (let i = FIRST_PAIR; i < ROUNDS; i++) {
      const round = [];
      for (let k = 0; k < WINDOWS.length; k++) {
        const w = (k + i + start + WINDOWS.length) % WINDOWS.length;
        round[w] = await pages[w].turn(i === FIRST_PAIR ? 200 : 20);
      }
      if (i >= 0) round.forEach((r, w) => results[w].push(r));
    }
  } finally {
    for (const p of pages) await p.close();
  }
}

const [ours, bare, read] = results;
const m = (xs, k) => median(xs.map((x) => x[k]));
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}, middle half ${quartiles(xs).map((x) => x.toFixed(2)).join("-")}`;
const ratios = (xs, ys) => ({
  latency: xs.map((x, i) => x.p50 / ys[i].p50),
  slower: xs.map((x, i) => ys[i].perSec / x.perSec),
  cpu: xs.map((x, i) => x.cpuUs / ys[i].cpuUs),
});
const row = (name, xs) =>
  `${name.padEnd(12)} p50 ${m(xs, "p50").toFixed(3)} ms   p99 ${m(xs, "p99").toFixed(3)} ms   ${m(xs, "perSec").toFixed(0)} calls/s   CPU ${m(xs, "cpuUs").toFixed(1)} us a call`;
const interval = (xs) => medianInterval(xs).map((x) => x.toFixed(2)).join("-");
const ratioRow = (name, r, tail = "") =>
  `${name.padEnd(30)} p50 ${median(r.latency).toFixed(2)}x (${spread(r.latency)})   throughput ${median(r.slower).toFixed(2)}x slower (${spread(r.slower)}; median's interval ${interval(r.slower)})   CPU a call ${median(r.cpu).toFixed(2)}x (${spread(r.cpu)})${tail}`;
console.log(
  `bridge round trip (latency per call over batches of 20 of ${LATENCY_CALLS}; throughput ${CALLS} calls with 64 in flight), reduced motion, from ${SETTLE_MS} ms after the pages' load; the three windows open at once, ${results[0].length} rounds (${starts} starts of ${ROUNDS}) in rotating order (load ${os.loadavg()[0].toFixed(1)})`,
);
WINDOWS.forEach((w, i) => console.log(row(w.name, results[i])));
const goal = ratios(ours, read);
console.log(
  ratioRow("corvantis / bare read", goal, `   (median of the rounds' ratios; goal: throughput <= ${GOAL}x the bare read-and-answer window)`),
);
console.log(ratioRow("corvantis / bare echo", ratios(ours, bare), "   (for information)"));
console.log(ratioRow("bare read / bare echo", ratios(read, bare), "   (reading and answering alone)"));
if (median(goal.slower) > GOAL && !SMOKE) process.exitCode = 1;

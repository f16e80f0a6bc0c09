// Round trips of one small call through the real page bridge: latency of sequential calls and throughput
// with 64 calls in flight, for the program, for a bare WebKitGTK window whose handler echoes the message,
// and for one whose handler reads the message and answers with a new value, in turn in one run.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, benchSize, median, sleep, FIRST_PAIR, SMOKE, PROGRAM, BARE, DIST } from "./lib.mjs";

const RUNS = Number(process.env.BENCH_RUNS ?? benchSize(7, 1));
const CALLS = benchSize(4000, 200);
const ROUNDS = benchSize(5, 1);
const GOAL = 1.2; // throughput: at most this many times slower than the bare echo
const MAX_P50_MS = 1; // and, whatever the echo does, a call answered within this at p50
const MIN_RATE = 5000; // with at least this many calls a second
// Both pages are given the same time after their load before the calls start. The program's page is
// still starting its first screen when its document has loaded (its code chunks, the integrations' start,
// the first layout and paint), while the bare window's page, which cannot start on an echo, is idle at
// once: measured at once, the figure was the program's start-up against an idle page, not the bridge.
const SETTLE_MS = benchSize(3000, 0);

const SCRIPT = `
const [calls, rounds, done] = arguments;
const h = window.webkit.messageHandlers.corvantis;
const msg = JSON.stringify({ cmd: "shell:app.version", args: {} });
(async () => {
  for (let i = 0; i < 200; i++) await h.postMessage(msg);           // warm up
  // The page's clock is coarse (timer precision is reduced), so latency is timed over batches of 20
  // sequential calls and divided.
  const lat = [];
  for (let b = 0; b < calls / 20; b++) {
    const t = performance.now();
    for (let i = 0; i < 20; i++) await h.postMessage(msg);
    lat.push((performance.now() - t) / 20);
  }
  lat.sort((a, b) => a - b);
  // Throughput over a few rounds, and their median: one round lasts a fraction of a second, so one
  // stall of the machine would otherwise decide the figure.
  const rates = [];
  for (let round = 0; round < rounds; round++) {
    const t0 = performance.now();
    let next = 0;
    const worker = async () => { while (next++ < calls) await h.postMessage(msg); };
    await Promise.all(Array.from({ length: 64 }, worker));
    rates.push(calls / ((performance.now() - t0) / 1000));
  }
  rates.sort((a, b) => a - b);
  done({ p50: lat[Math.floor(lat.length / 2)], p99: lat[Math.floor(lat.length * 0.99)], perSec: rates[Math.floor(rates.length / 2)] });
})().catch((e) => done({ error: String(e) }));`;

async function measure(argv) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  // Both windows run with the desktop's reduced-motion setting: the program's sign-in screen otherwise
  // animates its headline, which a display without a GPU draws in software on the same cores as the
  // calls, and the figure would be that drawing, not the bridge. The bare page draws nothing either way.
  fs.mkdirSync(path.join(data, "config/gtk-3.0"), { recursive: true });
  fs.writeFileSync(path.join(data, "config/gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  const env = { XDG_DATA_HOME: data, XDG_CONFIG_HOME: path.join(data, "config") };
  const page = await attach(argv, env);
  try {
    for (let i = 0; i < 300; i++) {
      if ((await page.sync("return document.readyState").catch(() => "")) === "complete") break;
      await sleep(20);
    }
    await sleep(SETTLE_MS);
    const r = await page.async(SCRIPT, [CALLS, ROUNDS]);
    if (r.error) throw new Error(r.error);
    return r;
  } finally {
    await page.close();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

// Rounds of the three windows in rotating order after one dropped warm-up round, and the goal judged on
// the median of the rounds' own ratios: on a shared machine the load moves between rounds far more than
// within one. Besides the echo, a bare window whose handler reads each message and answers it with a new
// value: the echo does neither, and any handler that acts on a call must do both.
const WINDOWS = [
  { name: "corvantis", argv: [PROGRAM] },
  { name: "bare echo", argv: [BARE, DIST] },
  { name: "bare read", argv: [BARE, DIST, "--read-and-answer"] },
];
const results = WINDOWS.map(() => []);
for (let i = FIRST_PAIR; i < RUNS; i++) {
  const round = [];
  for (let k = 0; k < WINDOWS.length; k++) {
    const w = (k + i + WINDOWS.length) % WINDOWS.length;
    round[w] = await measure(WINDOWS[w].argv);
  }
  if (i < 0) continue;
  round.forEach((r, w) => results[w].push(r));
}
const [ours, bare, read] = results;
const m = (xs, k) => median(xs.map((x) => x[k]));
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`;
const ratios = (xs, ys) => ({
  latency: xs.map((x, i) => x.p50 / ys[i].p50),
  slower: xs.map((x, i) => ys[i].perSec / x.perSec),
});
const row = (name, xs) =>
  `${name.padEnd(12)} p50 ${m(xs, "p50").toFixed(3)} ms   p99 ${m(xs, "p99").toFixed(3)} ms   ${m(xs, "perSec").toFixed(0)} calls/s`;
const ratioRow = (name, r, tail = "") =>
  `${name.padEnd(30)} p50 ${median(r.latency).toFixed(2)}x (${spread(r.latency)})   throughput ${median(r.slower).toFixed(2)}x slower (${spread(r.slower)})${tail}`;
console.log(
  `bridge round trip, ${CALLS} calls (latency per call over batches of 20; throughput the median of ${ROUNDS} rounds of ${CALLS} with 64 in flight), reduced motion, from ${SETTLE_MS} ms after each page's load, ${RUNS} rounds of the three windows in rotating order (load ${os.loadavg()[0].toFixed(1)})`,
);
WINDOWS.forEach((w, i) => console.log(row(w.name, results[i])));
const goal = ratios(ours, bare);
console.log(
  ratioRow("corvantis / bare echo", goal, `   (median of the rounds; goal: p50 <= ${MAX_P50_MS} ms, >= ${MIN_RATE} calls/s, <= ${GOAL}x the bare echo)`),
);
console.log(ratioRow("bare read / bare echo", ratios(read, bare), "   (reading and answering alone)"));
console.log(ratioRow("corvantis / bare read", ratios(ours, read)));
const missed = median(goal.slower) > GOAL || m(ours, "p50") > MAX_P50_MS || m(ours, "perSec") < MIN_RATE;
if (missed && !SMOKE) process.exitCode = 1;

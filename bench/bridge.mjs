// Round trips of one small call through the real page bridge: latency of sequential calls and throughput
// with 64 calls in flight, for the program and for a bare WebKitGTK window whose handler echoes the
// message, alternately in one run.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, median, sleep, PROGRAM, BARE, DIST } from "./lib.mjs";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const CALLS = 4000;

const SCRIPT = `
const [calls, done] = arguments;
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
  const t0 = performance.now();
  let next = 0;
  const worker = async () => { while (next++ < calls) await h.postMessage(msg); };
  await Promise.all(Array.from({ length: 64 }, worker));
  const secs = (performance.now() - t0) / 1000;
  done({ p50: lat[Math.floor(lat.length / 2)], p99: lat[Math.floor(lat.length * 0.99)], perSec: calls / secs });
})().catch((e) => done({ error: String(e) }));`;

async function measure(argv) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  const page = await attach(argv, { XDG_DATA_HOME: data });
  try {
    for (let i = 0; i < 300; i++) {
      if ((await page.sync("return document.readyState").catch(() => "")) === "complete") break;
      await sleep(20);
    }
    const r = await page.async(SCRIPT, [CALLS]);
    if (r.error) throw new Error(r.error);
    return r;
  } finally {
    await page.close();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

const ours = [], bare = [];
for (let i = 0; i < RUNS; i++) {
  ours.push(await measure([PROGRAM]));
  bare.push(await measure([BARE, DIST]));
}
const m = (xs, k) => median(xs.map((x) => x[k]));
const row = (name, xs) =>
  `${name.padEnd(12)} p50 ${m(xs, "p50").toFixed(3)} ms   p99 ${m(xs, "p99").toFixed(3)} ms   ${m(xs, "perSec").toFixed(0)} calls/s`;
console.log(`bridge round trip, ${CALLS} calls (latency per call over batches of 20), median of ${RUNS} alternating runs`);
console.log(row("corvantis", ours));
console.log(row("bare echo", bare));
console.log(
  `ratio        p50 ${(m(ours, "p50") / m(bare, "p50")).toFixed(2)}x   throughput ${(m(bare, "perSec") / m(ours, "perSec")).toFixed(2)}x slower` +
    "   (goal: p50 <= 1 ms, >= 5000 calls/s, <= 1.3x the bare echo)",
);

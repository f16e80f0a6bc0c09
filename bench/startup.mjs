// Measures the program and a bare WebKitGTK window alternately in one run: time from spawning the process
// to the page's first contentful paint, and the peak resident memory of the whole process tree.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, median, sleep, PROGRAM, BARE, DIST } from "./lib.mjs";

const RUNS = Number(process.env.BENCH_RUNS ?? 7);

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
  const walk = (p) => { out.push(p); for (const c of children.get(p) ?? []) walk(c); };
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

async function measure(argv, env) {
  const page = await attach(argv, env);
  try {
    for (let i = 0; i < 300; i++) {
      const paint = await page
        .sync(`const e = performance.getEntriesByType("paint").find((p) => p.name === "first-contentful-paint");
               return e ? performance.timeOrigin + e.startTime : null;`)
        .catch(() => null);
      if (paint) {
        await sleep(300); // let the tree settle before reading its peak memory
        return { ms: paint - page.started, rssMiB: peakRssKiB(page.proc.pid) / 1024 };
      }
      await sleep(20);
    }
    throw new Error(`no first paint from ${argv[0]}`);
  } finally {
    await page.close();
  }
}


const program = [], bare = [];
for (let i = 0; i < RUNS; i++) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
  program.push(await measure([PROGRAM], { XDG_DATA_HOME: data }));
  bare.push(await measure([BARE, DIST], { XDG_DATA_HOME: data }));
  fs.rmSync(data, { recursive: true, force: true });
}
const row = (name, xs) =>
  `${name.padEnd(12)} first paint ${median(xs.map((x) => x.ms)).toFixed(0).padStart(5)} ms   peak RSS ${median(xs.map((x) => x.rssMiB)).toFixed(1).padStart(7)} MiB`;
console.log(`startup, median of ${RUNS} alternating runs`);
console.log(row("corvantis", program));
console.log(row("bare webview", bare));
const t = median(program.map((x) => x.ms)) / median(bare.map((x) => x.ms));
const m = median(program.map((x) => x.rssMiB)) / median(bare.map((x) => x.rssMiB));
console.log(`ratio        first paint ${t.toFixed(2)}x   peak RSS ${m.toFixed(2)}x   (goal: 1.2x or less on both)`);

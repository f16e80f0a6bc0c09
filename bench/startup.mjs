// Measures the program and a bare WebKitGTK window alternately in one run: time from spawning the process
// to the page's first contentful paint, and the peak resident memory of the whole process tree.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { freePort, sleep, ROOT, PROGRAM } from "../desktop/frontend/e2e/desktop-driver.mjs";

const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const BARE = path.join(ROOT, "build/default/bench/bare-webview");
const DIST = path.join(ROOT, "desktop/frontend/dist");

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
  const inspector = await freePort();
  const driverPort = await freePort();
  const started = Date.now();
  const proc = spawn(argv[0], argv.slice(1), {
    env: { ...process.env, ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
    stdio: "ignore",
  });
  const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: "ignore" });
  const base = `http://127.0.0.1:${driverPort}`;
  const call = async (method, p, body) => {
    const r = await fetch(base + p, { method, headers: { "content-type": "application/json" }, body: body && JSON.stringify(body) });
    const j = await r.json();
    if (j.value?.error) throw new Error(j.value.message || j.value.error);
    return j.value;
  };
  try {
    let sid;
    for (let i = 0; i < 300 && !sid; i++) {
      try { sid = (await call("POST", "/session", { capabilities: {} })).sessionId; } catch { await sleep(50); }
    }
    if (!sid) throw new Error(`no session with ${argv[0]}`);
    for (let i = 0; i < 300; i++) {
      const paint = await call("POST", `/session/${sid}/execute/sync`, {
        script: `const e = performance.getEntriesByType("paint").find((p) => p.name === "first-contentful-paint");
                 return e ? performance.timeOrigin + e.startTime : null;`,
        args: [],
      }).catch(() => null);
      if (paint) {
        await sleep(300); // let the tree settle before reading its peak memory
        return { ms: paint - started, rssMiB: peakRssKiB(proc.pid) / 1024 };
      }
      await sleep(20);
    }
    throw new Error(`no first paint from ${argv[0]}`);
  } finally {
    driver.kill("SIGKILL");
    proc.kill("SIGKILL");
    await new Promise((r) => proc.exitCode !== null || proc.signalCode !== null ? r() : proc.on("exit", r));
  }
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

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

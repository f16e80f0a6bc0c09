// Shared by the whole-program benchmarks: start a program with a remote inspector, attach WebKitWebDriver,
// run scripts in its page.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { freePort, sleep, ROOT, PROGRAM } from "../desktop/frontend/e2e/desktop-driver.mjs";

export { sleep, ROOT, PROGRAM };
// A build made beside the default one (CORVANTIS_E2E_PROGRAM names its program) names its bare window
// and the page it embeds here too, so that both windows of a benchmark show the same page.
export const BARE = process.env.CORVANTIS_BENCH_BARE || path.join(ROOT, "build/default/bench/bare-webview");
export const DIST = process.env.CORVANTIS_BENCH_DIST || path.join(ROOT, "desktop/frontend/dist");

// How long one WebDriver request may take: a script gets the benchmark's own script limit and a little
// more; anything else is quick unless the port reached is not the driver's.
const SCRIPT_LIMIT_MS = 240000;
const REQUEST_LIMIT_MS = 30000;

// The program (or the bare window) with WebKitWebDriver attached. A port found free can be taken by
// another process before the program or the driver binds it, and then no session comes: the attempt is
// given up after a bounded time and made again on fresh ports.
export async function attach(argv, env = {}) {
  for (let attempt = 1; ; attempt++) {
    const page = await attachOnce(argv, env);
    if (page.sid) return page;
    await page.close();
    if (attempt === 3) throw new Error(`no WebDriver session with ${argv[0]} after ${attempt} attempts`);
  }
}

async function attachOnce(argv, env) {
  const inspector = await freePort();
  const driverPort = await freePort();
  // A runtime folder of its own: the program keeps its one-instance lock there, and in the shared one a
  // program already running (the user's own, another benchmark's) would take this launch over, and this
  // one would end without a window.
  const runtime = env.XDG_RUNTIME_DIR ? null : fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-run-"));
  const started = Date.now();
  const proc = spawn(argv[0], argv.slice(1), {
    env: {
      ...process.env,
      ...(runtime ? { XDG_RUNTIME_DIR: runtime } : {}),
      ...env,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
    },
    stdio: "ignore",
  });
  const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: "ignore" });
  const base = `http://127.0.0.1:${driverPort}`;
  const call = async (method, p, body, limit = REQUEST_LIMIT_MS) => {
    const r = await fetch(base + p, {
      method,
      headers: { "content-type": "application/json" },
      body: body && JSON.stringify(body),
      signal: AbortSignal.timeout(limit),
    });
    const j = await r.json();
    if (j.value?.error) throw new Error(j.value.message || j.value.error);
    return j.value;
  };
  let sid;
  const deadline = Date.now() + 60000;
  while (!sid && Date.now() < deadline) {
    try {
      sid = (await call("POST", "/session", { capabilities: {} })).sessionId;
    } catch {
      await sleep(50);
    }
  }
  // A measured script may run long on a loaded machine; the benchmark's own limit bounds it.
  if (sid) await call("POST", `/session/${sid}/timeouts`, { script: SCRIPT_LIMIT_MS });
  const script =
    (kind) =>
    (source, args = []) =>
      call("POST", `/session/${sid}/execute/${kind}`, { script: source, args }, SCRIPT_LIMIT_MS + 10000);
  return {
    proc,
    started,
    sid,
    sync: script("sync"),
    async: script("async"),
    async close() {
      driver.kill("SIGKILL");
      proc.kill("SIGKILL");
      await new Promise((r) => (proc.exitCode !== null || proc.signalCode !== null ? r() : proc.on("exit", r)));
      if (runtime) fs.rmSync(runtime, { recursive: true, force: true });
    },
  };
}

// A smoke run (BENCH_SMOKE=1, as `./dev bench --smoke` sets it): one small pass that shows the benchmark
// still works from end to end; its figures are printed but no goal is judged on them.
export const SMOKE = process.env.BENCH_SMOKE === "1";
export const benchSize = (full, smoke) => (SMOKE ? smoke : full);
// The first pair of alternating runs is measured and dropped (cold caches); a smoke run has none to spare.
export const FIRST_PAIR = SMOKE ? 0 : -1;

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// The processes under `root` (itself included), from /proc: a program's web view processes are its
// children, and a window's own processes are all a user waits on.
export function treePids(root) {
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

// The CPU time the processes under `root` have run, in milliseconds, by process name: the scheduler's
// own count of each thread's time on a core (nanoseconds, where utime and stime count 10 ms ticks). A
// process's time does not grow while it waits for a core, so on a busy machine it moves far less than the
// wall time of the same work: it says how much work was done, the wall time how long the user waited.
export function treeCpuMs(root) {
  const byName = {};
  for (const pid of treePids(root)) {
    let name;
    let ns = 0;
    try {
      name = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
        try {
          ns += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, "utf8").split(" ")[0]);
        } catch {}
      }
    } catch {
      continue;
    }
    byName[name] = (byName[name] ?? 0) + ns / 1e6;
  }
  return byName;
}

// What the processes ran between two readings of treeCpuMs, in total and by name. A thread that ended in
// between takes its time with it: the processes measured here keep theirs for their whole life.
export function cpuSince(before, after) {
  const byName = {};
  let total = 0;
  for (const [name, ms] of Object.entries(after)) {
    const d = Math.max(0, ms - (before[name] ?? 0));
    byName[name] = d;
    total += d;
  }
  return { total, byName };
}

// The middle half of a sample (its 25th to 75th percentile), as a spread that a few disturbed rounds
// cannot stretch.
export const quartiles = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.max(0, Math.round(q * (s.length - 1))))];
  return [at(0.25), at(0.75)];
};

// How far the median of `xs` would move if the same machine gave another sample of the same size: the
// 5th and 95th percentiles of the medians of resamples of `xs` (a bootstrap), drawn from a fixed seed so
// that the same figures always print the same interval.
export function medianInterval(xs, draws = 500) {
  let seed = 0x9e3779b9;
  const next = () => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return seed / 2 ** 32;
  };
  const medians = [];
  for (let d = 0; d < draws; d++) medians.push(median(Array.from(xs, () => xs[Math.floor(next() * xs.length)])));
  medians.sort((a, b) => a - b);
  return [medians[Math.floor(draws * 0.05)], medians[Math.floor(draws * 0.95)]];
}

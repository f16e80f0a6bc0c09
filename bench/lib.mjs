// Shared by the whole-program benchmarks: start a program with a remote inspector, attach WebKitWebDriver,
// run scripts in its page.
import { spawn } from "node:child_process";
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
  const started = Date.now();
  const proc = spawn(argv[0], argv.slice(1), {
    env: {
      ...process.env,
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

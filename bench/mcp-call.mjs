// One MCP tool call (ping_editor on the stand-in editor) through the page's callMcpTool in the real
// program's window (page, bridge, mcp_host_request, the program's MCP host, the plug-in), against a
// direct /call from a loopback client to a second MCP host that this bench starts with its own token,
// alternately in one run. The page code is the front end's own source, bundled here and run in the
// program's window, since the built page does not export its modules.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { attach, benchSize, median, FIRST_PAIR, sleep, PROGRAM, ROOT, SMOKE } from "./lib.mjs";
import { freePort } from "../desktop/frontend/e2e/desktop-driver.mjs";
import { SAMPLE_PROJECT, startEditor } from "../desktop/frontend/e2e/standin-editor.mjs";
import { startHost } from "../desktop/resources/mcp-host/test/support.mjs";

// Many short rounds, the page's and the direct ones alternating and in turn first, the goal judged on the
// median of the rounds' own ratios: on a shared machine the load moves between rounds far more than
// within one, and with rounds this short and this many one disturbed round decides nothing. The first
// round (cold code on both sides) is measured and dropped.
const RUNS = Number(process.env.BENCH_RUNS ?? benchSize(41, 1));
const CALLS = Number(process.env.BENCH_CALLS ?? benchSize(20, 20));
// Calls made before each round's timed ones, unmeasured, so that both sides are timed warm.
const WARM = 5;
const GOAL = 1.5;
const FRONTEND = path.join(ROOT, "desktop/frontend");
const SRC = path.join(FRONTEND, "src/mcp");
// The front end's own bundler, from its packages.
const { rolldown } = await import(pathToFileURL(createRequire(path.join(FRONTEND, "package.json")).resolve("rolldown")).href);

async function pageBundle() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-mcp-"));
  const entry = path.join(dir, "entry.ts");
  fs.writeFileSync(
    entry,
    `import { callMcpTool } from ${JSON.stringify(path.join(SRC, "mcpToolCall.ts"))};
     import { setMcpServerListSource } from ${JSON.stringify(path.join(SRC, "mcpServerList.ts"))};
     (globalThis as any).benchMcp = { callMcpTool, setMcpServerListSource };`,
  );
  const bundle = await rolldown({ input: entry, logLevel: "silent" });
  const { output } = await bundle.generate({ format: "iife" });
  fs.rmSync(dir, { recursive: true, force: true });
  return output[0].code;
}

// Run after the bundle, in the same WebDriver script (the page's policy allows no eval). Sequential
// calls, timed over the whole batch (the page's clock is coarse): ms per call.
const PAGE_SCRIPT = `
const [url, calls, warm, done] = arguments;
(async () => {
  const { callMcpTool, setMcpServerListSource } = window.benchMcp;
  setMcpServerListSource(() => [{ id: "unreal-mcp", display_name: "Unreal Editor", source: "verified", enabled: true, transport: { kind: "http", url } }]);
  for (let i = 0; i < warm; i++) await callMcpTool("unreal-mcp", "ping_editor", {});
  const t = performance.now();
  for (let i = 0; i < calls; i++) await callMcpTool("unreal-mcp", "ping_editor", {});
  done({ perCall: (performance.now() - t) / calls });
})().catch((e) => done({ failed: String(e && e.message || e) }));`;

// Each request on a fresh connection, as the program's own requests to its host are made.
async function direct(host, calls) {
  const ping = () =>
    host.post("/call", {
      serverId: "unreal-mcp",
      tool: "ping_editor",
      arguments: {},
    });
  for (let i = 0; i < WARM; i++) await ping();
  const t = performance.now();
  for (let i = 0; i < calls; i++) {
    const a = await ping();
    if (a?.ok !== true) throw new Error(a?.error ?? "no answer");
  }
  return (performance.now() - t) / calls;
}

const editorPort = await freePort();
const url = `http://127.0.0.1:${editorPort}/mcp`;
const data = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-"));
// Whatever start fails, what did start is stopped: a stand-in editor left running would keep this
// process alive.
let editor, host, page;
try {
  editor = await startEditor(editorPort, { project: SAMPLE_PROJECT });
  host = await startHost();
  const connected = await host.post("/connect", {
    serverId: "unreal-mcp",
    transport: "http",
    url,
  });
  if (connected.ok !== true) throw new Error(`the second host did not connect: ${connected.error}`);
  const bundle = await pageBundle();
  page = await attach([PROGRAM], { XDG_DATA_HOME: data });
  for (let i = 0; i < 300; i++) {
    if ((await page.sync("return document.readyState").catch(() => "")) === "complete") break;
    await sleep(20);
  }
  const viaPage = [];
  const viaHost = [];
  const throughPage = async () => {
    // The program's host starts beside the window; its first answers may still be "unreachable".
    let got;
    for (let i = 0; i < 100; i++) {
      got = await page.async(`${bundle}\n${PAGE_SCRIPT}`, [url, CALLS, WARM]);
      if (!got.failed || !/unreachable/.test(got.failed)) break;
      await sleep(100);
    }
    if (got.failed) throw new Error(got.failed);
    return got.perCall;
  };
  for (let r = FIRST_PAIR; r < RUNS; r++) {
    let ours, theirs;
    if (r % 2 === 0) {
      ours = await throughPage();
      theirs = await direct(host, CALLS);
    } else {
      theirs = await direct(host, CALLS);
      ours = await throughPage();
    }
    if (r < 0) continue;
    viaPage.push(ours);
    viaHost.push(theirs);
  }
  const p = median(viaPage);
  const d = median(viaHost);
  const ratios = viaPage.map((x, i) => x / viaHost[i]);
  const ratio = median(ratios);
  console.log(`ping_editor, ${CALLS} sequential calls a round, ${RUNS} rounds alternating after a dropped first one (load ${os.loadavg()[0].toFixed(1)})`);
  console.log(`  callMcpTool in the program's window   ${p.toFixed(3)} ms per call (median)`);
  console.log(`  direct /call to a second MCP host     ${d.toFixed(3)} ms per call (median)`);
  console.log(
    `  ratio page/direct: ${ratio.toFixed(2)} (median of the rounds' ratios, ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}; goal <= ${GOAL})`,
  );
  if (ratio > GOAL && !SMOKE) process.exitCode = 1;
} finally {
  await page?.close();
  await host?.stop();
  await editor?.stop();
  fs.rmSync(data, { recursive: true, force: true });
}

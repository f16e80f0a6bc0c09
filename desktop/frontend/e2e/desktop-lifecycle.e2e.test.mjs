// The real program's life: a second launch hands its link over and ends, links reach every page, the main
// window comes back from hidden and minimised, keep-in-tray hides on close, and a close without it shuts
// down the MCP host that started at its first need (a fake host beside a copy of the program records the
// request) and ends the program.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { attach, PROGRAM, sleep, waitFor, within, xWindowInfo, xWindowTree } from "./desktop-driver.mjs";

const ORIGIN = "corvantis-app://localhost";
const NEW_LINK = "deep-link:received";

// A stand-in MCP host: records who it is and the raw bytes of every request, beside itself.
const FAKE_HOST = `
import net from "node:net";
import fs from "node:fs";
import path from "node:path";
const here = path.dirname(new URL(import.meta.url).pathname);
const port = Number(process.env.MCP_HOST_PORT);
fs.writeFileSync(path.join(here, "host.json"), JSON.stringify({ pid: process.pid, port, token: process.env.MCP_HOST_TOKEN ?? null }));
net.createServer((socket) => {
  const chunks = [];
  socket.on("data", (d) => {
    chunks.push(d);
    fs.writeFileSync(path.join(here, "requests.bin"), Buffer.concat(chunks));
  });
  socket.on("error", () => {});
}).listen(port, "127.0.0.1");
`;

// X windows whose title is exactly `title`, with their map state.
function xWindows(title) {
  const tree = xWindowTree();
  const found = [];
  for (const line of tree.split("\n")) {
    const m = line.match(/^\s+(0x[0-9a-f]+) "(.*)": /);
    if (m && m[2] === title) {
      const info = xWindowInfo(m[1]);
      if (info === null) continue;
      found.push({ id: m[1], state: (info.match(/Map State: (\w+)/) || [])[1] });
    }
  }
  return found;
}

function runOnce(program, args, env) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code, signal) => resolve({ code, signal, stderr: err }));
  });
}

const RECORD_LINKS = `
  window.__links = [];
  window.addEventListener("corvantis-native-event", (e) => {
    if (e.detail && e.detail.event === ${JSON.stringify(NEW_LINK)}) window.__links.push(e.detail.payload);
  });
  arguments[0](true);`;

test("second launch, links, keep-in-tray and the end of the program", { timeout: 180000 }, async (t) => {
  const source = process.env.CORVANTIS_E2E_PROGRAM || PROGRAM;
  assert.ok(fs.existsSync(source), `build the program first: ${source}`);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-lifecycle-"));
  // A copy of the program with its own resources folder, so that the MCP host it starts is our stand-in.
  const bin = path.join(tmp, "bin");
  fs.mkdirSync(path.join(bin, "resources", "mcp-host"), { recursive: true });
  const program = path.join(bin, "corvantis-desktop");
  fs.copyFileSync(source, program);
  fs.chmodSync(program, 0o755);
  const hostDir = path.join(bin, "resources", "mcp-host");
  fs.writeFileSync(path.join(hostDir, "server.mjs"), FAKE_HOST);
  const runtimeDir = path.join(tmp, "run");
  fs.mkdirSync(runtimeDir, { mode: 0o700 });
  const env = { ...process.env, XDG_DATA_HOME: path.join(tmp, "data"), XDG_RUNTIME_DIR: runtimeDir };
  delete env.WEBKIT_INSPECTOR_SERVER;

  const app = await attach(program, env);
  try {
    await waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the entry page");
    // The host starts at its first need; asking its port is one, and sends the host nothing.
    assert.equal((await app.call("get_mcp_host_port"))[0], "ok");
    const host = await waitFor(
      () => fs.existsSync(path.join(hostDir, "host.json")) && JSON.parse(fs.readFileSync(path.join(hostDir, "host.json"))),
      "the MCP host",
    );
    assert.ok(await app.run(RECORD_LINKS));
    const main = await app.wd("GET", "/window");

    // An orb window, whose page records links too.
    assert.deepEqual(
      await app.call("shell:window.create", { label: "orb", options: { url: "index.html", width: 330, height: 144, decorations: false, visible: true } }),
      ["ok", null],
    );
    const orb = await waitFor(async () => (await app.wd("GET", "/window/handles")).find((h) => h !== main), "the orb window");
    await app.wd("POST", "/window", { handle: orb });
    await waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the orb page");
    assert.ok(await app.run(RECORD_LINKS));
    await app.wd("POST", "/window", { handle: main });
    const mainWindows = xWindows("Corvantis");
    assert.equal(mainWindows.length, 1);
    const mainX = mainWindows[0].id;

    const link = "corvantis://auth/callback?code=abc&state=1";
    const cases = [
      { name: "no argument", args: [] },
      { name: "two arguments", args: [link, "corvantis://other"] },
      { name: "another scheme", args: ["https://example.com/auth/callback"] },
      { name: "not a URL", args: ["not a url"] },
      { name: "the link, from hidden", args: [link], before: "hide" },
      { name: "the same link, from minimised", args: [link], before: "minimise" },
    ];
    for (const c of cases) {
      await t.test(`second launch: ${c.name}`, async () => {
        if (c.before === "hide") {
          assert.deepEqual(await app.call("set_keep_in_tray", { enabled: true, openLabel: "Open", quitLabel: "Quit", tooltip: "Ready for your tasks" }), [
            "ok",
            null,
          ]);
          assert.deepEqual(await app.call("shell:window.close", { label: "main" }), ["ok", null]);
          await waitFor(() => xWindows("Corvantis")[0]?.state === "IsUnMapped", "the main window to hide");
        }
        if (c.before === "minimise") await app.wd("POST", "/window/minimize").catch(() => {});
        const second = await runOnce(program, c.args, env);
        assert.deepEqual([second.code, second.signal], [0, null], second.stderr);
        const windows = xWindows("Corvantis");
        assert.deepEqual(
          windows.map((w) => w.id),
          [mainX],
          "the second launch opened no window of its own",
        );
        await waitFor(() => xWindows("Corvantis")[0]?.state === "IsViewable", "the main window to be shown");
        await waitFor(() => app.run("arguments[0](document.hasFocus())"), "the main window to have the focus");
      });
    }

    await t.test("exactly the expected links reached every page", async () => {
      const expected = [[link], [link]];
      assert.deepEqual(await app.run("arguments[0](window.__links)"), expected);
      await app.wd("POST", "/window", { handle: orb });
      assert.deepEqual(await app.run("arguments[0](window.__links)"), expected);
      await app.wd("POST", "/window", { handle: main });
    });

    await t.test("close with keep-in-tray on hides, the orb and the MCP host stay", async () => {
      assert.deepEqual(await app.call("shell:window.close", { label: "main" }), ["ok", null]);
      await waitFor(() => xWindows("Corvantis")[0]?.state === "IsUnMapped", "the main window to hide");
      await sleep(500);
      assert.equal(app.program.exitCode, null);
      assert.doesNotThrow(() => process.kill(host.pid, 0), "the MCP host runs");
      assert.ok(!fs.existsSync(path.join(hostDir, "requests.bin")), "no request reached the host");
      assert.deepEqual((await app.wd("GET", "/window/handles")).length, 2);
    });

    await t.test("close with keep-in-tray off closes the orb, shuts the host down and ends the program", async () => {
      assert.deepEqual(await app.call("set_keep_in_tray", { enabled: false, openLabel: "", quitLabel: "", tooltip: "" }), ["ok", null]);
      const shown = await runOnce(program, [], env);
      assert.equal(shown.code, 0);
      await waitFor(() => xWindows("Corvantis")[0]?.state === "IsViewable", "the main window to be shown");
      await app.call("shell:window.close", { label: "main" }).catch(() => {});
      const end = await within(app.exited, 15000, "timeout");
      assert.deepEqual(end, { code: 0, signal: null }, app.stderr.join(""));
      const tokenLine = host.token === null ? "" : `X-Corvantis-Host-Token: ${host.token}\r\n`;
      const expected = `POST /shutdown HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\n${tokenLine}Content-Length: 0\r\nConnection: close\r\n\r\n`;
      assert.equal(fs.readFileSync(path.join(hostDir, "requests.bin"), "latin1"), expected);
      assert.throws(() => process.kill(host.pid, 0), "the MCP host has ended");
    });
  } finally {
    await app.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import net from "node:net";
import path from "node:path";
import { serveHttp, serveSse } from "./fixtures/fake-server.mjs";
import { startHost, stdioParams, textOf, alive, waitFor, waitGone } from "./support.mjs";

// The whole answer to bytes written on a connection of their own.
function rawRequest(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.end(text));
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    socket.on("error", reject);
  });
}

let host;
before(async () => {
  host = await startHost({ env: { SECRET_OF_THE_PROGRAM: "program-only-value" } });
});
after(async () => {
  await host?.stop();
});

test("only the program gets in: secret, Host and Origin are checked, no CORS", async (t) => {
  const cases = [
    ["no secret", { "x-corvantis-host-token": undefined }, /missing or wrong host token/],
    ["wrong secret", { "x-corvantis-host-token": "0".repeat(64) }, /missing or wrong host token/],
    ["secret of another length", { "x-corvantis-host-token": "short" }, /missing or wrong host token/],
    ["foreign Host", { Host: "evil.example:80" }, /wrong Host/],
    ["localhost instead of the address", { Host: `localhost:${host.port}` }, /wrong Host/],
    ["no Host", { Host: undefined }, /./],
    ["Origin of a web page", { Origin: "http://evil.example" }, /web pages/],
    ["Origin even with the right secret and Host", { Origin: `http://127.0.0.1:${host.port}` }, /web pages/],
  ];
  for (const [name, headers, error] of cases) {
    await t.test(name, async () => {
      const answer = await host.request("/connect", { serverId: "s", ...stdioParams() }, { headers });
      assert.ok(answer.status === 403 || answer.status === 400, `${answer.status} ${answer.text}`);
      if (answer.status === 403) {
        assert.equal(answer.json.ok, false);
        assert.match(answer.json.error, error);
      }
      assert.ok(!Object.keys(answer.headers).some((h) => h.startsWith("access-control-")));
    });
  }
  // Node's client sends one Host only, so these go out as raw bytes; the server keeps only the
  // first of several Host lines in req.headers.
  for (const [name, second] of [
    ["the right Host and then a foreign one", "evil.example:80"],
    ["the right Host twice", `127.0.0.1:${host.port}`],
  ]) {
    await t.test(name, async () => {
      const answer = await rawRequest(host.port, [
        "POST /tools HTTP/1.1",
        `Host: 127.0.0.1:${host.port}`,
        `Host: ${second}`,
        `x-corvantis-host-token: ${host.token}`,
        "Content-Type: application/json",
        "Content-Length: 18",
        "Connection: close",
        "",
        '{"serverId":"nil"}',
      ].join("\r\n"));
      assert.match(answer, /^HTTP\/1\.1 (403|400) /);
      if (answer.startsWith("HTTP/1.1 403")) assert.match(answer, /wrong Host/);
    });
  }
  await t.test("a preflight gets no CORS answer", async () => {
    const answer = await host.request("/call", undefined, {
      method: "OPTIONS",
      headers: { Origin: "http://evil.example", "Access-Control-Request-Method": "POST" },
    });
    assert.equal(answer.status, 403);
    assert.ok(!Object.keys(answer.headers).some((h) => h.startsWith("access-control-")));
  });
  await t.test("a refused /shutdown leaves the host running", async () => {
    const answer = await host.request("/shutdown", undefined, { headers: { "x-corvantis-host-token": "nope" } });
    assert.equal(answer.status, 403);
    assert.deepEqual(await host.post("/tools", { serverId: "nothing" }), {
      ok: false,
      error: "server not connected: nothing",
    });
  });
});

test("malformed requests are answered with a status and an error text", async () => {
  const cases = [
    ["/nowhere", { serverId: "a" }, 404, /unknown path \/nowhere/],
    ["/call", { tool: "echo" }, 400, /serverId is required/],
    ["/call", { serverId: "a" }, 400, /tool is required/],
    ["/call", { serverId: "a", tool: "x", arguments: [1] }, 400, /arguments must be an object/],
    ["/connect", { serverId: "a", transport: "ftp" }, 400, /transport must be/],
    ["/connect", { serverId: "a", transport: "http", url: "file:///etc/passwd" }, 400, /http or https/],
    ["/connect", { serverId: "a", transport: "stdio", command: "node", args: [1] }, 400, /args must be a list of texts/],
  ];
  for (const [path, body, status, error] of cases) {
    const answer = await host.request(path, body);
    assert.equal(answer.status, status, `${path} ${answer.text}`);
    assert.equal(answer.json.ok, false);
    assert.match(answer.json.error, error);
  }
  for (const raw of ["{bad}", "[1,2]", "null"]) {
    const answer = await host.request("/call", undefined, { raw });
    assert.equal(answer.status, 400, raw);
    assert.match(answer.json.error, /body (is not JSON|must be a JSON object)/);
  }
});

test("a stdio server: connect, calls, tool-list changes, order, disconnect", async (t) => {
  const id = "stdio-a";
  await t.test("a call before connect fails as not connected", async () => {
    assert.deepEqual(await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } }), {
      ok: false,
      error: `server not connected: ${id}`,
    });
  });

  const connected = await host.post("/connect", { serverId: id, ...stdioParams({ env: { GIVEN: "to-the-server" } }) });
  await t.test("connect returns the tools, instructions and a catalogue version", async () => {
    assert.equal(connected.ok, true, connected.error);
    assert.deepEqual(connected.tools.map((tool) => tool.name).sort(), ["add_tool", "echo", "env", "fail", "pid", "step"]);
    assert.equal(connected.tools.find((tool) => tool.name === "echo").description, "echoes");
    assert.equal(connected.instructions, "stdio-fake instructions");
    assert.match(connected.catalogVersion, /^[0-9a-f]{16}$/);
    assert.equal(connected.reused, false);
  });

  await t.test("results pass through unchanged, tool errors included", async () => {
    const answer = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "hé ✓" } });
    assert.equal(answer.ok, true);
    assert.deepEqual(answer.result, { content: [{ type: "text", text: '{"echoed":"hé ✓","server":"stdio-fake"}' }] });
    assert.equal(answer.catalogVersion, connected.catalogVersion);
    const failed = await host.post("/call", { serverId: id, tool: "fail", arguments: {} });
    assert.equal(failed.ok, true);
    assert.equal(failed.result.isError, true);
    assert.match(failed.result.content[0].text, /the tool broke/);
    const unknown = await host.post("/call", { serverId: id, tool: "no_such_tool", arguments: {} });
    assert.ok(unknown.ok === false || unknown.result.isError, JSON.stringify(unknown));
  });

  await t.test("the server gets the given environment but never the host's secret or the program's", async () => {
    const env = async (name) => textOf((await host.post("/call", { serverId: id, tool: "env", arguments: { name } })).result);
    assert.deepEqual(await env("GIVEN"), { value: "to-the-server" });
    assert.deepEqual(await env("MCP_HOST_TOKEN"), { value: null });
    assert.deepEqual(await env("SECRET_OF_THE_PROGRAM"), { value: null });
  });

  await t.test("a tool-list change gives a new catalogue version on the next call", async () => {
    const added = await host.post("/call", { serverId: id, tool: "add_tool", arguments: { name: "late_tool" } });
    assert.equal(added.ok, true);
    const next = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "after" } });
    assert.notEqual(next.catalogVersion, connected.catalogVersion);
    const listed = await host.post("/tools", { serverId: id });
    assert.equal(listed.catalogVersion, next.catalogVersion);
    assert.ok(listed.tools.some((tool) => tool.name === "late_tool"));
    const called = await host.post("/call", { serverId: id, tool: "late_tool", arguments: {} });
    assert.equal(called.result.content[0].text, "new");
  });

  await t.test("calls to one server run one at a time, in arrival order; connect meanwhile reuses it", async () => {
    const call = (stepId, ms, until) => host.post("/call", { serverId: id, tool: "step", arguments: { id: stepId, ms, until } });
    // The slow call runs until the test lets it end, so the probe and the later calls meet it running
    // however slowly they come.
    const release = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-mcp-step-")), "release");
    const slow = call("slow", 0, release);
    let probe;
    assert.ok(
      await waitFor(async () => {
        probe = await host.post("/connect", { serverId: id, ...stdioParams({ env: { GIVEN: "to-the-server" } }) });
        return probe.reused;
      }),
      JSON.stringify(probe),
    );
    assert.equal(probe.busy, "step");
    assert.ok(probe.tools.some((tool) => tool.name === "late_tool"));
    const fast = call("fast", 0);
    const burst = [1, 2, 3, 4].map((n) => call(`b${n}`, 20));
    fs.writeFileSync(release, "");
    const results = (await Promise.all([slow, fast, ...burst])).map((a) => textOf(a.result));
    fs.rmSync(path.dirname(release), { recursive: true, force: true });
    assert.ok(results.every((r) => !r.overlapped), JSON.stringify(results));
    const [slowRun, fastRun] = results;
    assert.ok(fastRun.order > slowRun.order, JSON.stringify(results));
    assert.deepEqual(new Set(results.map((r) => r.order)).size, results.length);
  });

  await t.test("connect to an idle live session keeps it", async () => {
    const pid = textOf((await host.post("/call", { serverId: id, tool: "pid", arguments: {} })).result).pid;
    const again = await host.post("/connect", { serverId: id, ...stdioParams({ env: { GIVEN: "to-the-server" } }) });
    assert.equal(again.reused, false);
    assert.equal(again.busy, undefined);
    const after = textOf((await host.post("/call", { serverId: id, tool: "pid", arguments: {} })).result).pid;
    assert.equal(after, pid);
  });

  await t.test("disconnect ends the session and its process; a call then is not connected", async () => {
    const pid = textOf((await host.post("/call", { serverId: id, tool: "pid", arguments: {} })).result).pid;
    assert.deepEqual(await host.post("/disconnect", { serverId: id }), { ok: true });
    assert.deepEqual(await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } }), {
      ok: false,
      error: `server not connected: ${id}`,
    });
    assert.ok(await waitGone(pid));
    assert.deepEqual(await host.post("/disconnect", { serverId: id }), { ok: true });
  });
});

test("a connect overtaken by a newer connect or a disconnect is discarded when it completes", async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-mcp-race-"));
  const cases = [
    {
      name: "a newer connect with another configuration stays live",
      overtake: async (id) => {
        const newer = await host.post("/connect", { serverId: id, ...stdioParams({ env: { WHICH: "newer" } }) });
        assert.equal(newer.ok, true, newer.error);
      },
      live: "newer",
    },
    {
      name: "a disconnect leaves the server disconnected",
      overtake: async (id) => assert.deepEqual(await host.post("/disconnect", { serverId: id }), { ok: true }),
      live: null,
    },
  ];
  try {
    for (const [n, c] of cases.entries()) {
      await t.test(c.name, async () => {
        const id = `race-${n}`;
        const gate = path.join(dir, `gate-${n}`);
        const older = host.post("/connect", { serverId: id, ...stdioParams({ env: { FIXTURE_GATE: gate, WHICH: "older" } }) });
        assert.ok(await waitFor(() => fs.existsSync(`${gate}.started`)), "the older server never started");
        const olderPid = Number(fs.readFileSync(`${gate}.started`, "utf8"));
        await c.overtake(id);
        fs.writeFileSync(gate, "");
        const answer = await older;
        assert.equal(answer.ok, false, JSON.stringify(answer));
        assert.match(answer.error, new RegExp(`^connect of ${id} was overtaken`));
        assert.ok(await waitGone(olderPid), "the discarded server still runs");
        const which = await host.post("/call", { serverId: id, tool: "env", arguments: { name: "WHICH" } });
        if (c.live) assert.deepEqual(textOf(which.result), { value: c.live });
        else assert.deepEqual(which, { ok: false, error: `server not connected: ${id}` });
        await host.post("/disconnect", { serverId: id });
      });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("a call that left for the server is never answered as not connected, whatever happens to the connection", async (t) => {
  const runs = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "mcp-runs-")), "runs.txt");
  const runsOf = (tool) => (fs.existsSync(runs) ? fs.readFileSync(runs, "utf8").split("\n").filter((line) => line.startsWith(tool)).length : 0);
  const connect = async (id) => {
    const answer = await host.post("/connect", { serverId: id, ...stdioParams({ env: { FIXTURE_RUNS: runs } }) });
    assert.equal(answer.ok, true, answer.error);
  };
  const call = (id, tool, args = {}) => host.post("/call", { serverId: id, tool, arguments: args });

  await t.test("a server that ends during the call: the tool may have run", async () => {
    await connect("lost-a");
    const answer = await call("lost-a", "record_and_exit");
    assert.equal(answer.ok, false);
    assert.match(answer.error, /^server connection lost during the call: lost-a \(.+\); the tool may have run$/);
    assert.equal(runsOf("record_and_exit"), 1);
    assert.match((await call("lost-a", "echo", { message: "x" })).error, /^server not connected: lost-a/);
  });

  await t.test("an answer of 12 MB arrives whole and the server stays", async () => {
    await connect("big-a");
    const pid = textOf((await call("big-a", "pid")).result).pid;
    const answer = await call("big-a", "big_answer", { mb: 12 });
    assert.equal(answer.ok, true, answer.error);
    assert.equal(answer.result.content[0].text.length, 12 * 1024 * 1024);
    assert.equal(runsOf("big_answer 12"), 1);
    assert.equal(textOf((await call("big-a", "pid")).result).pid, pid);
  });

  await t.test("an answer past the host's bound is refused with its reason; the tool ran once", async () => {
    await connect("big-b");
    const answer = await call("big-b", "big_answer", { mb: 70 });
    assert.equal(answer.ok, false);
    assert.equal(
      answer.error,
      "server connection lost during the call: big-b (the server's answer was larger than 64 MB, the most the host reads); the tool may have run",
    );
    assert.equal(runsOf("big_answer 70"), 1);
  });
});

test("a stdio server that cannot start fails the connect with what it said", async () => {
  const answer = await host.post("/connect", {
    serverId: "broken",
    transport: "stdio",
    command: process.execPath,
    args: ["-e", "console.error('missing licence'); process.exit(3)"],
  });
  assert.equal(answer.ok, false);
  assert.match(answer.error, /missing licence/);
  const missing = await host.post("/connect", { serverId: "broken", transport: "stdio", command: "/no/such/program", args: [] });
  assert.equal(missing.ok, false);
  assert.deepEqual(await host.post("/tools", { serverId: "broken" }), { ok: false, error: "server not connected: broken" });
});

test("a Streamable HTTP server: connect, call, lost server, disconnect", async (t) => {
  const remote = await serveHttp("http-fake");
  const id = "http-a";
  try {
    const connected = await host.post("/connect", { serverId: id, transport: "http", url: remote.url, headers: { "X-Api-Key": "header-secret-value" } });
    assert.equal(connected.ok, true, connected.error);
    assert.ok(connected.tools.some((tool) => tool.name === "echo"));
    assert.equal(connected.instructions, "http-fake instructions");

    await t.test("calls pass through and the catalogue follows changes", async () => {
      const answer = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "over http" } });
      assert.deepEqual(textOf(answer.result), { echoed: "over http", server: "http-fake" });
      await host.post("/call", { serverId: id, tool: "add_tool", arguments: { name: "http_late" } });
      const next = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } });
      assert.notEqual(next.catalogVersion, connected.catalogVersion);
    });

    await t.test("a server that forgot the session is reported as not connected, and connect recovers", async () => {
      remote.sessions.clear();
      const lost = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } });
      assert.equal(lost.ok, false);
      assert.match(lost.error, /^server not connected: http-a/);
      const again = await host.post("/connect", { serverId: id, transport: "http", url: remote.url, headers: { "X-Api-Key": "header-secret-value" } });
      assert.equal(again.ok, true, again.error);
      const answer = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "back" } });
      assert.equal(answer.ok, true);
    });

    await t.test("disconnect then call fails as not connected", async () => {
      assert.deepEqual(await host.post("/disconnect", { serverId: id }), { ok: true });
      const answer = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } });
      assert.deepEqual(answer, { ok: false, error: `server not connected: ${id}` });
    });

    await t.test("a server that is gone is not connected after the call", async () => {
      await host.post("/connect", { serverId: id, transport: "http", url: remote.url });
      await remote.close();
      const answer = await host.post("/call", { serverId: id, tool: "echo", arguments: { message: "x" } });
      assert.equal(answer.ok, false);
      assert.match(answer.error, /^server not connected: http-a/);
      const refused = await host.post("/connect", { serverId: id, transport: "http", url: remote.url });
      assert.equal(refused.ok, false);
    });
  } finally {
    await remote.close().catch(() => {});
  }
});

test("a server that only speaks SSE is reached through the SSE fallback", async () => {
  const old = await serveSse("sse-fake");
  try {
    const connected = await host.post("/connect", { serverId: "old", transport: "http", url: old.url });
    assert.equal(connected.ok, true, connected.error);
    assert.equal(connected.instructions, "sse-fake instructions");
    const answer = await host.post("/call", { serverId: "old", tool: "echo", arguments: { message: "via sse" } });
    assert.deepEqual(textOf(answer.result), { echoed: "via sse", server: "sse-fake" });
    assert.match(host.output, /old: connected over sse/);
    await host.post("/disconnect", { serverId: "old" });
  } finally {
    await old.close();
  }
});

test("accounts: nothing to export without a sign-in; forget answers", async () => {
  assert.deepEqual(await host.post("/export-account", { serverId: "remote" }), { ok: false, error: "no_account" });
  assert.deepEqual(await host.post("/forget-account", { serverId: "remote" }), { ok: true });
});

test("the log names paths and servers but never secrets, headers or environment values", () => {
  const log = host.output;
  assert.match(log, /mcp-host listening on 127\.0\.0\.1:/);
  assert.match(log, /POST \/call 200/);
  for (const secret of [host.token, "header-secret-value", "to-the-server", "program-only-value", "hé ✓"])
    assert.ok(!log.includes(secret), `the log shows ${secret}`);
});

test("/shutdown answers, ends the host and the servers it started", async () => {
  // Started inside the caller's process group: the host ends its servers but leaves that group alone
  // (a clean exit, not the group's SIGKILL).
  const own = await startHost();
  const connected = await own.post("/connect", { serverId: "s", ...stdioParams() });
  assert.equal(connected.ok, true, connected.error);
  const pid = textOf((await own.post("/call", { serverId: "s", tool: "pid", arguments: {} })).result).pid;
  const answer = await own.request("/shutdown", undefined, { method: "POST", headers: { "Content-Length": "0" } });
  assert.equal(answer.status, 200);
  assert.deepEqual(await own.exited, { code: 0, signal: null });
  assert.ok(await waitGone(pid));
});

test("a host leading its own group ends every server it started, even one that outlives its input", async (t) => {
  const ways = [
    ["/shutdown", (own) => own.request("/shutdown", undefined, { method: "POST", headers: { "Content-Length": "0" } })],
    ["SIGTERM", (own) => own.child.kill("SIGTERM")],
  ];
  for (const [name, end] of ways) {
    await t.test(name, async () => {
      const own = await startHost({ ownGroup: true });
      let pid;
      try {
        const connected = await own.post("/connect", { serverId: "s", ...stdioParams({ env: { FIXTURE_STUBBORN: "1" } }) });
        assert.equal(connected.ok, true, connected.error);
        pid = textOf((await own.post("/call", { serverId: "s", tool: "pid", arguments: {} })).result).pid;
        await end(own);
        await own.exited;
        assert.ok(await waitGone(pid), "the server outlived the host");
      } finally {
        await own.stop();
        if (pid && alive(pid)) process.kill(pid, "SIGKILL");
      }
    });
  }
});

test("the host refuses to start without its secret", async () => {
  const { spawnSync } = await import("node:child_process");
  const { HOST_DIR } = await import("./support.mjs");
  const run = spawnSync(process.execPath, ["server.mjs"], {
    cwd: HOST_DIR,
    env: { PATH: process.env.PATH, MCP_HOST_PORT: "1" },
    encoding: "utf8",
    timeout: 10000,
  });
  assert.equal(run.status, 2);
  assert.match(run.stdout, /MCP_HOST_TOKEN is not set/);
});

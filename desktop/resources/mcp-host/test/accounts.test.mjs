import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { ACCESS_TOKEN, serveProtected } from "./fixtures/oauth-server.mjs";
import { FIXTURES, startHost, textOf } from "./support.mjs";

test("a remote server's sign-in: connect through the browser, export, keep across disconnects, forget", async (t) => {
  const remote = await serveProtected();
  const host = await startHost({ env: { MCP_HOST_BROWSER: path.join(FIXTURES, "browser.mjs") } });
  const params = { serverId: "connector", transport: "http", url: remote.url };
  try {
    const connected = await host.post("/connect", params);
    assert.equal(connected.ok, true, connected.error);
    assert.ok(connected.tools.some((tool) => tool.name === "echo"));
    assert.deepEqual(remote.counts, { authorize: 1, register: 1, token: 1 });
    const called = await host.post("/call", { serverId: "connector", tool: "echo", arguments: { message: "signed in" } });
    assert.equal(textOf(called.result).echoed, "signed in");

    await t.test("the account is exported with its client and discovery", async () => {
      const account = await host.post("/export-account", { serverId: "connector" });
      assert.equal(account.ok, true);
      assert.equal(account.tokens.access_token, ACCESS_TOKEN);
      assert.equal(account.clientInformation.client_id, "registered-client");
      assert.equal(account.discovery.authorizationServerUrl.replace(/\/$/, ""), new URL(remote.url).origin);
    });

    await t.test("a reconnect after a disconnect needs no new sign-in", async () => {
      await host.post("/disconnect", { serverId: "connector" });
      const again = await host.post("/connect", params);
      assert.equal(again.ok, true, again.error);
      assert.equal(remote.counts.authorize, 1);
    });

    await t.test("forgetting drops the account", async () => {
      assert.deepEqual(await host.post("/forget-account", { serverId: "connector" }), { ok: true });
      assert.deepEqual(await host.post("/export-account", { serverId: "connector" }), { ok: false, error: "no_account" });
    });

    await t.test("the log shows no token", () => {
      assert.match(host.output, /connector: connected over http/);
      for (const secret of [ACCESS_TOKEN, "the-code", "the-refresh-token"]) assert.ok(!host.output.includes(secret), secret);
    });
  } finally {
    await host.stop();
    await remote.close();
  }
});

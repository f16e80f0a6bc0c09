import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startStandin } from "../src/server.mjs";

let standin;
before(async () => {
  standin = await startStandin({ port: 0, tokens: { "tok-ana": "ana", "tok-bob": "bob" } });
});
after(() => standin.close());

function call(p, { method = "GET", body, token = "tok-ana" } = {}) {
  const headers = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers["content-type"] = "application/json";
  return fetch(`${standin.url}${p}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
}

test("the catalogue names every kind of connector, with env keys and a secret one", async () => {
  const { servers } = await (await call("/api/mcp/catalog")).json();
  assert.deepEqual(
    servers.map((s) => s.id),
    ["unreal-mcp", "epic-mcp", "blender", "revit", "autodesk-revit", "houdini", "canva"],
  );
  assert.ok(servers.every((s) => Array.isArray(s.env_keys)));
  assert.ok(servers.find((s) => s.id === "houdini").env_keys.some((k) => k.secret === true));
  assert.match(servers.find((s) => s.id === "canva").url, /^https:\/\//);
  assert.equal((await call("/api/mcp/catalog", { token: "nope" })).status, 401);
});

test("a connector account is adopted per user, read back and removed", async () => {
  const id = encodeURIComponent("canva");
  assert.deepEqual(await (await call(`/api/connectors/${id}`)).json(), { id: "canva", connected: false });
  const refused = await call(`/api/connectors/${id}/adopt`, { method: "POST", body: { tokens: {} } });
  assert.equal(refused.status, 422);
  const adopted = await call(`/api/connectors/${id}/adopt`, { method: "POST", body: { tokens: { access_token: "a" }, clientInformation: {}, discovery: {} } });
  assert.equal(adopted.status, 200);
  assert.equal((await (await call(`/api/connectors/${id}`)).json()).connected, true);
  assert.equal((await (await call(`/api/connectors/${id}`, { token: "tok-bob" })).json()).connected, false);
  assert.equal((await call(`/api/connectors/${id}`, { method: "DELETE" })).status, 200);
  assert.equal((await (await call(`/api/connectors/${id}`)).json()).connected, false);
});

test("sync-tools posts are recorded, and chosen failures answer their status and body", async () => {
  const body = { session_id: "s1", servers: [{ server_id: "unreal-mcp", caps_hash: "0123456789abcdef", tools: [] }] };
  assert.equal((await call("/api/mcp/sync-tools", { method: "POST", body })).status, 200);
  assert.deepEqual(standin.state.connectors.syncPosts.at(-1), { user: "ana", body });

  standin.state.connectors.failures = { syncTools: { status: 500, body: "x".repeat(400) }, catalog: 503, account: 502 };
  const failed = await call("/api/mcp/sync-tools", { method: "POST", body });
  assert.deepEqual([failed.status, (await failed.text()).length], [500, 400]);
  assert.equal(standin.state.connectors.syncPosts.length, 2);
  assert.equal((await call("/api/mcp/catalog")).status, 503);
  assert.equal((await call("/api/connectors/canva")).status, 502);
  standin.state.connectors.failures = {};
});

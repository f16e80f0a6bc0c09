import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startStandin } from "../src/server.mjs";

let standin;
before(async () => {
  standin = await startStandin({ port: 0, tokens: { "tok-ana": "ana", "tok-bob": "bob", "tok-cy": "cy" } });
});
after(() => standin.close());

function call(p, { method = "GET", body, token = "tok-ana" } = {}) {
  const headers = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers["content-type"] = "application/json";
  return fetch(`${standin.url}${p}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
}

async function json(p, options) {
  const res = await call(p, options);
  return { status: res.status, body: await res.json() };
}

function upload(p, { bytes = Buffer.from([0xff, 0xd8, 0xff, 0xd9]), type = "image/jpeg", field = "file", token = "tok-ana" } = {}) {
  const form = new FormData();
  form.append(field, new Blob([bytes], { type }), "avatar.jpg");
  return fetch(`${standin.url}${p}`, { method: "POST", headers: { authorization: `Bearer ${token}` }, body: form });
}

test("the persona starts at its defaults, keeps what is saved per user and refuses values outside its lists", async () => {
  const defaults = { preferred_name: null, greeting: null, tone: "default", verbosity: "default", humor: "default", voice_id: null, orb_accent: null };
  assert.deepEqual((await json("/api/user/assistant-profile")).body, defaults);
  const saved = await json("/api/user/assistant-profile", { method: "PUT", body: { ...defaults, preferred_name: " Ana ", tone: "casual", greeting: "" } });
  assert.deepEqual(saved, { status: 200, body: { ...defaults, preferred_name: "Ana", tone: "casual" } });
  assert.equal((await json("/api/user/assistant-profile")).body.tone, "casual");
  assert.equal((await json("/api/user/assistant-profile", { token: "tok-bob" })).body.tone, "default");
  const refused = [
    { humor: "loud" },
    { preferred_name: "x".repeat(41) },
    { greeting: "x".repeat(141) },
    { verbosity: 3 },
  ];
  for (const body of refused) assert.equal((await call("/api/user/assistant-profile", { method: "PUT", body })).status, 422, JSON.stringify(body));
  assert.equal((await json("/api/user/assistant-profile")).body.preferred_name, "Ana");
  assert.equal((await call("/api/user/assistant-profile", { token: "nope" })).status, 401);
});

test("memories are added, edited, deleted and switched off within their limits", async () => {
  const start = await json("/api/user/memories", { token: "tok-bob" });
  assert.deepEqual(start.body, { enabled: true, memories: [], limit: 40, max_text_chars: 280 });
  const added = await json("/api/user/memories", { method: "POST", body: { text: "  I model in metres " }, token: "tok-bob" });
  assert.deepEqual(added.body.memories.map((m) => m.text), ["I model in metres"]);
  const id = added.body.memories[0].id;
  for (const text of ["x", " y ", "z".repeat(281), 5]) {
    assert.equal((await call("/api/user/memories", { method: "POST", body: { text }, token: "tok-bob" })).status, 422, String(text));
  }
  const edited = await json(`/api/user/memories/${encodeURIComponent(id)}`, { method: "PATCH", body: { text: "I model in centimetres" }, token: "tok-bob" });
  assert.deepEqual(edited.body.memories, [{ id, text: "I model in centimetres" }]);
  assert.equal((await call(`/api/user/memories/${id}`, { method: "PATCH", body: { text: "a" }, token: "tok-bob" })).status, 422);
  // An id that names no memory, malformed percent-encoding included, is not found.
  for (const [method, tail] of [["DELETE", "unknown"], ["DELETE", "%E0%A4%A"], ["PATCH", "%"]]) {
    const res = await json(`/api/user/memories/${tail}`, { method, body: method === "PATCH" ? { text: "some text" } : undefined, token: "tok-bob" });
    assert.deepEqual(res, { status: 404, body: { detail: "memory_not_found" } }, `${method} ${tail}`);
  }
  assert.deepEqual((await json("/api/user/memories/settings", { method: "PUT", body: { enabled: false }, token: "tok-bob" })).body.enabled, false);
  assert.equal((await call("/api/user/memories/settings", { method: "PUT", body: { enabled: "no" }, token: "tok-bob" })).status, 422);
  assert.deepEqual((await json(`/api/user/memories/${id}`, { method: "DELETE", token: "tok-bob" })).body.memories, []);
  // Another user's list is untouched.
  assert.deepEqual((await json("/api/user/memories")).body.memories, []);
});

test("a full memory list refuses another, and a deletion makes room", async () => {
  // The limits are those of the user's first request.
  standin.state.profiles.memoryLimit = 2;
  const first = await json("/api/user/memories", { token: "tok-cy" });
  standin.state.profiles.memoryLimit = 40;
  assert.equal(first.body.limit, 2);
  for (const text of ["first fact", "second fact"]) await call("/api/user/memories", { method: "POST", body: { text }, token: "tok-cy" });
  const refused = await json("/api/user/memories", { method: "POST", body: { text: "third fact" }, token: "tok-cy" });
  assert.deepEqual(refused, { status: 409, body: { detail: "memory_limit_reached" } });
  const { memories } = (await json("/api/user/memories", { token: "tok-cy" })).body;
  await call(`/api/user/memories/${memories[0].id}`, { method: "DELETE", token: "tok-cy" });
  const added = await json("/api/user/memories", { method: "POST", body: { text: "third fact" }, token: "tok-cy" });
  assert.deepEqual(added.body.memories.map((m) => m.text), ["second fact", "third fact"]);
});

test("chosen failures answer their status and leave the data as it was", async () => {
  const { profiles } = standin.state;
  profiles.failures = { persona: 503, memories: 500 };
  try {
    assert.equal((await call("/api/user/assistant-profile")).status, 503);
    assert.equal((await call("/api/user/memories", { method: "POST", body: { text: "kept out" } })).status, 500);
  } finally {
    profiles.failures = {};
  }
  assert.deepEqual((await json("/api/user/memories")).body.memories, []);
});

test("a profile picture upload answers an address that serves the picture without a token", async () => {
  const bytes = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 0xff, 0xd9]);
  const res = await upload("/api/avatar/upload", { bytes });
  assert.equal(res.status, 200);
  const { url } = await res.json();
  assert.ok(url.startsWith(`${standin.url}/avatars/`), url);
  const picture = await fetch(url);
  assert.deepEqual([picture.status, picture.headers.get("content-type")], [200, "image/jpeg"]);
  assert.deepEqual(Buffer.from(await picture.arrayBuffer()), bytes);
  assert.deepEqual(standin.state.profiles.uploads.at(-1), { user: "ana", target: "user", filename: "avatar.jpg", type: "image/jpeg", bytes: bytes.length });

  const agent = await upload("/api/avatar/agent/0123456789abcdef012345678", { type: "image/png" });
  assert.equal(agent.status, 200);
  assert.equal(standin.state.profiles.uploads.at(-1).target, "agent:0123456789abcdef012345678");

  const refusals = [
    ["/api/avatar/upload", { type: "text/plain" }, 415],
    ["/api/avatar/upload", { field: "photo" }, 422],
    ["/api/avatar/upload", { bytes: Buffer.alloc(0) }, 422, "image_empty"],
    ["/api/avatar/upload", { bytes: Buffer.alloc(5 * 1024 * 1024 + 1) }, 413, "image_too_large"],
    ["/api/avatar/agent/..%2Fx", {}, 422],
    ["/api/avatar/agent/%E0%A4%A", {}, 404, "agent_not_found"],
    ["/api/avatar/upload", { token: "nope" }, 401],
  ];
  for (const [p, options, status, detail] of refusals) {
    const res = await upload(p, options);
    const label = `${p} ${JSON.stringify({ ...options, bytes: options.bytes?.length })}`;
    assert.equal(res.status, status, label);
    if (detail) assert.equal((await res.json()).detail, detail, label);
  }
  assert.equal((await fetch(`${standin.url}/avatars/${"0".repeat(32)}`)).status, 404);
  assert.equal((await fetch(`${standin.url}/avatars/../health`)).status, 200, "a path outside the pictures is not one of them");

  standin.state.profiles.failures = { avatar: 500, avatarBody: { error: "storage offline" } };
  try {
    const failed = await upload("/api/avatar/upload");
    assert.deepEqual([failed.status, await failed.json()], [500, { error: "storage offline" }]);
  } finally {
    standin.state.profiles.failures = {};
  }
});

test("browser pages of the program may send memory edits (PATCH) across origins", async () => {
  const res = await fetch(`${standin.url}/api/user/memories/x`, {
    method: "OPTIONS",
    headers: { origin: "http://127.0.0.1:5173", "access-control-request-method": "PATCH" },
  });
  assert.equal(res.status, 204);
  assert.match(res.headers.get("access-control-allow-methods"), /\bPATCH\b/);
});

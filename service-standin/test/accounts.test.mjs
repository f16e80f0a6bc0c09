import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startStandin } from "../src/server.mjs";
import { accountsFromEnv, DEFAULT_ACCOUNT } from "../src/auth.mjs";

let standin;
before(async () => {
  standin = await startStandin({ port: 0, tokens: {}, accounts: { "ana@example.test": "s3cret-pass" } });
});
after(() => standin.close());

function post(p, body, token) {
  const headers = { "content-type": "application/json" };
  if (token) headers.authorization = `Bearer ${token}`;
  return fetch(`${standin.url}${p}`, { method: "POST", headers, body: JSON.stringify(body) });
}
const get = (p, token) => fetch(`${standin.url}${p}`, { headers: { authorization: `Bearer ${token}` } });
const signIn = (email = "ana@example.test", password = "s3cret-pass") => post("/auth/token", { grant_type: "password", email, password });

describe("sign-in tokens", () => {
  test("a password grant gives tokens the API accepts; wrong credentials and unknown accounts get the same 401", async () => {
    const r = await signIn(" ANA@example.test ");
    assert.equal(r.status, 200);
    const session = await r.json();
    assert.deepEqual(Object.keys(session), ["access_token", "refresh_token", "token_type", "expires_in", "email"]);
    assert.equal(session.email, "ana@example.test");
    assert.equal((await get("/api/norwenthal/conversations", session.access_token)).status, 200);
    const wrong = await (await signIn("ana@example.test", "nope")).json();
    const unknown = await (await signIn("bob@example.test", "s3cret-pass")).json();
    assert.deepEqual(wrong, unknown);
    assert.match(wrong.detail, /NotAuthorizedException/);
    assert.equal((await post("/auth/token", { grant_type: "magic" })).status, 400);
  });

  test("a refresh rotates the refresh token; expired access tokens are 401; a revoked session cannot refresh", async () => {
    const first = await (await signIn()).json();
    standin.state.auth.expireAccessTokens();
    assert.equal((await get("/api/norwenthal/conversations", first.access_token)).status, 401);
    const renewed = await post("/auth/token", { grant_type: "refresh_token", refresh_token: first.refresh_token });
    assert.equal(renewed.status, 200);
    const second = await renewed.json();
    assert.notEqual(second.access_token, first.access_token);
    assert.equal((await get("/api/norwenthal/conversations", second.access_token)).status, 200);
    const reused = await post("/auth/token", { grant_type: "refresh_token", refresh_token: first.refresh_token });
    assert.equal(reused.status, 401);
    assert.match((await reused.json()).detail, /Invalid Refresh Token/);
    await post("/auth/revoke", { refresh_token: second.refresh_token });
    assert.equal((await get("/api/norwenthal/conversations", second.access_token)).status, 401);
    assert.equal((await post("/auth/token", { grant_type: "refresh_token", refresh_token: second.refresh_token })).status, 401);
  });

  test("accounts come from the environment, else one development account with a random password", () => {
    assert.deepEqual(accountsFromEnv("a@x.test:pw1, B@x.test:p:w2"), { "a@x.test": "pw1", "b@x.test": "p:w2" });
    const one = accountsFromEnv("");
    const two = accountsFromEnv(undefined);
    assert.deepEqual(Object.keys(one), [DEFAULT_ACCOUNT]);
    assert.ok(one[DEFAULT_ACCOUNT].length >= 12);
    assert.notEqual(one[DEFAULT_ACCOUNT], two[DEFAULT_ACCOUNT]);
  });
});

describe("images and background tasks", () => {
  test("an image is made, described and served to its owner only", async () => {
    const { access_token: token } = await (await signIn()).json();
    const made = await post("/api/norwenthal/images", { prompt: "a <red> bike", session_id: "s1" }, token);
    assert.equal(made.status, 200);
    const { image_id: id, download_url: url } = await made.json();
    assert.match(id, /^img-[0-9a-f]{16}$/);
    assert.equal(url, `${standin.url}/api/norwenthal/images/${id}/file`);
    const file = await get(`/api/norwenthal/images/${id}/file`, token);
    assert.equal(file.headers.get("content-type"), "image/svg+xml");
    const svg = await file.text();
    assert.match(svg, /a &lt;red&gt; bike/);
    assert.equal((await get(`/api/norwenthal/images/${id}`, token)).status, 200);
    assert.equal((await post("/api/norwenthal/images", { prompt: "  " }, token)).status, 422);
    const busy = await post("/api/norwenthal/images", { prompt: "x [image-fail]" }, token);
    assert.equal(busy.status, 503);
    assert.equal((await busy.json()).detail.code, "image_generation_busy");
  });

  test("a task goes queued, running, completed as it is polled; the same idempotency key gives the same task", async () => {
    const { access_token: token } = await (await signIn()).json();
    const send = (body, key) =>
      fetch(`${standin.url}/api/background-agent/tasks`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${token}`, "idempotency-key": key },
        body: JSON.stringify(body),
      });
    const r = await send({ instruction: "Summarise my week", client: "desktop", conversation_id: "c-1" }, "corv-1");
    const answer = await r.json();
    assert.equal(answer.lane, "now");
    assert.equal(answer.chat_saved, true);
    assert.equal(answer.task.status, "queued");
    const again = await (await send({ instruction: "Summarise my week", client: "desktop" }, "corv-1")).json();
    assert.equal(again.task.id, answer.task.id);
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await (await get(`/api/background-agent/tasks/${answer.task.id}`, token)).json()).status);
    assert.deepEqual(statuses, ["running", "completed", "completed"]);
    const done = await (await get(`/api/background-agent/tasks/${answer.task.id}`, token)).json();
    assert.equal(done.result, "Finished: Summarise my week");
    const short = await send({ instruction: "hi" }, "corv-2");
    assert.equal(short.status, 422);
    assert.deepEqual(await short.json(), { detail: "instruction_too_short" });
    assert.equal((await get("/api/background-agent/tasks/nope", token)).status, 404);
  });
});

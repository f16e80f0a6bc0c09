// The download host the stand-in plays for `./dev run`: no newer release unless one is offered, and an
// offered release signed as the program's update check requires (its key's public half, the package's
// digest, the trusted comment naming version, platform and file). Also through main.mjs, whose key file
// is what `./dev run` gives the program.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { startStandin } from "../src/server.mjs";
import { offeredVersion, platformKey } from "../src/updateFeed.mjs";
import { minisignKey } from "../src/updateSigning.mjs";

const MAIN = fileURLToPath(new URL("../src/main.mjs", import.meta.url));
const decode = (b64) => Buffer.from(b64, "base64");

/** Checks a manifest's package as the program does; its signed facts, or a thrown reason. */
function verify(pubkey, bytes, signature) {
  const keyLine = decode(decode(pubkey).toString().split("\n")[1]);
  const [, sigLine, commentLine, globalLine] = decode(signature).toString().split("\n");
  const sig = decode(sigLine);
  assert.deepEqual(sig.subarray(2, 10), keyLine.subarray(2, 10), "signed with this key's id");
  const pub = crypto.createPublicKey({ key: Buffer.concat([Buffer.from("302a300506032b6570032100", "hex"), keyLine.subarray(10)]), format: "der", type: "spki" });
  const digest = crypto.createHash("blake2b512").update(bytes).digest();
  assert.ok(crypto.verify(null, digest, pub, sig.subarray(10)), "the package's digest is signed");
  const comment = commentLine.replace(/^trusted comment: /, "");
  assert.ok(crypto.verify(null, Buffer.concat([sig.subarray(10), Buffer.from(comment)]), pub, decode(globalLine)), "the comment is signed");
  return Object.fromEntries(comment.split(/[ \t]+/).map((w) => w.split(/:(.*)/s).slice(0, 2)));
}

async function release(base) {
  const res = await fetch(`${base}/downloads/desktop/latest.json?channel=stable`, { headers: { accept: "application/json" } });
  if (res.status !== 200) return { status: res.status };
  const manifest = await res.json();
  const entry = manifest.platforms[platformKey()];
  const pkg = await fetch(entry.url);
  return { status: 200, manifest, entry, bytes: Buffer.from(await pkg.arrayBuffer()), packageStatus: pkg.status };
}

test("without an offered version the host publishes nothing newer, and serves no package", async (t) => {
  const standin = await startStandin({ port: 0 });
  t.after(() => standin.close());
  assert.equal((await release(standin.url)).status, 204);
  assert.equal((await fetch(`${standin.url}/downloads/desktop/corvantis_0.1.49_amd64.deb`)).status, 404);
  assert.equal((await fetch(`${standin.url}/downloads/desktop/latest.json`, { method: "POST" })).status, 404);
});

test("an offered version is one package for this platform, signed for that release and file", async (t) => {
  const key = minisignKey();
  const standin = await startStandin({ port: 0, updates: { key, version: "9.1.0" } });
  t.after(() => standin.close());
  const got = await release(standin.url);
  assert.equal(got.manifest.version, "9.1.0");
  assert.deepEqual(Object.keys(got.manifest.platforms), [platformKey()]);
  assert.ok(got.entry.url.startsWith(`${standin.url}/downloads/desktop/`), "the package stays on the stand-in");
  assert.equal(got.packageStatus, 200);
  const file = new URL(got.entry.url).pathname.split("/").at(-1);
  assert.match(file, /^corvantis_9\.1\.0_\w+\.deb$/);
  const facts = verify(key.pubkey, got.bytes, got.entry.signature);
  assert.deepEqual([facts.version, facts.platform, facts.file], ["9.1.0", platformKey(), file]);
  assert.throws(() => verify(minisignKey().pubkey, got.bytes, got.entry.signature), "another key does not verify it");
  assert.throws(() => verify(key.pubkey, Buffer.concat([got.bytes, Buffer.from("x")]), got.entry.signature), "changed bytes do not verify");
});

test("the offered version is read as the program reads one", () => {
  const cases = [
    [undefined, null],
    ["", null],
    ["  ", null],
    ["2.0.0", "2.0.0"],
    ["v2.0.0", "2.0.0"],
    ["2.0.0-beta.1", "2.0.0-beta.1"],
  ];
  for (const [given, read] of cases) assert.equal(offeredVersion(given), read, String(given));
  for (const bad of ["1", "2.0", "newer", "2.0.0.1"]) assert.throws(() => offeredVersion(bad), /semantic version/, bad);
  assert.equal(platformKey("x64"), "linux-x86_64");
  assert.equal(platformKey("arm64"), "linux-aarch64");
});

test("main.mjs offers the version of its switch, signed with the key whose public half it writes out", async (t) => {
  const { CORVANTIS_STANDIN_ACCOUNTS: _a, XDG_RUNTIME_DIR: _r, ...env } = process.env;
  const child = spawn(process.execPath, [MAIN, "--port", "0"], { env: { ...env, CORVANTIS_STANDIN_UPDATE_VERSION: "7.0.0" }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const ended = new Promise((resolve) => child.once("exit", resolve));
  t.after(async () => {
    if (child.exitCode === null) child.kill("SIGTERM");
    await ended;
  });
  const limit = Date.now() + Math.max(60_000, 4 * Number(process.env.CORVANTIS_TEST_WAIT_MS || 0));
  while (!/stand-in on (\S+)/.test(output)) {
    assert.ok(Date.now() < limit && child.exitCode === null, `the stand-in did not start:\n${output}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const base = /stand-in on (\S+)/.exec(output)[1];
  const keyFile = /its public half is in (.+)\n/.exec(output)[1];
  assert.match(output, /the download host offers version 7\.0\.0/);
  assert.equal(fs.statSync(keyFile).mode & 0o777, 0o600);
  const got = await release(base);
  assert.equal(verify(fs.readFileSync(keyFile, "utf8").trim(), got.bytes, got.entry.signature).version, "7.0.0");
  child.kill("SIGTERM");
  await ended;
  assert.equal(fs.existsSync(keyFile), false, "the key file goes with its run");
});

test("main.mjs refuses a switch that names no version", async () => {
  const { CORVANTIS_STANDIN_ACCOUNTS: _a, ...env } = process.env;
  const child = spawn(process.execPath, [MAIN, "--port", "0", "--update-version", "newer"], { env, stdio: ["ignore", "ignore", "pipe"] });
  let err = "";
  child.stderr.on("data", (d) => (err += d));
  const code = await new Promise((resolve) => child.once("exit", resolve));
  assert.notEqual(code, 0);
  assert.match(err, /must be a semantic version, not "newer"/);
});

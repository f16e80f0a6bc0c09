// The update road in the real program under X, against a loopback release server with a test key (named
// by the test hooks): the account hub's sections, a wallpaper uploaded through the picker's own file input,
// the hub's check opening the prompt for a signed manifest, Install handing the package to the installer
// (a fake that records its command line and replaces the program's file, as the root helper's apt-get
// does), and the relaunch starting the installed file, where the wallpaper is still there. The package is
// signed as a release is, its trusted comment naming the release (the stand-in's signing). Saves screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { attach, clickElement, connect, PROGRAM, SCREENSHOTS, signIn, sleep, startServiceStandin, within } from "./desktop-driver.mjs";
import { minisignKey } from "../../../service-standin/src/updateSigning.mjs";

const EMAIL = "updates@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");
const query = (app, expr) => app.run(`arguments[0](${expr})`);

/** The release server: 204 (no update) until `publish`, then the manifest of one signed package. */
async function releaseServer(key) {
  const pkg = Buffer.from("!<arch>\ndebian-binary   corvantis 0.2.0");
  const signature = key.sign(pkg, { version: "0.2.0", platform: "linux-x86_64", file: "corvantis_0.2.0_amd64.deb" });
  let published = false;
  const server = http.createServer((req, res) => {
    const url = `http://127.0.0.1:${server.address().port}`;
    if (req.url === "/latest.json") {
      if (!published) return void res.writeHead(204).end();
      const manifest = {
        version: "0.2.0",
        notes: "- Installs on Linux\n• Relaunches into the new build",
        platforms: { "linux-x86_64": { url: `${url}/corvantis_0.2.0_amd64.deb`, signature } },
      };
      return void res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(manifest));
    }
    if (req.url === "/corvantis_0.2.0_amd64.deb") return void res.writeHead(200, { "content-type": "application/octet-stream" }).end(pkg);
    res.writeHead(404).end();
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: `http://127.0.0.1:${server.address().port}/latest.json`, signature, publish: () => (published = true), close: () => server.close() };
}

/** Processes whose program file is `file` (not a replaced one). */
function runningFrom(file) {
  const found = [];
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) === file) found.push(Number(pid));
    } catch {
      // Gone, or not ours to read.
    }
  }
  return found;
}

// The page as the web view renders it now (an X grab may show a frame the view has not painted yet).
async function shot(app, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  fs.writeFileSync(path.join(SCREENSHOTS, name), Buffer.from(await app.wd("GET", "/screenshot"), "base64"));
}
const hubSection = (app, section) => clickElement(app, `.hub-nav-entry[data-section="${section}"]`);
const shown = (app, selector) => app.waitFor(async () => (await query(app, `!!document.querySelector(${JSON.stringify(selector)})`)) === true, selector);
const wallpaper = (app) => query(app, "window.__corvantisTestHooks.wallpaper.getWallpaperState()");

test("the hub, the picker's upload and an installed update that relaunches the program", { timeout: 240_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-update-"));
  const key = minisignKey();
  const release = await releaseServer(key);
  t.after(() => {
    release.close();
    void standin.close();
    fs.rmSync(work, { recursive: true, force: true });
  });

  // A copy of the program, so that the fake installer can replace its file.
  const bin = path.join(work, "bin");
  fs.mkdirSync(bin);
  const program = path.join(bin, "corvantis-desktop");
  fs.copyFileSync(PROGRAM, program);
  fs.chmodSync(program, 0o755);
  const record = path.join(work, "installer.log");
  const installer = path.join(work, "fake-installer.sh");
  fs.writeFileSync(
    installer,
    `#!/bin/sh\nprintf '%s\\n' "$@" > "${record}.tmp" && mv "${record}.tmp" "${record}"\ncp "${PROGRAM}" "${program}.new" && mv "${program}.new" "${program}"\n`,
  );
  fs.chmodSync(installer, 0o755);
  const hooks = path.join(work, "hooks.json");
  fs.writeFileSync(hooks, JSON.stringify({ updater: { endpoints: [release.url], pubkey: key.pubkey, installer } }));
  const picture = path.join(work, "lake.png");
  execFileSync("convert", ["-size", "1600x1000", "gradient:#1d4f91-#e0a060", picture]);
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-run-"));
  fs.chmodSync(runtimeDir, 0o700);
  const env = { ...process.env, XDG_DATA_HOME: path.join(work, "data"), XDG_RUNTIME_DIR: runtimeDir, CORVANTIS_TEST_HOOKS: hooks };

  const app = await attach(program, env);
  let relaunched = null;
  t.after(async () => {
    await app.close();
    await relaunched?.close();
    for (const pid of runningFrom(program)) process.kill(pid, "SIGKILL");
  });

  await signIn(app, EMAIL, PASSWORD);
  await clickElement(app, ".account-button");
  await shown(app, ".hub-sheet");
  for (const section of ["profile", "tasks", "agents", "configurations", "themePreview"]) {
    await hubSection(app, section);
    await shown(app, `[data-testid="hub-panel-${section}"]`);
    await sleep(800);
    await shot(app, `desktop-hub-${section}.png`);
  }

  await t.test("a wallpaper uploaded through the picker's file input is stored", async () => {
    const input = await app.wd("POST", "/element", { using: "css selector", value: '[data-testid="wallpaper-file-input"]' });
    const id = input["element-6066-11e4-a52f-4f735466cecf"] ?? Object.values(input)[0];
    await app.wd("POST", `/element/${id}/value`, { text: picture });
    await shown(app, ".wp-crop-image");
    await sleep(500);
    await shot(app, "desktop-picker-crop.png");
    await clickElement(app, ".wp-crop-done");
    await app.waitFor(async () => (await wallpaper(app)).kind === "custom", "the custom wallpaper");
    await sleep(800);
    await shot(app, "desktop-picker-custom.png");
  });

  await t.test("the hub's check opens the prompt for the signed manifest", async () => {
    release.publish();
    await hubSection(app, "configurations");
    await clickElement(app, ".hub-check-updates");
    await shown(app, ".update-dialog");
    await shown(app, ".hub-check-updates:not([disabled])");
    assert.equal(await query(app, "document.querySelector('[data-testid=update-new-version]').textContent"), "0.2.0");
    assert.deepEqual(await query(app, "[...document.querySelectorAll('.update-note span')].map((s) => s.textContent)"), [
      "Installs on Linux",
      "Relaunches into the new build",
    ]);
    await sleep(600);
    await shot(app, "desktop-update-prompt.png");
  });

  await t.test("Install hands the package and its signature to the root helper through pkexec and the installed program starts", async () => {
    await clickElement(app, ".update-dialog .glass-btn-primary");
    const argv = await app.waitFor(
      () => (fs.existsSync(record) ? fs.readFileSync(record, "utf8").trimEnd().split("\n") : null),
      "the installer's command line",
      60_000,
    );
    assert.deepEqual(argv.slice(0, 2), ["/usr/bin/pkexec", "/usr/lib/corvantis/corvantis-update-helper"]);
    assert.ok(path.isAbsolute(argv[2]) && argv[2].endsWith("/corvantis_0.2.0_amd64.deb"), argv[2]);
    assert.equal(argv[3], release.signature);
    assert.deepEqual(await within(app.exited, 30_000, "still running"), { code: 0, signal: null });
    const started = await app.waitFor(() => runningFrom(program).filter((pid) => pid !== app.program.pid)[0], "the relaunched program", 30_000);
    assert.ok(started, "the relaunch runs the installed file, not the replaced one");
    relaunched = await connect(app.inspectorPort);
    await relaunched.waitFor(async () => (await query(relaunched, "!!window.__corvantisTestHooks?.wallpaper")) === true, "the relaunched page");
    await relaunched.run(`window.__corvantisTestHooks.wallpaper.hydrateWallpaper().then(() => arguments[0](null))`);
    assert.equal((await wallpaper(relaunched)).kind, "custom", "the uploaded wallpaper survives the restart");
    await sleep(1500);
    await shot(relaunched, "desktop-after-update.png");
    void relaunched.call("shell:process.exit", { code: 0 }).catch(() => {});
  });
});

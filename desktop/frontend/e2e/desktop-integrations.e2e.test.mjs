// The integrations hub in the real program: the Unreal connector installs the plug-in into a project
// inside a fake engine tree (its build tool prints progress and leaves binaries), connects to the
// stand-in editor on the plug-in's port, and the next agent turn sends the plug-in's tools to the
// service stand-in; Blender ends in its set-up error on this system.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { clickElement, fillField, findXWindow, launch, portInUse, PROGRAM, screenshotWindow, signIn, sleep, startServiceStandin } from "./desktop-driver.mjs";
import { EDITOR, SAMPLE_PROJECT, startEditor } from "./standin-editor.mjs";
import { KEEP_NOTICES_SCRIPT } from "./notices.mjs";

const PLUGIN_PORT = 8001;
const EMAIL = "hub@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

// Prints two progress lines, waits so the button can be seen, and leaves built binaries in the package.
const FAKE_RUNUAT = `#!/bin/bash
pkg=""
for a in "$@"; do case "$a" in -Package=*) pkg="\${a#-Package=}" ;; esac; done
echo "[12/40] Compile Module.CorvantisUnreal.cpp"
sleep 3
echo "[40/40] Link libUnrealEditor-CorvantisUnreal.so"
mkdir -p "$pkg/Binaries/Linux"
printf '{"BuildId": "fake-build", "Modules": {}}' > "$pkg/Binaries/Linux/UnrealEditor.modules"
printf 'built' > "$pkg/Binaries/Linux/libUnrealEditor-CorvantisUnreal.so"
exit 0
`;

function fakeEngineWithProject(work) {
  const engine = path.join(work, "UE_5.8");
  fs.mkdirSync(path.join(engine, "Engine/Build/BatchFiles"), { recursive: true });
  fs.writeFileSync(path.join(engine, "Engine/Build/Build.version"), JSON.stringify({ MajorVersion: 5, MinorVersion: 8 }));
  const tool = path.join(engine, "Engine/Build/BatchFiles/RunUAT.sh");
  fs.writeFileSync(tool, FAKE_RUNUAT);
  fs.chmodSync(tool, 0o755);
  const project = path.join(engine, "Projects/City/City.uproject");
  fs.mkdirSync(path.dirname(project), { recursive: true });
  fs.writeFileSync(project, JSON.stringify({ FileVersion: 3, EngineAssociation: "", Plugins: [] }, null, "\t"));
  return project;
}

const query = (app, expr) => app.run(`arguments[0](${expr})`);

async function clickText(app, selector, text) {
  const done = await app.run(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
     if (el) el.click();
     arguments[2](!!el);`,
    [selector, text],
  );
  assert.ok(done, `no ${selector} with "${text}"`);
}

async function shot(app, name) {
  const win = await app.waitFor(() => findXWindow("Corvantis"), "the main window");
  await sleep(3_000);
  assert.ok(fs.statSync(screenshotWindow(win.id, name)).size > 0);
}

test("the hub installs, builds and connects the plug-in, and agent turns send its tools", { timeout: 300_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  if (!fs.existsSync(EDITOR)) return t.skip(`the stand-in editor is not built: ${EDITOR}`);
  if (await portInUse(PLUGIN_PORT)) return t.skip(`127.0.0.1:${PLUGIN_PORT} is taken; stop what runs there to run this test`);
  const standin = await startServiceStandin(t, { tokens: {}, accounts: { [EMAIL]: PASSWORD } });
  if (!standin) return;
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-hub-"));
  const project = fakeEngineWithProject(work);
  const hooks = path.join(work, "hooks.json");
  fs.writeFileSync(hooks, JSON.stringify({ "dialog.open": [project] }));
  const editor = await startEditor(PLUGIN_PORT, { project: SAMPLE_PROJECT });
  const dataHome = path.join(work, "data");
  fs.mkdirSync(dataHome);
  const app = await launch({ dataHome, env: { CORVANTIS_TEST_HOOKS: hooks } });
  try {
    await signIn(app, EMAIL, PASSWORD);
    await app.run(KEEP_NOTICES_SCRIPT);
    await clickElement(app, ".integrations-open");
    await app.waitFor(() => query(app, "!!document.querySelector('[data-testid=connector-featured]')"), "the catalogue");
    await shot(app, "hub-catalogue.png");

    // Unreal: Connect installs (the hook answers the open dialog) and builds, showing the progress.
    await clickText(app, ".connector-featured, .connector-row", "Unreal Engine");
    await app.waitFor(() => query(app, "!!document.querySelector('.integration-main')"), "the detail panel");
    await shot(app, "hub-detail.png");
    await clickElement(app, ".integration-main");
    const compiling = await app.waitFor(
      () =>
        query(
          app,
          "(document.querySelector('.integration-main')?.textContent ?? '').includes('12/40') ? document.querySelector('.integration-main').textContent : null",
        ),
      "the build's progress on the button",
      60_000,
    );
    assert.equal(compiling, "Compiling for your engine… 12/40");
    await app.waitFor(() => query(app, "window.__notices.some((t) => t.startsWith('Unreal Engine installed'))"), "the install toast", 60_000);
    // The log holds the window's keep-in-tray calls too; only the dialogs matter here.
    const logged = fs
      .readFileSync(`${hooks}.log`, "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l));
    assert.deepEqual(
      logged.filter((l) => l.operation.startsWith("dialog.")).map((l) => [l.operation, l.arguments.title]),
      [["dialog.open", "Choose the Unreal project"]],
    );
    assert.ok(fs.existsSync(path.join(path.dirname(project), "Plugins/Corvantis/Binaries/Linux/libUnrealEditor-CorvantisUnreal.so")));

    // Connect: the plug-in answers; the editor's own server (8123) does not.
    await app.waitFor(() => query(app, "document.querySelector('.integration-main')?.textContent === 'Connect'"), "the Connect button");
    await clickElement(app, ".integration-main");
    await app.waitFor(
      () => query(app, "window.__notices.some((t) => t.startsWith('Unreal Engine connected') || t.startsWith(\"Couldn't connect\"))"),
      "the connect toast",
      150_000,
    );
    await app.waitFor(() => query(app, "window.__notices.some((t) => t.startsWith('Epic Editor not answering yet'))"), "the Epic notice after it", 10_000);
    const toasts = await query(app, "window.__notices");
    assert.ok(toasts.includes("Unreal Engine connected"), JSON.stringify(toasts));
    assert.ok(toasts.at(-1).startsWith("Epic Editor not answering yet · Unreal Engine is connected."), JSON.stringify(toasts));

    // Blender has no set-up on this system.
    await clickElement(app, ".integration-detail-head button");
    await app.waitFor(() => query(app, "!!document.querySelector('[data-testid=connector-featured]')"), "the catalogue again");
    await clickText(app, ".connector-featured, .connector-row", "Blender");
    await app.waitFor(() => query(app, "!!document.querySelector('.integration-main')"), "Blender's panel");
    await clickElement(app, ".integration-main");
    await app.waitFor(() => query(app, "window.__notices.some((t) => t.startsWith('The Blender add-on was not installed.'))"), "the Blender toast", 30_000);

    await clickText(app, ".integrations-hub-tabs button", "Plugins");
    await shot(app, "hub-plugins.png");
    await clickText(app, ".integrations-hub-head button", "Close");

    // The next agent turn sends the plug-in's tools; a second one within 300 s sends nothing.
    for (const message of ["what is in my level?", "and now?"]) {
      const before = standin.state.chatPosts.length;
      await fillField(app, "textarea.composer-input", message);
      await app.run("document.querySelector('.composer-send').click(); arguments[0](true)");
      await app.waitFor(() => standin.state.chatPosts.length > before, "the chat post", 60_000);
      await app
        .waitFor(() => query(app, "!document.querySelector('.composer-stop, [data-testid=stop-button]')"), "the turn's end", 60_000)
        .catch(() => undefined);
    }
    const posts = standin.state.connectors.syncPosts;
    assert.equal(posts.length, 1, JSON.stringify(posts.map((p) => p.body.servers.map((s) => s.server_id))));
    const [entry] = posts[0].body.servers;
    assert.equal(entry.server_id, "unreal-mcp");
    assert.match(entry.caps_hash, /^[0-9a-f]{16}$/);
    assert.ok(
      entry.tools.some((tool) => tool.name === "ping_editor"),
      entry.tools.map((tool) => tool.name).join(","),
    );
    assert.ok(standin.state.chatPosts.every((p) => p.agent_mode === true));
  } finally {
    await app.close();
    await editor.stop();
    await standin.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// The real program under X: its window, its page from the embedded table, the bridge, web storage
// across runs, and a clean end.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, findXWindow, screenshotWindow, PROGRAM } from "./desktop-driver.mjs";

const ORIGIN = "corvantis-app://localhost";

test("the desktop program: window, embedded page, bridge, storage across runs, clean exit", { timeout: 120000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-e2e-"));
  const token = `kept-${Date.now()}`;

  // First run.
  let app = await launch({ dataHome });
  try {
    await app.waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the entry page");
    await app.waitFor(async () => (await app.run("arguments[0](document.querySelector('#root')?.children.length ?? 0)")) > 0, "the front end to mount");

    await t.test("main window: title and inner size", async () => {
      const win = await app.waitFor(() => findXWindow("Corvantis"), "the main window");
      assert.deepEqual([win.width, win.height], [1225, 875]);
      const file = screenshotWindow(win.id, "desktop-main.png");
      assert.ok(fs.statSync(file).size > 0);
    });

    await t.test("page comes from the embedded table with the strict content-security policy", async () => {
      const [status, type, csp] = await app.run(
        `fetch("/index.html").then((r) => arguments[0]([r.status, r.headers.get("content-type"), r.headers.get("content-security-policy")]))`,
      );
      assert.equal(status, 200);
      assert.match(type, /^text\/html/);
      assert.match(csp, /default-src 'self'/);
      assert.match(csp, /object-src 'none'/);
      const scripts = await app.run(`arguments[0]([...document.scripts].map((s) => s.src))`);
      assert.ok(
        scripts.some((s) => s.startsWith(`${ORIGIN}/assets/`)),
        scripts.join(","),
      );
    });

    await t.test("bridge: platform operations answer, commands answer with their error texts", async () => {
      assert.deepEqual(await app.call("shell:app.version"), ["ok", "0.1.49"]);
      assert.deepEqual(await app.call("shell:app.name"), ["ok", "Corvantis"]);
      assert.deepEqual(await app.call("shell:window.label"), ["ok", "main"]);
      // Without a GPU device Mesa draws on the CPU, and the page must know it to keep its wallpaper drawable.
      if (!["/dev/dri", "/dev/nvidiactl", "/dev/dxg"].some((device) => fs.existsSync(device)))
        assert.deepEqual(await app.call("shell:webview.draws_in_software"), ["ok", true]);
      assert.deepEqual(await app.call("list_dir", {}), ["error", "invalid args `path` for command `list_dir`: command list_dir missing required key path"]);
      assert.deepEqual(await app.call("no_such_command"), ["error", "Command no_such_command not allowed by ACL"]);
      const [ok, context] = await app.call("get_client_context");
      assert.equal(ok, "ok");
      assert.deepEqual(Object.keys(context), ["os", "home_dir", "desktop_dir", "downloads_dir", "username"]);
    });

    await t.test("the orb window may call only its own commands", async () => {
      const created = await app.call("shell:window.create", {
        label: "orb",
        options: { url: "index.html", width: 330, height: 144, transparent: true, decorations: false, visible: true },
      });
      assert.deepEqual(created, ["ok", null]);
      const main = await app.wd("GET", "/window");
      const orb = await app.waitFor(async () => (await app.wd("GET", "/window/handles")).find((h) => h !== main), "the orb window");
      await app.wd("POST", "/window", { handle: orb });
      try {
        await app.waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the orb page");
        assert.deepEqual(await app.call("shell:window.label"), ["ok", "orb"]);
        assert.deepEqual(await app.call("set_keep_in_tray", { enabled: true, openLabel: "", quitLabel: "", tooltip: "" }), [
          "error",
          "Command set_keep_in_tray not allowed by ACL",
        ]);
        assert.deepEqual(await app.call("get_client_context"), ["error", "Command get_client_context not allowed by ACL"]);
        assert.deepEqual(await app.call("shell:window.close", { label: "main" }), ["error", "Command shell:window.close not allowed by ACL"]);
      } finally {
        await app.wd("POST", "/window", { handle: main });
      }
      assert.deepEqual(await app.call("shell:window.close", { label: "orb" }), ["ok", null]);
    });

    await t.test("a top-level navigation away from the program is refused", async () => {
      await app.run(`location.href = "http://127.0.0.1:9/elsewhere"; setTimeout(() => arguments[0](null), 500)`);
      assert.equal(await app.wd("GET", "/url"), `${ORIGIN}/index.html`);
    });

    await app.run(`localStorage.setItem("corvantis.e2e", ${JSON.stringify(token)}); arguments[0](null)`);
    assert.deepEqual(await app.quit(), { code: 0, signal: null }, "the program ends cleanly with code 0");
  } finally {
    await app.close();
  }

  // Second run: web storage written by the first run is still there.
  app = await launch({ dataHome });
  try {
    await app.waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the entry page");
    const kept = await app.waitFor(() => app.run(`arguments[0](localStorage.getItem("corvantis.e2e"))`), "local storage from the first run");
    assert.equal(kept, token);
  } finally {
    await app.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});

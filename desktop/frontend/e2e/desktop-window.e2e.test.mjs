// The frameless main window under a window manager, driven with a real pointer through the page: its title
// bar's drag region moves it and maximizes it on a double click, its border resizes it, and the window
// operations and queries of its grants answer.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, sleep, startDesktop, within } from "./desktop-driver.mjs";

const ORIGIN = "corvantis-app://localhost";

const near = (actual, expected, tolerance, what) => assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected about ${expected}`);

test("the main window moves, maximizes and resizes with the mouse", { timeout: 180000 }, async (t) => {
  const desktop = await startDesktop({ width: 1600, height: 1000 });
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-window-"));
  const app = await launch({ dataHome, env: { DISPLAY: desktop.display } });
  const value = async (cmd, args = {}) => {
    const [ok, v] = await app.call(cmd, args);
    assert.equal(ok, "ok", `${cmd}: ${v}`);
    return v;
  };
  // The screen point of the middle of an element of the page.
  const pointOf = async (selector) => {
    const rect = await app.run(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      arguments[0]([r.left + r.width / 2, r.top + r.height / 2])`);
    const inner = await value("shell:window.inner_position");
    return [Math.round(inner.x + rect[0]), Math.round(inner.y + rect[1])];
  };
  const place = async () => ({ ...(await value("shell:window.inner_position")), ...(await value("shell:window.inner_size")) });
  const drag = (from, by) => desktop.drag(from, by, place);
  try {
    await app.waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the entry page");
    await app.waitFor(async () => app.run(`arguments[0](!!document.querySelector(".title-bar-drag"))`), "the title bar");
    await app.waitFor(async () => (await value("shell:window.is_visible")) && (await value("shell:window.inner_size")).width > 0, "the window");
    await sleep(500);

    await t.test("queries answer for the window", async () => {
      assert.equal(await value("shell:window.title"), "Corvantis");
      assert.equal(await value("shell:window.is_decorated"), false);
      assert.equal(await value("shell:window.is_resizable"), true);
      assert.equal(await value("shell:window.is_maximizable"), true);
      assert.equal(await value("shell:window.is_maximized"), false);
      assert.equal(await value("shell:window.scale_factor"), 1);
      assert.deepEqual(await value("shell:window.inner_size"), { width: 1225, height: 875 });
      const monitors = await value("shell:window.available_monitors");
      assert.deepEqual(monitors[0].size, { width: 1600, height: 1000 });
      assert.deepEqual((await value("shell:window.current_monitor")).size, { width: 1600, height: 1000 });
      assert.deepEqual(await app.call("shell:window.activity_name"), ["error", "shell:window.activity_name is only available on mobile platforms"]);
      assert.equal((await value("shell:webview.list"))[0].label, "main");
    });

    await t.test("dragging the title bar moves the window", async () => {
      const before = await value("shell:window.inner_position");
      await drag(await pointOf(".title-bar-drag"), [-150, 90]);
      const after = await app.waitFor(
        async () => {
          const p = await value("shell:window.inner_position");
          return p.y !== before.y ? p : null;
        },
        "the window to move",
        10000,
      );
      near(after.x - before.x, -145, 15, "moved left");
      near(after.y - before.y, 85, 15, "moved down");
      assert.deepEqual(await value("shell:window.inner_size"), { width: 1225, height: 875 });
    });

    await t.test("a drag asked for once the button is up leaves the window where it is, and its clicks to the page", async () => {
      // The page asks on the first motion with the button held; a busy program can get the ask after the
      // button went up, when no release is left to end a drag.
      const [x, y] = await pointOf(".title-bar-drag");
      desktop.pointer("mousemove", x, y);
      const before = await place();
      await value("shell:window.startDragging", { label: "main" });
      desktop.pointer("mousemove", x + 60, y + 40);
      // A window manager holding a drag would take the double click to end it; the page gets it instead.
      desktop.pointer("mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1);
      await app.waitFor(() => value("shell:window.is_maximized"), "the window to maximize", 10000);
      await value("shell:window.unmaximize", { label: "main" });
      let now;
      await app
        .waitFor(async () => JSON.stringify((now = await place())) === JSON.stringify(before), "the window back where it was", 10000)
        .catch(() => assert.deepEqual(now, before));
    });

    await t.test("a double click on the title bar maximizes, another restores", async () => {
      const [x, y] = await pointOf(".title-bar-drag");
      desktop.pointer("mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1);
      await app.waitFor(() => value("shell:window.is_maximized"), "the window to maximize", 10000);
      await app.waitFor(async () => (await value("shell:window.inner_size")).width === 1600, "the maximized size", 10000);
      const [x2, y2] = await pointOf(".title-bar-drag");
      desktop.pointer("mousemove", x2, y2, "click", "--repeat", 2, "--delay", 80, 1);
      await app.waitFor(async () => !(await value("shell:window.is_maximized")), "the window to restore", 10000);
      await app.waitFor(async () => (await value("shell:window.inner_size")).width === 1225, "the restored size", 10000);
    });

    await t.test("clicks pair up: the fourth of a quick run toggles again, as the second does", async () => {
      // A run of clicks at one spot is counted on (3, 4, …) while each comes within the double-click time,
      // as a fast second double click does; the page is handed the counts as the pointer gives them.
      const press = (detail) =>
        app.run(`const el = document.querySelector(".title-bar-drag");
          for (const type of ["mousedown", "mouseup"]) el.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, detail: ${detail} }));
          arguments[0](true)`);
      await press(3);
      await press(4);
      await app.waitFor(() => value("shell:window.is_maximized"), "the window to maximize", 10000);
      await value("shell:window.unmaximize", { label: "main" });
      await app.waitFor(async () => !(await value("shell:window.is_maximized")), "the window to restore", 10000);
    });

    await t.test("dragging the bottom-right corner resizes the window", async () => {
      // The corner must be on the screen for the pointer to reach it.
      await value("shell:window.setPosition", { label: "main", x: 40, y: 40 });
      await app.waitFor(async () => (await value("shell:window.inner_position")).y < 100, "the window at the top left", 10000);
      const inner = await value("shell:window.inner_position");
      const size = await value("shell:window.inner_size");
      await drag([inner.x + size.width - 2, inner.y + size.height - 2], [120, 70]);
      const grown = await app.waitFor(
        async () => {
          const s = await value("shell:window.inner_size");
          return s.width !== size.width && s.height !== size.height ? s : null;
        },
        "the window to resize",
        10000,
      );
      near(grown.width - size.width, 115, 20, "wider");
      near(grown.height - size.height, 65, 20, "taller");
      // The page under the border band kept its own clicks: the title bar still drags.
      assert.equal(await value("shell:window.is_maximized"), false);
    });

    await t.test("the window cannot be made smaller than its minimum", async () => {
      const inner = await value("shell:window.inner_position");
      const size = await value("shell:window.inner_size");
      await drag([inner.x + size.width - 2, inner.y + size.height - 2], [-1000, -800]);
      let last;
      await app
        .waitFor(
          async () => {
            last = await value("shell:window.inner_size");
            return last.width === 640 && last.height === 500;
          },
          "the window to stop at its minimum size",
          10000,
        )
        .catch(() => assert.fail(`the window is ${JSON.stringify(last)}`));
    });

    await t.test("maximize, unmaximize, minimize and unminimize through the bridge", async () => {
      assert.deepEqual(await app.call("shell:window.maximize", { label: "main" }), ["ok", null]);
      await app.waitFor(() => value("shell:window.is_maximized"), "maximized", 10000);
      assert.deepEqual(await app.call("shell:window.unmaximize", { label: "main" }), ["ok", null]);
      await app.waitFor(async () => !(await value("shell:window.is_maximized")), "restored", 10000);
      assert.deepEqual(await app.call("shell:window.minimize", { label: "main" }), ["ok", null]);
      await app.waitFor(() => value("shell:window.isMinimized", { label: "main" }), "minimized", 10000);
      assert.deepEqual(await app.call("shell:window.unminimize", { label: "main" }), ["ok", null]);
      await app.waitFor(async () => !(await value("shell:window.isMinimized", { label: "main" })), "shown again", 10000);
    });

    await t.test("the title bar's own buttons minimize, maximize and restore (following the window), and close", async () => {
      const button = (name) => `[data-window-button="${name}"]`;
      const tip = (name) => app.run(`arguments[0](document.querySelector(${JSON.stringify(button(name))})?.getAttribute("title") ?? null)`);
      const click = async (name) => {
        const [x, y] = await pointOf(button(name));
        desktop.pointer("mousemove", x, y, "click", 1);
      };
      await app.waitFor(async () => (await tip("close")) === "Close", "the window buttons");
      // The window was maximized and restored through the bridge just before: the button followed.
      await app.waitFor(async () => (await tip("maximize")) === "Maximize", "the button to read Maximize", 10000);
      assert.equal(await tip("minimize"), "Minimize");

      await click("maximize");
      await app.waitFor(() => value("shell:window.is_maximized"), "the button to maximize the window", 10000);
      await app.waitFor(async () => (await tip("maximize")) === "Restore", "the button to read Restore", 10000);
      await click("maximize");
      await app.waitFor(async () => !(await value("shell:window.is_maximized")), "the button to restore the window", 10000);
      await app.waitFor(async () => (await tip("maximize")) === "Maximize", "the button to read Maximize", 10000);

      // Maximized by the window manager, not by the button: the button follows all the same.
      const [x, y] = await pointOf(".title-bar-drag");
      desktop.pointer("mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1);
      await app.waitFor(() => value("shell:window.is_maximized"), "a double click to maximize", 10000);
      await app.waitFor(async () => (await tip("maximize")) === "Restore", "the button to follow the window", 10000);
      await value("shell:window.unmaximize", { label: "main" });
      await app.waitFor(async () => (await tip("maximize")) === "Maximize", "the button to follow the restore", 10000);

      await click("minimize");
      await app.waitFor(() => value("shell:window.isMinimized", { label: "main" }), "the button to minimize the window", 10000);
      await value("shell:window.unminimize", { label: "main" });
      await app.waitFor(async () => !(await value("shell:window.isMinimized", { label: "main" })), "shown again", 10000);
      await sleep(500);

      await click("close");
      const ended = await within(app.exited, 15000, null);
      assert.ok(ended, "the program ends when its only window is closed with its own button");
    });
  } finally {
    await app.close();
    desktop.stop();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});

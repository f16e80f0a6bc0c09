// Drives the real desktop program under X: the program is started with a remote inspector server and
// WebKitWebDriver attaches to it, so the test owns the process and sees how it ends.
import { spawn, execFileSync } from "node:child_process";
import net from "node:net";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
// CORVANTIS_E2E_PROGRAM runs the files against another build of the program (one made beside the default).
export const PROGRAM = process.env.CORVANTIS_E2E_PROGRAM || path.join(ROOT, "build/default/desktop/backend/corvantis-desktop");
export const SCREENSHOTS = path.join(ROOT, "build/screenshots");

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

// Whether something listens on 127.0.0.1 at `port`.
import { accepts } from "../../resources/mcp-host/test/support.mjs";
export { accepts as portInUse };

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// What `promise` gives, or `late` after `ms`: the timer goes with the answer, so that a race the promise
// won does not hold the test file's process for the rest of its time.
export function within(promise, ms, late) {
  let timer;
  const limit = new Promise((r) => (timer = setTimeout(() => r(late), ms)));
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// What appears on screen gets the suites' one wait setting (raised by `./dev test` on CI), four times over
// as the page tests' own limits, and never less than 20 s.
const WAIT_MS = Math.max(20000, 4 * Number(process.env.CORVANTIS_TEST_WAIT_MS || 0));

export async function waitFor(fn, what, timeoutMs = WAIT_MS) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

export async function launch({ dataHome, runtimeDir, env = {} }) {
  // Each launch gets its own runtime folder, so that it never meets another test's running instance.
  runtimeDir ??= fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-run-"));
  fs.chmodSync(runtimeDir, 0o700);
  return attach(PROGRAM, { ...process.env, XDG_DATA_HOME: dataHome, XDG_RUNTIME_DIR: runtimeDir, ...env });
}

// Starts the program at `executable` with exactly the environment given, plus a remote inspector server,
// and attaches WebDriver to it.
export async function attach(executable, env) {
  const inspectorPort = await freePort();
  const stderr = [];
  const program = spawn(executable, [], {
    env: { ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
    stdio: ["ignore", "ignore", "pipe"],
  });
  program.stderr.on("data", (d) => stderr.push(String(d)));
  const exited = new Promise((resolve) => program.on("exit", (code, signal) => resolve({ code, signal })));
  return connect(inspectorPort, { program, exited, stderr });
}

// Attaches WebDriver to a program already serving its inspector on `inspectorPort` (one the program
// started itself, such as its relaunch, which keeps the environment and so the port).
export async function connect(inspectorPort, { program = null, exited = new Promise(() => {}), stderr = [] } = {}) {
  const driverPort = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    stdio: "ignore",
  });
  const base = `http://127.0.0.1:${driverPort}`;
  // A driver whose program has gone can leave a request unanswered for good: each one ends, with the
  // command it was, once the waits' own limit is well past.
  const wd = async (method, p, body) => {
    const r = await fetch(base + p, {
      method,
      headers: { "content-type": "application/json" },
      body: body ? JSON.stringify(body) : undefined,
      signal: AbortSignal.timeout(WAIT_MS + 30000),
    }).catch((e) => {
      throw new Error(`WebDriver ${method} ${p}: ${e.message}`);
    });
    const json = await r.json();
    if (json.value && json.value.error) {
      // A session that ends under a test (its web view gone, its page reloaded) says nothing of why: the
      // program's last words go with the error.
      const lost = /invalid session id|Could not parse script result/.test(`${json.value.error}: ${json.value.message}`);
      const ended =
        program && (program.exitCode !== null || program.signalCode !== null) ? ` (the program ended: ${program.exitCode ?? program.signalCode})` : "";
      const said = lost ? `${ended}${stderr.length ? `\nthe program's last output:\n${stderr.join("").slice(-3000)}` : ""}` : "";
      throw new Error(`${json.value.error}: ${json.value.message}${said}`);
    }
    return json.value;
  };
  const end = () => {
    driver.kill("SIGKILL");
    if (program && program.exitCode === null && program.signalCode === null) program.kill("SIGKILL");
  };
  let session;
  try {
    session = await waitFor(() => wd("POST", "/session", { capabilities: {} }), "a WebDriver session");
  } catch (e) {
    end();
    throw new Error(`${e.message}\nthe program's output:\n${stderr.join("")}`);
  }
  const sid = session.sessionId;
  const run = (script, args = []) => wd("POST", `/session/${sid}/execute/async`, { script, args });
  const app = {
    program,
    exited,
    inspectorPort,
    stderr,
    wd: (m, p, b) => wd(m, `/session/${sid}${p}`, b),
    run,
    // Calls the program through the page's own bridge and reports [ok, value-or-error]. The answer's
    // JSON text is parsed here, so that the key order the program wrote is kept.
    call: async (cmd, args = {}) => {
      const [kind, value] = await run(
        `const [cmd, args, done] = arguments;
         window.webkit.messageHandlers.corvantis.postMessage(JSON.stringify({ cmd, args }))
           .then((v) => done(["ok", v]), (e) => done(["error", e && e.message]));`,
        [cmd, args],
      );
      return kind === "ok" ? [kind, JSON.parse(value)] : [kind, value];
    },
    waitFor,
    // Asks the program to end, through its page, and waits up to `ms` for it; the ask itself may go
    // unanswered, since the page that would answer it is ending. A busy page takes the ask late.
    async quit(ms = WAIT_MS) {
      const asked = Date.now();
      void app.call("shell:process.exit", { code: 0 }).catch(() => {});
      const end = await within(exited, ms, "timeout");
      if (Date.now() - asked > 5000) console.error(`the program took ${Date.now() - asked} ms to end`);
      return end;
    },
    async close() {
      end();
    },
  };
  return app;
}

// Types into a field through the page's own controls, as a person's keys would.
export function fillField(app, selector, value) {
  return app.run(
    `const [sel, value, done] = arguments;
     const el = document.querySelector(sel);
     const proto = el.tagName === "TEXTAREA" ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(el, value);
     el.dispatchEvent(new Event("input", { bubbles: true }));
     done(true);`,
    [selector, value],
  );
}

/** Signs in through the page's form and waits for the composer. */
export async function signIn(app, email, password) {
  await app.waitFor(async () => (await app.run("arguments[0](!!document.querySelector('input[type=email]'))")) === true, "the sign-in form");
  // A stored session that signs the window in by itself meanwhile takes the form away, and then the
  // composer comes all the same: each step does its part only while the form is there.
  await app.run(
    `const [email, password, done] = arguments;
     const fill = (el, value) => {
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
       el.dispatchEvent(new Event("input", { bubbles: true }));
     };
     const emailField = document.querySelector("input[type=email]");
     const passwordField = document.querySelector("input[type=password]");
     if (emailField && passwordField) {
       fill(emailField, email);
       fill(passwordField, password);
     }
     done(true);`,
    [email, password],
  );
  await app.run("document.querySelector('.sign-in-submit')?.click(); arguments[0](true)");
  await app.waitFor(async () => (await app.run("arguments[0](!!document.querySelector('textarea.composer-input'))")) === true, "the composer");
}

/** Clicks the element that `selector` finds through WebDriver's own element click, as a pointer would. */
export async function clickElement(app, selector) {
  const found = await app.wd("POST", "/element", { using: "css selector", value: selector });
  const id = found["element-6066-11e4-a52f-4f735466cecf"] ?? Object.values(found)[0];
  await app.wd("POST", `/element/${id}/click`, {});
}

// Windows come and go while xwininfo runs (a window being destroyed on a loaded machine): a window that
// has gone between the tree's listing and its own query answers BadWindow, and the tree query itself
// fails when a window goes while it walks them.
const WINDOW_GONE = /Bad ?Window|Bad ?Drawable|Can't query window tree|No such window/;
const goneWhileAsked = (e) => WINDOW_GONE.test(`${e?.stderr ?? ""}${e?.message ?? ""}`);

/** The whole window tree as `xwininfo -root -tree` gives it, asked again when a window went meanwhile. */
export function xWindowTree({ env = process.env, run = execFileSync, attempts = 5 } = {}) {
  for (let i = 1; ; i++) {
    try {
      return run("xwininfo", ["-root", "-tree"], { env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    } catch (e) {
      if (i >= attempts || !goneWhileAsked(e)) throw e;
    }
  }
}

/** What `xwininfo -id <id> [extra]` says of one window; null when the window is gone. */
export function xWindowInfo(id, { env = process.env, run = execFileSync, extra = [] } = {}) {
  try {
    return run("xwininfo", ["-id", id, ...extra], { env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (e) {
    if (goneWhileAsked(e)) return null;
    throw e;
  }
}

// The top-level X window whose title is exactly the given one: [id, width, height].
export function findXWindow(title) {
  const tree = xWindowTree();
  for (const line of tree.split("\n")) {
    const m = line.match(/^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+/);
    if (m && m[2] === title) return { id: m[1], width: Number(m[3]), height: Number(m[4]) };
  }
  return null;
}

export function screenshotWindow(id, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  const file = path.join(SCREENSHOTS, name);
  execFileSync("import", ["-window", id, file]);
  return file;
}

// A private X display with a window manager (openbox), for tests of what only a window manager does:
// moving, resizing and maximizing windows. Nothing else on the machine shares it.
export async function startDesktop({ width = 1600, height = 1000 } = {}) {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("Xvfb did not start")), 15000);
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended")));
  });
  const env = { ...process.env, DISPLAY: display };
  const wm = spawn("openbox", ["--sm-disable"], { env, stdio: "ignore" });
  await waitFor(() => {
    try {
      return execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env, encoding: "utf8" }).includes("window id");
    } catch {
      return false;
    }
  }, "the window manager");
  return {
    display,
    env,
    // Real pointer input on this display (XTEST), as a user's mouse gives it.
    pointer: (...args) => execFileSync("xdotool", args.map(String), { env }),
    /**
     * A drag with the primary button from [x, y] by [dx, dy]. The page asks the program for a move on the
     * first motion with the button held, and a busy machine answers when it can: the button stays down,
     * the pointer nudged by a pixel, until `place()` (what the drag changes: a position, a size) differs
     * from before. Then the pointer goes the rest of the way and lets go; the window manager takes both in
     * order.
     */
    async drag([x, y], [dx, dy], place) {
      const before = JSON.stringify(await place());
      const pointer = (...args) => execFileSync("xdotool", args.map(String), { env });
      pointer("mousemove", x, y, "mousedown", 1);
      pointer("mousemove", x + 5, y + 5);
      let nudge = 0;
      try {
        await waitFor(async () => {
          if (JSON.stringify(await place()) !== before) return true;
          nudge = 1 - nudge;
          pointer("mousemove", x + 5 + nudge, y + 5 + nudge);
          return false;
        }, "the window manager to take the drag");
        pointer("mousemove", x + dx, y + dy);
      } finally {
        pointer("mouseup", 1);
      }
    },
    stop() {
      wm.kill("SIGKILL");
      xvfb.kill("SIGKILL");
    },
  };
}

// A build made for another address (VITE_CORVANTIS_SERVICE_URL) runs these files against a stand-in
// there, so that it can run beside another run of them.
export const SERVICE_PORT = Number(process.env.CORVANTIS_E2E_SERVICE_PORT) || 8787;

/**
 * The service stand-in (with its user pool) on the page's default address, started with `options`; null,
 * with the test skipped, when something else holds the port (a stand-in of `./dev run` has other accounts).
 */
export async function startServiceStandin(t, options) {
  if (await accepts(SERVICE_PORT)) {
    t.skip(`127.0.0.1:${SERVICE_PORT} is taken; stop what runs there to run this test`);
    return null;
  }
  const { startStandin } = await import(path.join(ROOT, "service-standin/src/server.mjs"));
  return startStandin({ port: SERVICE_PORT, ...options });
}

// Headless Debian Chromium (never a downloaded browser) against the built front end, served from
// a tiny static server on loopback. Each launch gets a new, empty profile.
import crypto from "node:crypto";
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import ts from "typescript";
import { settledWithin } from "../../../engine-standin/e2e/teardown.mjs";
import { keepNotices } from "./notices.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const FRONTEND = path.resolve(HERE, "..");
export const DIST = path.join(FRONTEND, "dist");
export const SCREENSHOTS = path.resolve(FRONTEND, "../../build/screenshots");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".json": "application/json",
  ".mp4": "video/mp4",
  ".glb": "model/gltf-binary",
};

// Answers a request with a file of `dir`; false when the path names none (the caller answers then).
function serveFile(dir, pathname, res) {
  const rel = pathname === "/" ? "index.html" : decodeURIComponent(pathname).replace(/^\/+/, "");
  const file = path.resolve(dir, rel);
  if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return false;
  res.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
  return true;
}

// Ends a server now: open keep-alive connections would otherwise hold close() until the browser lets go.
function closeServer(server) {
  return new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => resolve());
  });
}

// Chromium processes started with `profile`, from /proc: what is left when a close does not settle.
function browserProcesses(profile) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").includes(`--user-data-dir=${profile}`)) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// A static server for a built page folder on a free loopback port.
export async function serveFolder(dir) {
  const server = http.createServer((req, res) => {
    if (!serveFile(dir, new URL(req.url ?? "/", "http://127.0.0.1").pathname, res)) res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}`, close: () => closeServer(server) };
}

// Source modules the tests load on their own, compiled from TypeScript on request.
const SOURCE_MODULES = {
  "/__e2e/imageCrop.js": "src/account/imageCrop.ts",
  "/__e2e/imagePreview.js": "src/mcp/imagePreview.ts",
};

export async function serveDist() {
  if (!fs.existsSync(path.join(DIST, "index.html"))) throw new Error(`build the front end first (npx vite build): ${DIST}`);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname === "/__e2e/blank.html") {
      res.writeHead(200, { "content-type": TYPES[".html"] }).end("<!doctype html><title>blank</title>");
      return;
    }
    const source = SOURCE_MODULES[url.pathname];
    if (source) {
      const ts_ = fs.readFileSync(path.join(FRONTEND, source), "utf8");
      const js = ts.transpileModule(ts_, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText;
      res.writeHead(200, { "content-type": TYPES[".js"] }).end(js);
      return;
    }
    if (!serveFile(DIST, url.pathname, res)) res.writeHead(404).end("not found");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}`, close: () => closeServer(server) };
}

// How long a wait for something to appear may take. CI's small machines run these files beside the
// native tests and compiles, where a page can take many times its quiet time to load: there (one
// setting, the same the program's end-to-end files read) each wait gets four times its quiet length, up
// to one minute, so that a wait still ends with its own message inside its test's limit. A wait of a
// minute or more is left as it is.
const SLOW = Math.max(1, Number(process.env.CORVANTIS_TEST_WAIT_MS || 0) / 7500);
export function patience(ms) {
  return ms >= 60_000 ? ms : Math.min(ms * SLOW, 60_000);
}

// Chromium draws WebGL here only on its software renderer.
export const WEBGL_ARGS = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"];

export async function launchBrowser(options = {}, extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      ...extraArgs,
    ],
    viewport: { width: 1100, height: 720 },
    ...options,
  });
  // Waits that name no length of their own (clicks, fills, loads) get the same margin, in this context
  // and in every context a test opens beside it.
  context.setDefaultTimeout(patience(30_000));
  const browser = context.browser();
  if (browser) {
    const newContext = browser.newContext.bind(browser);
    browser.newContext = async (...args) => {
      const opened = await newContext(...args);
      opened.setDefaultTimeout(patience(30_000));
      return opened;
    };
  }
  return {
    context,
    async close() {
      if (!(await settledWithin(context.close()))) {
        console.error("Chromium's close did not settle; its processes are killed");
        for (const pid of browserProcesses(profile)) {
          try {
            process.kill(pid, "SIGKILL");
          } catch {
            // gone meanwhile
          }
        }
      }
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// An empty page of the built front end in a fresh browser, for tests that run one module where users run it.
export async function blankPage() {
  const server = await serveDist();
  let browser;
  try {
    browser = await launchBrowser();
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/__e2e/blank.html`);
    return {
      page,
      async close() {
        await browser.close();
        await server.close();
      },
    };
  } catch (error) {
    await browser?.close();
    await server.close();
    throw error;
  }
}

// What the desktop shell would answer about this browser, for every stand-in shell to answer alike.
// Chromium draws here without a GPU, as --disable-gpu asks: the page's endless WebGL motions then stand
// still as they do in the program on such a machine, instead of keeping a core busy for the whole file.
export const CHROMIUM_SHELL_FACTS = { "shell:webview.draws_in_software": true };

// The page's side of the desktop shell: Chromium has none, so the bridge answers the commands named in
// `answers` (command to result) and what it knows of this browser, and refuses everything else.
export async function stubShellBridge(page, answers) {
  answers = { ...CHROMIUM_SHELL_FACTS, ...answers };
  await page.addInitScript((known) => {
    window.webkit = {
      messageHandlers: {
        corvantis: {
          postMessage: async (text) => {
            const { cmd } = JSON.parse(text);
            if (cmd in known) return JSON.stringify(known[cmd]);
            throw new Error(`${cmd} is not available in this test page`);
          },
        },
      },
    };
  }, answers);
}

// A page Vite builds from `root` to talk to a service stand-in of its own (started with `standinOptions`),
// served on loopback, with a browser to open it in. `close` ends all three and removes the build.
// `define` adds build settings (an object, or a function of the stand-in's address); `alias` swaps modules
// (a fake for the map library, say).
export async function standinPage({ root, base, standinOptions = {}, define = {}, alias = [], browserArgs = [] }) {
  const [{ build }, { default: react }, { startStandin }] = await Promise.all([
    import("vite"),
    import("@vitejs/plugin-react"),
    import(path.resolve(FRONTEND, "../../service-standin/src/server.mjs")),
  ]);
  const standin = await startStandin({ port: 0, ...standinOptions });
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-standin-page-"));
  let server;
  let browser;
  const close = async () => {
    await browser?.close();
    await server?.close();
    await standin.close();
    fs.rmSync(outDir, { recursive: true, force: true });
  };
  try {
    await build({
      configFile: false,
      root,
      base,
      logLevel: "warn",
      plugins: [react()],
      resolve: { alias },
      define: {
        "import.meta.env.VITE_CORVANTIS_SERVICE_URL": JSON.stringify(standin.url),
        ...(typeof define === "function" ? define(standin.url) : define),
      },
      build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: "es2022", chunkSizeWarningLimit: 8192 },
    });
    server = await serveFolder(outDir);
    // The stand-in's hosted sign-in pages use a certificate made at its start: this test browser, and
    // no other, accepts exactly that key.
    const spki = crypto
      .createHash("sha256")
      .update(new crypto.X509Certificate(standin.certificate).publicKey.export({ type: "spki", format: "der" }))
      .digest("base64");
    browser = await launchBrowser({}, [`--ignore-certificate-errors-spki-list=${spki}`, ...browserArgs]);
  } catch (e) {
    await close();
    throw e;
  }
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  return { standin, origin: server.origin, browser, close };
}

// A window of a `standinPage` build, signed in with a password account of its stand-in, in the given
// theme: the page, its composer, the page errors seen, and `close` for its browser context.
export async function openSignedIn(built, { email, password, theme = "dark" }) {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((mode) => localStorage.setItem("corvantis-desktop-theme-mode", mode), theme);
  await page.addInitScript(keepNotices);
  await stubShellBridge(page, {
    get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
    "shell:window.label": "main",
  });
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
  const composer = page.getByRole("textbox", { name: "Build something…" });
  await composer.waitFor({ timeout: patience(10_000) });
  return { page, composer, errors, close: () => context.close() };
}

// A scripted answer that starts ("Thinking it over") and stays open until the page stops it, chosen by a
// message that says "hold the answer": what shows while an answer runs can be looked at without a race.
export function holdAnswers(standin) {
  standin.state.scenarios.set("held-answer", {
    name: "held-answer",
    match: ["hold the answer"],
    chat: { events: [{ type: "token", content: "Thinking it over" }], end: "hang" },
    toolResults: {},
  });
}

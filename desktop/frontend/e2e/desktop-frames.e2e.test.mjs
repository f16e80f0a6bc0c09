// The real program's frames: a design preview loads inside the window from a loopback test host (the one
// exact origin a WebDriver-driven run is given as a frame source; any other loopback port stays refused),
// the preview's own navigations never reach the system's
// handler, a top-level navigation away does, and no sub-frame can call commands.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { freePort, launch, sleep } from "./desktop-driver.mjs";

const ORIGIN = "corvantis-app://localhost";
const SANDBOX = "allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox";

// The system's handler for web, mail and phone links, replaced by one that writes each link to a file.
function recordOpener(dataHome, configHome, log) {
  const apps = path.join(dataHome, "applications");
  fs.mkdirSync(apps, { recursive: true });
  fs.mkdirSync(configHome, { recursive: true });
  fs.writeFileSync(
    path.join(apps, "record-open.desktop"),
    `[Desktop Entry]\nType=Application\nName=Record\nExec=/bin/sh -c 'echo "$1" >> ${log}' sh %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n",
  );
  const list =
    "[Default Applications]\nx-scheme-handler/http=record-open.desktop\nx-scheme-handler/https=record-open.desktop\n" +
    "x-scheme-handler/mailto=record-open.desktop\n";
  fs.writeFileSync(path.join(configHome, "mimeapps.list"), list);
  fs.writeFileSync(path.join(apps, "mimeapps.list"), list);
}

const opened = (log) => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []);

test("frames: previews load inside the window, only the top frame calls, only top-level navigations leave", { timeout: 180000 }, async (t) => {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-frames-"));
  const configHome = path.join(dataHome, "config");
  const log = path.join(dataHome, "opened.txt");
  recordOpener(dataHome, configHome, log);
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(`<!doctype html><title>preview</title><body>design ${req.url}</body>`);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const port = server.address().port;
  const preview = `http://127.0.0.1:${port}/preview`;
  // Another loopback service (the MCP host, the plug-in): never a frame source.
  const otherRequests = [];
  const other = http.createServer((req, res) => {
    otherRequests.push(req.url);
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end("<!doctype html><title>other</title><body>other</body>");
  });
  await new Promise((r) => other.listen(0, "127.0.0.1", r));
  const otherPort = other.address().port;

  const app = await launch({
    dataHome,
    env: { XDG_CONFIG_HOME: configHome, CORVANTIS_TEST_FRAME_ORIGIN: `http://127.0.0.1:${port}` },
  });
  try {
    await app.waitFor(async () => (await app.wd("GET", "/url")) === `${ORIGIN}/index.html`, "the entry page");
    await app.waitFor(async () => (await app.run("arguments[0](document.querySelector('#root')?.children.length ?? 0)")) > 0, "the front end");

    await t.test("a preview frame loads inside the window and the opener is not called", async () => {
      await app.run(
        `const f = document.createElement("iframe");
         f.id = "pv"; f.setAttribute("sandbox", ${JSON.stringify(SANDBOX)}); f.src = ${JSON.stringify(preview)};
         f.style.cssText = "position:fixed;left:0;top:100px;width:300px;height:200px;z-index:99999";
         f.onload = () => arguments[0](true); document.body.appendChild(f);`,
      );
      const frameText = async () => {
        await app.wd("POST", "/frame", { id: await app.run(`arguments[0](document.getElementById("pv"))`) });
        try {
          return await app.run(`arguments[0](document.body.textContent)`);
        } finally {
          await app.wd("POST", "/frame", { id: null });
        }
      };
      assert.equal(await frameText(), "design /preview");
      await app.wd("POST", "/frame", { id: await app.run(`arguments[0](document.getElementById("pv"))`) });
      try {
        // The frame's own channel to the program: refused like a page of another origin.
        const refused = await app.run(
          `window.webkit.messageHandlers.corvantis.postMessage(JSON.stringify({ cmd: "get_client_context", args: {} }))
             .then(() => arguments[0]("answered"), (e) => arguments[0](e.message));`,
        );
        assert.equal(refused, "Command get_client_context not allowed by ACL");
      } finally {
        await app.wd("POST", "/frame", { id: null });
      }
      // The preview sent elsewhere: nowhere but a frame source, and never to the system's handler.
      for (const away of [`http://localhost:${port}/elsewhere`, `http://127.0.0.1:${otherPort}/other`, "mailto:x@y.example"]) {
        await app.run(`document.getElementById("pv").contentWindow.location.href = ${JSON.stringify(away)}; setTimeout(() => arguments[0](null), 300)`);
      }
      await sleep(1500);
      assert.equal(await frameText(), "design /preview");
      assert.ok(requests.includes("/preview"), requests.join(","));
      assert.deepEqual(otherRequests, [], "another loopback port is no frame source");
      assert.deepEqual(opened(log), [], "nothing was handed to the system's handler");
    });

    await t.test("an about:blank sub-frame gets the ACL refusal; the top frame is answered", async () => {
      const answer = await app.run(
        `const f = document.createElement("iframe"); document.body.appendChild(f);
         f.contentWindow.webkit.messageHandlers.corvantis.postMessage(JSON.stringify({ cmd: "get_client_context", args: {} }))
           .then(() => arguments[0]("answered"), (e) => arguments[0](e.message));`,
      );
      assert.equal(answer, "Command get_client_context not allowed by ACL");
      const [ok, context] = await app.call("get_client_context");
      assert.equal(ok, "ok", context);
    });

    await t.test("a preview frame cannot load the program's own pages", async () => {
      const loaded = await app.run(
        `const f = document.createElement("iframe"); f.id = "own";
         f.src = "${ORIGIN}/index.html"; document.body.appendChild(f);
         setTimeout(() => { let href = null; try { href = f.contentWindow.location.href; } catch (e) { href = "cross"; }
           arguments[0]({ href, app: Boolean(f.contentDocument?.getElementById("root")) }); f.remove(); }, 1500);`,
      );
      assert.equal(loaded.app, false, JSON.stringify(loaded));
    });

    // A link in the window clicked by the user (WebDriver's click is a real pointer click).
    const clickLink = async (href) => {
      const link = await app.run(
        `const a = document.createElement("a"); a.href = ${JSON.stringify(href)}; a.textContent = "away";
         a.style.cssText = "position:fixed;left:10px;top:10px;z-index:99999;font-size:30px;background:#fff";
         document.body.appendChild(a); arguments[0](a);`,
      );
      await app.wd("POST", `/element/${Object.values(link)[0]}/click`, {});
      await app.run(`document.querySelectorAll("a").forEach((a) => a.textContent === "away" && a.remove()); arguments[0](null)`);
    };

    await t.test("a top-level navigation away is refused and handed to the system's handler", async () => {
      const away = `http://127.0.0.1:${port}/top`;
      await app.run(`location.href = ${JSON.stringify(away)}; setTimeout(() => arguments[0](null), 300)`);
      await app.waitFor(() => opened(log).includes(away), "the opener to get the top-level link", 10000);
      assert.equal(await app.wd("GET", "/url"), `${ORIGIN}/index.html`);
      // A link the user follows goes there without being fetched here, reachable or not.
      const once = `http://127.0.0.1:${otherPort}/once`;
      await clickLink(once);
      await app.waitFor(() => opened(log).includes(once), "the opener to get the clicked link", 10000);
      const unreachable = `http://127.0.0.1:${await freePort()}/unreachable`;
      await clickLink(unreachable);
      await app.waitFor(() => opened(log).includes(unreachable), "the opener to get the unreachable link", 10000);
      assert.equal(await app.wd("GET", "/url"), `${ORIGIN}/index.html`);
      // A script's navigation or pop-up without the user: refused quietly, never fetched.
      await app.run(
        `location.href = "http://127.0.0.1:${otherPort}/scripted"; window.open("http://127.0.0.1:${otherPort}/popup");
         setTimeout(() => arguments[0](null), 300)`,
      );
      await sleep(1500);
      assert.equal(await app.wd("GET", "/url"), `${ORIGIN}/index.html`);
      assert.deepEqual(otherRequests, [], "nothing was fetched inside the window");
      assert.deepEqual(opened(log), [away, once, unreachable]);
    });
  } finally {
    await app.close();
    server.close();
    other.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});

// `./dev run` without a display: its screenshot is taken once the window has painted, also when the program
// is slow to start, and a window that never paints fails with a clear message instead of a black picture.
// The program is started through the script `./dev run` uses, on the display the test runs on.
// Its update road: with the stand-in as `./dev run` starts it and the update hooks its script writes, the
// hub's check answers up to date, a newer version offered by the stand-in's switch is installed through
// the recording installer (the prompt saying "installing" and that a password will be asked while the
// installer has it), and nothing outside this machine is asked: every HTTP client of the program is
// pointed at a recording proxy that must stay unasked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { attach, clickElement, connect, portInUse, PROGRAM, ROOT, SERVICE_PORT, signIn, waitFor, within } from "./desktop-driver.mjs";

const SCRIPT = path.join(ROOT, "tools/screenshot-when-painted.sh");

// Runs the script in a process group of its own, so that the program it starts ends with it.
function start(args, env = {}) {
  const run = spawn(SCRIPT, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"], detached: true });
  const out = { stdout: "", stderr: "" };
  run.stdout.on("data", (d) => (out.stdout += d));
  run.stderr.on("data", (d) => (out.stderr += d));
  const ended = new Promise((resolve) => run.on("exit", (code) => resolve(code)));
  const stop = () => {
    try {
      process.kill(-run.pid, "SIGKILL");
    } catch {
      // already gone
    }
  };
  // What the script and the program are doing, for a wait that ran out: the step still running says where.
  const processes = () => {
    try {
      return execFileSync("ps", ["-o", "pid,etime,args", "-g", String(run.pid)], { encoding: "utf8" });
    } catch {
      return "(no process of the script is left)";
    }
  };
  return { out, ended, stop, processes };
}

const colours = (file) => Number(execFileSync("identify", ["-format", "%k", file], { encoding: "utf8" }));

test("a program slow to show its window is captured once the page has painted", { timeout: 240_000 }, async () => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-run-"));
  const runtime = path.join(dir, "runtime");
  fs.mkdirSync(runtime, { mode: 0o700 });
  // Slowed: the window comes up later than the fixed six seconds the script once waited.
  const slow = path.join(dir, "slow-program.sh");
  fs.writeFileSync(slow, '#!/bin/sh\nsleep 7\nexec "$@"\n', { mode: 0o755 });
  const shot = path.join(dir, "shot.png");
  const run = start([shot, slow, PROGRAM], { XDG_DATA_HOME: path.join(dir, "data"), XDG_RUNTIME_DIR: runtime });
  try {
    await waitFor(() => run.out.stdout.includes(`screenshot: ${shot}`), "the screenshot", 200_000).catch((e) => {
      throw new Error(`${e.message}\n${run.out.stderr}`);
    });
    // A window that had not painted is one black area; the page has text, edges and shades.
    assert.ok(colours(shot) > 16, `the screenshot has ${colours(shot)} colours`);
  } finally {
    run.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("a window that has painted but keeps changing is captured as it is, and its program goes on", { timeout: 120_000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-run-changing-"));
  // A window titled as the program's, whose count and colour change ten times a second until the test
  // removes the file it watches; then it ends with status 3. The window never looks the same twice, so the
  // script's wait always runs to its limit, set well past the window's start.
  const alive = path.join(dir, "alive");
  fs.writeFileSync(alive, "");
  const program = path.join(dir, "changing.py");
  fs.writeFileSync(
    program,
    [
      "import os, subprocess, sys, tkinter",
      "root = tkinter.Tk()",
      "root.title('Corvantis')",
      // Tk does not name its process on its window, as the script's search by process needs.
      "root.update()",
      "named = subprocess.run(['xdotool', 'search', '--name', '^Corvantis$'], capture_output=True, text=True).stdout.split()",
      "for window in named: subprocess.run(['xprop', '-id', window, '-f', '_NET_WM_PID', '32c', '-set', '_NET_WM_PID', str(os.getpid())])",
      "label = tkinter.Label(root, text='A window that keeps changing', font=('DejaVu Sans', 24), width=40, height=10)",
      "label.pack()",
      "shades = ['#204080', '#408020', '#802040', '#208080']",
      "def tick(i=0):",
      `    if not os.path.exists(${JSON.stringify(alive)}): root.destroy(); return`,
      "    label.configure(bg=shades[i % len(shades)], text=f'A window that keeps changing: {i}')",
      "    root.after(100, tick, i + 1)",
      "tick()",
      "root.mainloop()",
      "sys.exit(3)",
    ].join("\n"),
  );
  const shot = path.join(dir, "shot.png");
  const run = start([shot, "python3", program], { CORVANTIS_RUN_PAINT_LIMIT: "30" });
  try {
    await waitFor(
      () => run.out.stdout.includes(`screenshot: ${shot}`) || /no screenshot|could not be taken/.test(run.out.stderr),
      "the screenshot",
      100_000,
    ).catch((e) => {
      throw new Error(`${e.message}\n${run.out.stderr}\n${run.processes()}`);
    });
    assert.match(run.out.stdout, /screenshot: /, run.out.stderr);
    assert.ok(colours(shot) > 16, `the screenshot has ${colours(shot)} colours`);
    // The program is still there: only its own end ends the script, with its status.
    fs.rmSync(alive);
    assert.equal(await run.ended, 3);
  } finally {
    run.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("no screenshot and a clear message when the window does not paint", async (t) => {
  const cases = [
    { name: "a program that never shows a window", program: ["sleep", "60"], error: /did not paint within 2 s/ },
    { name: "a program that ends first", program: ["sh", "-c", "exit 3"], error: /ended \(exit status 3\) before its window painted/ },
  ];
  for (const c of cases) {
    await t.test(c.name, { timeout: 30_000 }, async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-run-"));
      const shot = path.join(dir, "shot.png");
      const run = start([shot, ...c.program], { CORVANTIS_RUN_PAINT_LIMIT: "2" });
      try {
        assert.equal(await run.ended, 1);
        assert.match(run.out.stderr, c.error);
        assert.equal(fs.existsSync(shot), false);
      } finally {
        run.stop();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  }
});

/** The stand-in as `./dev run` starts it (main.mjs on the page's address), with `env`; its password and key files. */
async function startRunStandin(env = {}) {
  const { CORVANTIS_STANDIN_ACCOUNTS: _a, XDG_RUNTIME_DIR: _r, ...inherited } = process.env;
  const child = spawn(process.execPath, [path.join(ROOT, "service-standin/src/main.mjs")], {
    env: { ...inherited, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const ended = new Promise((resolve) => child.once("exit", resolve));
  await waitFor(() => child.exitCode !== null || /stand-in on http/.test(output), "the stand-in's start line", 60_000);
  assert.equal(child.exitCode, null, output);
  return {
    password: fs.readFileSync(/the password is in (.+)\n/.exec(output)[1], "utf8").trim(),
    keyFile: /its public half is in (.+)\n/.exec(output)[1],
    stop: async () => {
      if (child.exitCode === null) child.kill("SIGTERM");
      await ended;
    },
  };
}

/** A proxy that answers nothing and records every request and tunnel it is asked for. */
async function recordingProxy() {
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(`${req.method} ${req.url}`);
    res.writeHead(403).end();
  });
  server.on("connect", (req, socket) => {
    asked.push(`CONNECT ${req.url}`);
    socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: `http://127.0.0.1:${server.address().port}`, asked, close: () => server.close() };
}

/** Processes whose program file is `file`. */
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

const query = (app, expr) => app.run(`arguments[0](${expr})`);
// Every toast and every line the update prompt shows, in order, kept on the page.
const WATCH = `
  window.__seen = [];
  const keep = (text) => text && window.__seen.at(-1) !== text && window.__seen.push(text);
  new MutationObserver(() => {
    for (const el of document.querySelectorAll(".toast-text, .update-lead, .update-note-line")) keep(el.textContent);
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
  arguments[0](true);`;

test("./dev run's updates ask the stand-in alone: up to date, then a newer version goes to the recording installer", { timeout: 280_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  if (await portInUse(SERVICE_PORT)) return void t.skip(`127.0.0.1:${SERVICE_PORT} is taken; stop what runs there to run this test`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-run-updates-"));
  const proxy = await recordingProxy();
  let standin = await startRunStandin();
  let app = null;
  t.after(async () => {
    await app?.close();
    if (app) for (const pid of runningFrom(program)) process.kill(pid, "SIGKILL");
    await standin.stop();
    proxy.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  // A copy of the program, so that its relaunch is told apart from any other program running.
  const program = path.join(dir, "bin", "corvantis-desktop");
  fs.mkdirSync(path.dirname(program));
  fs.copyFileSync(PROGRAM, program);
  fs.chmodSync(program, 0o755);
  // The update hooks as `./dev run` writes them for the stand-in it started. The test holds an install at
  // the installer until it has read the prompt: the recording installer runs once the test says so.
  const release = path.join(dir, "release-installer");
  const holding = path.join(dir, "holding-installer.sh");
  const runHooks = () => {
    const file = execFileSync(path.join(ROOT, "tools/run-update-hooks.sh"), [`http://127.0.0.1:${SERVICE_PORT}`, standin.keyFile, path.join(dir, "updates")], {
      encoding: "utf8",
    }).trim();
    const { updater } = JSON.parse(fs.readFileSync(file, "utf8"));
    fs.writeFileSync(holding, `#!/bin/sh\nwhile [ ! -e "${release}" ]; do sleep 0.1; done\nexec "${updater.installer}" "$@"\n`, { mode: 0o755 });
    fs.writeFileSync(file, JSON.stringify({ updater: { ...updater, installer: holding } }));
    return { file, recorder: updater.installer };
  };
  const downloads = path.join(dir, "tmp");
  fs.mkdirSync(downloads);
  const runtime = path.join(dir, "runtime");
  fs.mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(dir, "data"),
    XDG_RUNTIME_DIR: runtime,
    TMPDIR: downloads,
    CORVANTIS_UPDATE_HOOKS: runHooks().file,
    ...Object.fromEntries(["http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"].map((k) => [k, proxy.url])),
    no_proxy: "127.0.0.1,localhost",
    NO_PROXY: "127.0.0.1,localhost",
  };
  delete env.CORVANTIS_TEST_HOOKS;
  const openHub = async () => {
    await signIn(app, "dev@corvantis.test", standin.password);
    await app.run(WATCH);
    await clickElement(app, ".account-button");
    await app.waitFor(async () => (await query(app, "!!document.querySelector('.hub-nav-entry[data-section=configurations]')")) === true, "the hub");
    await clickElement(app, '.hub-nav-entry[data-section="configurations"]');
  };
  app = await attach(program, env);
  await openHub();
  await clickElement(app, ".hub-check-updates");
  await app.waitFor(async () => (await query(app, "window.__seen")).length > 0, "the check's toast");
  const seen = await query(app, "window.__seen");
  assert.equal(seen.length, 1, seen.join(" | "));
  assert.match(seen[0], /^You are on the latest version/);

  // `./dev run` again, with the stand-in's switch offering a newer version.
  await app.close();
  for (const pid of runningFrom(program)) process.kill(pid, "SIGKILL");
  await app.exited;
  await standin.stop();
  standin = await startRunStandin({ CORVANTIS_STANDIN_UPDATE_VERSION: "99.0.0" });
  const { recorder } = runHooks();
  // A new run's stand-in knows no session of the last one: the program starts signed out.
  app = await attach(program, { ...env, XDG_DATA_HOME: path.join(dir, "data-2") });
  await signIn(app, "dev@corvantis.test", standin.password);
  // The start-up check finds it, signed in or not.
  await app.waitFor(async () => (await query(app, "document.querySelector('[data-testid=update-new-version]')?.textContent")) === "99.0.0", "the prompt");
  await clickElement(app, ".update-dialog .glass-btn-primary");
  await app.waitFor(
    async () =>
      (await query(app, "document.querySelector('.update-note-line')?.textContent")) === "Your system will ask for an administrator password to install it.",
    "the password line",
    60_000,
  );
  assert.equal(await query(app, "document.querySelector('.update-lead').textContent"), "Installing update… The app will restart shortly.");
  fs.writeFileSync(release, "");
  const log = path.join(path.dirname(recorder), "installer.log");
  const line = await app.waitFor(() => fs.existsSync(log) && fs.readFileSync(log, "utf8").trim(), "the recorded install", 60_000);
  const argv = line.split(" ").slice(1);
  assert.deepEqual(argv.slice(0, 2), ["/usr/bin/pkexec", "/usr/lib/corvantis/corvantis-update-helper"]);
  assert.match(path.basename(argv[2]), /^corvantis_99\.0\.0_\w+\.deb$/);
  assert.deepEqual(await within(app.exited, 30_000, "still running"), { code: 0, signal: null });
  // The program has started its new copy, which `./dev run` finds by the name the program gives it and
  // waits for; the copy comes up against the same stand-in, signed in as the program was.
  const copy = execFileSync("bash", ["-c", `source "${ROOT}/tools/relaunches.sh" && relaunched_from ${app.program.pid}`], { encoding: "utf8" }).trim();
  assert.deepEqual(runningFrom(program), [Number(copy)]);
  // The ended program's driver would keep this file's process alive past its last test.
  await app.close();
  app = await connect(app.inspectorPort);
  await app.waitFor(async () => (await query(app, "!!document.querySelector('textarea.composer-input')")) === true, "the copy's composer");
  assert.deepEqual(
    fs.readdirSync(downloads).filter((f) => f.startsWith("corvantis-update-")),
    [],
    "the package and its folder are gone",
  );
  assert.deepEqual(proxy.asked, [], "nothing outside this machine was asked");
});

test("a run whose update hooks name no endpoints asks no one", { timeout: 120_000 }, async (t) => {
  assert.ok(fs.existsSync(PROGRAM), `build the program first: ${PROGRAM}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-run-updates-"));
  const proxy = await recordingProxy();
  const hooks = path.join(dir, "update-hooks.json");
  fs.writeFileSync(hooks, JSON.stringify({ updater: { installer: "/bin/false" } }));
  const runtime = path.join(dir, "runtime");
  fs.mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(dir, "data"),
    XDG_RUNTIME_DIR: runtime,
    CORVANTIS_UPDATE_HOOKS: hooks,
    https_proxy: proxy.url,
    HTTPS_PROXY: proxy.url,
  };
  delete env.CORVANTIS_TEST_HOOKS;
  const app = await attach(PROGRAM, env);
  t.after(async () => {
    await app.close();
    if (app.program.exitCode === null) app.program.kill("SIGKILL");
    proxy.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  await app.waitFor(async () => (await query(app, "!!window.webkit?.messageHandlers?.corvantis")) === true, "the page");
  assert.deepEqual(await app.call("shell:updater.check", {}), ["error", "Could not fetch a valid release JSON from the remote"]);
  assert.deepEqual(proxy.asked, []);
});

/**
 * A checkout holding `./dev` and the scripts it runs, where building and the program are stand-ins: `npx`
 * and `cmake` write what they were asked to `calls.log` (`npx` writes the page's index.html where it was
 * told to), and the program notes its starts in `program.log`. With `relaunch` set, the program starts a
 * copy of itself as an installed update has it do (in a session of its own, naming itself in
 * CORVANTIS_RELAUNCHED_FROM, after that copy has started), and the copy runs until `release` exists.
 */
function scratchCheckout() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-dev-script-"));
  const put = (file, text, mode = 0o644) => {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), text, { mode });
  };
  fs.copyFileSync(path.join(ROOT, "dev"), path.join(dir, "dev"));
  fs.chmodSync(path.join(dir, "dev"), 0o755);
  for (const tool of ["run-update-hooks.sh", "relaunches.sh"]) put(`tools/${tool}`, fs.readFileSync(path.join(ROOT, "tools", tool), "utf8"), 0o755);
  put("tools/debian-packages.txt", "");
  put(".gitignore", fs.readFileSync(path.join(ROOT, ".gitignore"), "utf8"));
  put("desktop/frontend/package-lock.json", "{}\n");
  put("desktop/frontend/node_modules/.lock-stamp", "{}\n");
  put("desktop/frontend/src/main.ts", "export {};\n");
  put("desktop/frontend/src/main.test.ts", "export {};\n");
  const calls = path.join(dir, "calls.log");
  put(
    "stubs/npx",
    `#!/bin/sh\necho "npx $*" >>"${calls}"\nwhile [ $# -gt 0 ]; do [ "$1" = --outDir ] && mkdir -p "$2" && echo page >"$2/index.html"; shift; done\n`,
    0o755,
  );
  put("stubs/cmake", `#!/bin/sh\necho "cmake $*" >>"${calls}"\n`, 0o755);
  const programLog = path.join(dir, "program.log");
  const release = path.join(dir, "release");
  put(
    "build/run/desktop/backend/corvantis-desktop",
    [
      "#!/bin/sh",
      `log="${programLog}"`,
      'if [ -n "$CORVANTIS_RELAUNCHED_FROM" ]; then',
      '  echo "copy started" >>"$log"',
      `  while [ ! -e "${release}" ]; do sleep 0.1; done`,
      '  echo "copy ended" >>"$log"',
      "  exit 0",
      "fi",
      'echo "program started" >>"$log"',
      'if [ -n "$RELAUNCH" ]; then',
      '  CORVANTIS_RELAUNCHED_FROM=$$ setsid "$0" &',
      '  until grep -q "copy started" "$log"; do sleep 0.1; done',
      "fi",
      'echo "program ended" >>"$log"',
    ].join("\n") + "\n",
    0o755,
  );
  execFileSync("git", ["init", "-q", dir]);
  // Tracked, as a checkout's files are: git lists tracked and untracked files by different rules.
  execFileSync("git", ["-C", dir, "add", "-A"]);
  const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "");
  return {
    dir,
    release,
    calls: () => read(calls),
    program: () => read(programLog),
    clearLogs: () => [calls, programLog].forEach((f) => fs.rmSync(f, { force: true })),
    /** `./dev <args>` there: `ended` resolves with its status and output, `output()` is what it wrote so far. */
    start(args, env = {}) {
      const child = spawn(path.join(dir, "dev"), args, {
        env: { ...process.env, PATH: `${path.join(dir, "stubs")}:${process.env.PATH}`, CI: "", ...env },
        stdio: ["ignore", "pipe", "pipe"],
      });
      let output = "";
      child.stdout.on("data", (d) => (output += d));
      child.stderr.on("data", (d) => (output += d));
      const ended = new Promise((resolve) => child.on("exit", (code) => resolve({ code, output })));
      return { ended, output: () => output, running: () => child.exitCode === null };
    },
    dev(args, env) {
      return this.start(args, env).ended;
    },
  };
}

test(
  "./dev in a scratch checkout: a service found answering, a program restarted by its update, and pages built only when their sources change",
  { timeout: 180_000 },
  async (t) => {
    if (!process.env.DISPLAY) return void t.skip("./dev run starts the program on the display it finds: run this file under a display");
    if (await portInUse(SERVICE_PORT)) return void t.skip(`127.0.0.1:${SERVICE_PORT} is taken; stop what runs there to run this test`);
    // What answers there is not a stand-in this run started: ./dev run has neither its log nor its key.
    const service = http.createServer((req, res) => res.writeHead(404).end());
    await new Promise((r) => service.listen(SERVICE_PORT, "127.0.0.1", r));
    const scratch = scratchCheckout();
    t.after(() => {
      service.close();
      fs.writeFileSync(scratch.release, "");
      fs.rmSync(scratch.dir, { recursive: true, force: true });
    });

    await t.test("a service already answering, with no log of a stand-in: ./dev run says what it uses and runs the program", async () => {
      const { code, output } = await scratch.dev(["run"]);
      assert.equal(code, 0, output);
      assert.match(output, /something already answers on 127\.0\.0\.1:8787; the program uses it/);
      assert.match(output, /the stand-in was already running: its update key is unknown/);
      assert.equal(scratch.program(), "program started\nprogram ended\n");
    });

    await t.test("a program that starts a new copy of itself after an update: ./dev run ends with the copy", async () => {
      scratch.clearLogs();
      const run = scratch.start(["run"], { RELAUNCH: "1" });
      const waiting = /started a new copy of itself \(process \d+\) after an update; waiting for it/;
      await waitFor(() => waiting.test(run.output()) || !run.running(), "./dev run waiting for the copy, or its end");
      assert.match(run.output(), waiting);
      assert.equal(run.running(), true);
      assert.equal(scratch.program(), "program started\ncopy started\nprogram ended\n");
      fs.writeFileSync(scratch.release, "");
      const { code, output } = await run.ended;
      assert.equal(code, 0, output);
      assert.equal(scratch.program(), "program started\ncopy started\nprogram ended\ncopy ended\n");
      fs.rmSync(scratch.release);
    });

    await t.test("each page is built once, apart, and again only when a file it is made from changes", async () => {
      const pageBuilds = () =>
        scratch
          .calls()
          .split("\n")
          .filter((l) => l.startsWith("npx vite build"));
      const cases = [
        { step: "a second run", args: ["run"], built: [] },
        { step: "a build after runs", args: ["build"], built: [path.join(scratch.dir, "desktop/frontend/dist")] },
        { step: "a run after the build", args: ["run"], built: [] },
        { step: "a second build", args: ["build"], built: [] },
        { step: "a run after a source changed", args: ["run"], edit: "src/main.ts", built: [path.join(scratch.dir, "build/run-page")] },
        { step: "a run after a unit test changed", args: ["run"], edit: "src/main.test.ts", built: [] },
        {
          step: "a build after a setting changed",
          args: ["build"],
          env: { VITE_CORVANTIS_MAP_TOKEN: "t" },
          built: [path.join(scratch.dir, "desktop/frontend/dist")],
        },
        { step: "a build back without the setting", args: ["build"], built: [path.join(scratch.dir, "desktop/frontend/dist")] },
        {
          step: "a build after the page was rewritten by hand",
          args: ["build"],
          before: () => fs.writeFileSync(path.join(scratch.dir, "desktop/frontend/dist/index.html"), "another page\n"),
          built: [path.join(scratch.dir, "desktop/frontend/dist")],
        },
        // Outside a git checkout the page's files cannot be listed: nothing tells an edit, so it is built.
        {
          step: "a build outside a git checkout",
          args: ["build"],
          before: () => fs.renameSync(path.join(scratch.dir, ".git"), path.join(scratch.dir, "git-aside")),
          built: [path.join(scratch.dir, "desktop/frontend/dist")],
        },
        { step: "another build outside a git checkout", args: ["build"], built: [path.join(scratch.dir, "desktop/frontend/dist")] },
      ];
      for (const c of cases) {
        scratch.clearLogs();
        c.before?.();
        if (c.edit) fs.appendFileSync(path.join(scratch.dir, "desktop/frontend", c.edit), "// changed\n");
        const { code, output } = await scratch.dev(c.args, c.env);
        assert.equal(code, 0, `${c.step}: ${output}`);
        assert.deepEqual(
          pageBuilds().map((l) => /--outDir (\S+)/.exec(l)[1]),
          c.built,
          c.step,
        );
        // The run's program is built in a build folder of its own, with its own page.
        const configured = scratch
          .calls()
          .split("\n")
          .find((l) => l.startsWith("cmake --preset"));
        const page = c.args[0] === "run" ? path.join(scratch.dir, "build/run-page") : path.join(scratch.dir, "desktop/frontend/dist");
        assert.match(configured, new RegExp(`^cmake --preset ${c.args[0] === "run" ? "run" : "default"} .*-DCORVANTIS_FRONTEND_DIST=${page}$`), c.step);
      }
    });
  },
);

// `./dev run` without a display: its screenshot is taken once the window has painted, also when the program
// is slow to start, and a window that never paints fails with a clear message instead of a black picture.
// The program is started through the script `./dev run` uses, on the display the test runs on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { PROGRAM, ROOT, waitFor } from "./desktop-driver.mjs";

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
  return { out, ended, stop };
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

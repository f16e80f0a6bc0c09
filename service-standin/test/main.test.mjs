// The stand-in as `./dev run` starts it: the development account's password file belongs to one run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const MAIN = fileURLToPath(new URL("../src/main.mjs", import.meta.url));

/** Starts main.mjs and waits for the line naming the password file (or the line `until` matches). */
async function start(args, env, until = /the password is in (.+)\n/) {
  const { CORVANTIS_STANDIN_ACCOUNTS: _accounts, XDG_RUNTIME_DIR: _runtime, ...inherited } = process.env;
  const child = spawn(process.execPath, [MAIN, ...args], { env: { ...inherited, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const ended = new Promise((resolve) => child.once("exit", resolve));
  const file = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the stand-in did not start:\n${output}`)), Math.max(60_000, 4 * Number(process.env.CORVANTIS_TEST_WAIT_MS || 0)));
    const poll = setInterval(() => {
      const found = until.exec(output);
      if (found) {
        clearInterval(poll);
        clearTimeout(timer);
        resolve(found[1]);
      }
    }, 50);
    ended.then((code) => {
      clearInterval(poll);
      clearTimeout(timer);
      reject(new Error(`the stand-in ended with ${code}:\n${output}`));
    });
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
    await ended;
    clearTimeout(timer);
  };
  return { file, output: () => output, stop };
}

test("two runs on one machine keep a password file each, in the user's runtime folder or a private one", async (t) => {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-standin-runtime-"));
  const port = String(20_000 + Math.floor(Math.random() * 20_000));
  const cases = [
    ["with a runtime folder", { XDG_RUNTIME_DIR: runtime }],
    ["without one", {}],
  ];
  try {
    for (const [name, env] of cases) {
      await t.test(name, async () => {
        // The same port on two loopback addresses: the one thing the two runs share is the machine.
        const a = await start(["--port", port, "--host", "127.0.0.1"], env);
        let b;
        try {
          b = await start(["--port", port, "--host", "127.0.0.2"], env);
          assert.notEqual(a.file, b.file);
          if (env.XDG_RUNTIME_DIR) assert.equal(path.dirname(a.file), runtime);
          else assert.notEqual(path.dirname(a.file), os.tmpdir());
          const password = fs.readFileSync(a.file, "utf8");
          for (const file of [a.file, b.file]) assert.equal(fs.statSync(file).mode & 0o777, 0o600, file);
          await b.stop();
          assert.equal(fs.readFileSync(a.file, "utf8"), password, "the other run's end leaves this run's file as it was");
          assert.equal(fs.existsSync(b.file), false);
        } finally {
          await b?.stop();
          await a.stop();
        }
        assert.equal(fs.existsSync(a.file), false);
        if (!env.XDG_RUNTIME_DIR) assert.equal(fs.existsSync(path.dirname(a.file)), false, "the private folder goes with its run");
      });
    }
  } finally {
    fs.rmSync(runtime, { recursive: true, force: true });
  }
});

test("a run stopped the moment it names its password file leaves no file behind", async () => {
  // The run is held right after it names the file, where a stop from `./dev run` or a test is most
  // likely to land; a signal taken before the run's handlers ended it at once, and the file stayed.
  const hold = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-standin-hold-")), "hold.mjs");
  fs.writeFileSync(
    hold,
    `const write = process.stdout.write.bind(process.stdout);
process.stdout.write = (chunk, ...rest) => {
  const written = write(chunk, ...rest);
  if (String(chunk).includes("the password is in")) for (const end = Date.now() + 1500; Date.now() < end; );
  return written;
};`,
  );
  try {
    const run = await start(["--port", "0", "--host", "127.0.0.1"], { NODE_OPTIONS: `--import ${pathToFileURL(hold).href}` });
    await run.stop();
    assert.equal(fs.existsSync(run.file), false, run.file);
    assert.equal(fs.existsSync(path.dirname(run.file)), false, "the private folder goes with its run");
  } finally {
    fs.rmSync(path.dirname(hold), { recursive: true, force: true });
  }
});

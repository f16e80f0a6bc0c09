// The stand-in editor (what `./dev editor` runs) serving the plug-in's MCP endpoint on a free port,
// for the real program's tests. Its output, the plug-in's activity log among it, is kept.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT } from "./desktop-driver.mjs";
import { stopChild } from "../../../engine-standin/e2e/teardown.mjs";

// CORVANTIS_E2E_EDITOR runs against the editor host of another build (as CORVANTIS_E2E_PROGRAM does).
export const EDITOR = process.env.CORVANTIS_E2E_EDITOR || path.join(ROOT, "build/default/engine-standin/corvantis-editor-host");
export const SAMPLE_PROJECT = path.join(ROOT, "engine-standin/SampleProject");

/** Starts the editor; with `project`, on a copy of that project folder, so that nothing in the tree changes. */
export function startEditor(port, { project } = {}) {
  const args = ["--port", String(port)];
  let copy = null;
  if (project) {
    copy = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-editor-project-"));
    fs.cpSync(project, copy, { recursive: true });
    args.push("--project", copy);
  }
  const child = spawn(EDITOR, args, { stdio: ["ignore", "pipe", "pipe"] });
  const editor = {
    child,
    output: "",
    async stop() {
      await stopChild(child);
      if (copy) fs.rmSync(copy, { recursive: true, force: true });
    },
  };
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => {
        void editor.stop();
        reject(new Error(`the stand-in editor did not listen:\n${editor.output}`));
        // Its plug-ins load from disk, which a machine busy compiling slows by many times.
      },
      Math.max(60000, 4 * Number(process.env.CORVANTIS_TEST_WAIT_MS || 0)),
    );
    const onData = (chunk) => {
      editor.output += chunk;
      if (editor.output.includes(`listening on 127.0.0.1:${port}`)) {
        clearTimeout(timer);
        resolve(editor);
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the stand-in editor exited with ${code}:\n${editor.output}`));
    });
  });
}

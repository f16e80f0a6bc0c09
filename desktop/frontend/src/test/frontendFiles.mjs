// The front end's own files for tests that check what is committed (a style sheet, a model), read
// from Node, relative to desktop/frontend.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const FRONTEND = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

export function frontendText(relative) {
  return fs.readFileSync(path.join(FRONTEND, relative), "utf8");
}

export function frontendBytes(relative) {
  return new Uint8Array(fs.readFileSync(path.join(FRONTEND, relative)));
}

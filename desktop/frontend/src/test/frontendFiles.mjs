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

/** The files under `relativeDir` whose names end in `suffix`, each relative to desktop/frontend. */
export function frontendFiles(relativeDir, suffix) {
  return fs
    .readdirSync(path.join(FRONTEND, relativeDir), { recursive: true, encoding: "utf8" })
    .filter((file) => file.endsWith(suffix))
    .map((file) => path.join(relativeDir, file).split(path.sep).join("/"));
}

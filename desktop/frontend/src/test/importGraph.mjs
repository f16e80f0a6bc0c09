// The imports of the page's sources, read from Node: every static, dynamic and mocked import of every
// file under src/, relative ones as paths relative to src/, the others as the package they name.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const SRC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const SOURCE = /\.(ts|tsx|mts|mjs)$/;
const IMPORT = String.raw`(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bvi\.mock\(\s*)["']`;
const SPECIFIER = new RegExp(String.raw`${IMPORT}(\.{1,2}\/[^"'?]*)`, "g");
// A package's name: its scope and name, without the path into it.
const PACKAGE = new RegExp(String.raw`${IMPORT}((?:@[\w.-]+\/)?[\w-][\w.-]*)[^"']*["']`, "g");

function sourceFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(full);
    return SOURCE.test(entry.name) ? [full] : [];
  });
}

function resolved(from, specifier) {
  const base = path.resolve(path.dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}.mjs`, path.join(base, "index.ts")]) {
    if (fs.existsSync(candidate) && fs.statSync(candidate).isFile()) return candidate;
  }
  return base;
}

const fromSrc = (file) => path.relative(SRC, file).split(path.sep).join("/");

/** Every source file under src/, relative to src/. */
export function pageFiles() {
  return sourceFiles(SRC).map(fromSrc);
}

/** The packages each file imports, by name. */
export function packageImports() {
  return sourceFiles(SRC).flatMap((file) => {
    const text = fs.readFileSync(file, "utf8");
    return [...text.matchAll(PACKAGE)].map((m) => ({ from: fromSrc(file), name: m[1] }));
  });
}

export function importArrows() {
  return sourceFiles(SRC).flatMap((file) => {
    const text = fs.readFileSync(file, "utf8");
    return [...text.matchAll(SPECIFIER)].map((m) => ({ from: fromSrc(file), to: fromSrc(resolved(file, m[1])) }));
  });
}

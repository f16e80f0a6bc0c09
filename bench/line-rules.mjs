// The chat's rules that read one line of typed or answered text (code classification, language
// detection, fencing of pasted code, dash spacing, cleaning code for copy), each on single lines of
// 10,000 and 100,000 characters shaped to make a backtracking pattern work hardest. A linear rule takes about ten times
// as long on the longer line; a quadratic one about a hundred times. The reference, measured in the
// same run on the same lines, is one plain pass over the line's characters. The two lines and the
// reference are timed in short rounds, in turn first, and a rule is judged on the median of the rounds'
// own growths: on a shared machine the load moves between rounds far more than within one, and one
// disturbed round decides nothing.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { benchSize, median, FIRST_PAIR, ROOT, SMOKE } from "./lib.mjs";

const FRONTEND = path.join(ROOT, "desktop/frontend");
const SIZES = benchSize([10_000, 100_000], [1_000, 10_000]);
const ROUNDS = Number(process.env.BENCH_RUNS ?? benchSize(11, 1));
// Each time is taken over calls repeated for at least this long.
const MIN_MS = benchSize(10, 2);
// A shape that takes seconds per call is measured in fewer rounds rather than holding the bench for minutes.
const SHAPE_LIMIT_MS = 8_000;
// A rule whose time grows by more than this from the shorter to the longer line is not linear.
const MAX_GROWTH = 30;

// The modules are plain text functions (importing only each other): compiled on the fly into one
// folder, as the e2e pages do. The compiler is let go once they are loaded, so that the collections
// between timings (see timePerCall) do not walk its heap.
async function load(...sources) {
  const require = createRequire(path.join(FRONTEND, "package.json"));
  const compiler = require.resolve("typescript");
  const ts = require(compiler);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-line-rules-"));
  const compiled = (source) => path.join(dir, path.basename(source).replace(/\.ts$/, ".mjs"));
  try {
    for (const source of sources) {
      const js = ts.transpileModule(fs.readFileSync(path.join(FRONTEND, source), "utf8"), {
        compilerOptions: {
          module: ts.ModuleKind.ESNext,
          target: ts.ScriptTarget.ES2022,
        },
      }).outputText;
      fs.writeFileSync(compiled(source), js.replace(/(from\s+["']\.\/[\w.-]+)(["'])/g, "$1.mjs$2"));
    }
    return await Promise.all(sources.map((source) => import(pathToFileURL(compiled(source)).href)));
  } finally {
    delete require.cache[compiler];
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The rules measured, by module. A rule renamed or moved fails here by its name.
const RULES = {
  "src/rich/codeDetection.ts": ["classifyLine", "detectCodeLanguage", "fenceCodeRuns"],
  "src/rich/textPrep.ts": ["spaceDashes"],
  "src/rich/codeBlocks.ts": ["unfencePastedText"],
};
const rules = {};
const modules = await load(...Object.keys(RULES));
Object.entries(RULES).forEach(([source, names], i) => {
  for (const name of names) {
    if (typeof modules[i][name] !== "function") throw new Error(`${source} has no function ${name}: the bench measures it`);
    rules[name] = modules[i][name];
  }
});
const { classifyLine, detectCodeLanguage, fenceCodeRuns, spaceDashes, unfencePastedText } = rules;

const fill = (unit, n) => unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
// One shape a row, read as a table.
// prettier-ignore
const SHAPES = [
  ["classify: interface/type/enum and a long name", classifyLine, (n) => "type " + fill("A", n)],
  ["classify: class and a long name", classifyLine, (n) => "class " + fill("A", n)],
  ["classify: function, blanks, no name", classifyLine, (n) => "function" + fill(" ", n) + "!"],
  ["classify: condition, blanks after )", classifyLine, (n) => "if (x)" + fill(" ", n) + "y"],
  ["classify: call, blanks after )", classifyLine, (n) => "f()" + fill(" ", n) + "x"],
  ["classify: arrow, blanks after =>", classifyLine, (n) => "x =>" + fill(" ", n) + "y"],
  ["classify: many closing parentheses", classifyLine, (n) => "if (" + fill(") ", n) + "y"],
  ["classify: assignment, long value", classifyLine, (n) => "value = " + fill("a", n)],
  ["classify: prompt, blanks", classifyLine, (n) => "C:\\x>" + fill(" ", n)],
  ["classify: prose", classifyLine, (n) => fill("some words here and ", n)],
  ["classify: one long word", classifyLine, (n) => fill("a", n)],
  ["classify: quotes and semicolons", classifyLine, (n) => fill("'a\";", n)],
  ["detect: function, blanks, no name", detectCodeLanguage, (n) => "x\nfunction" + fill(" ", n) + "!"],
  ["detect: CSS property, blanks", detectCodeLanguage, (n) => "a {\nb:" + fill(" ", n) + "x"],
  ["detect: YAML key, long words", detectCodeLanguage, (n) => "k:\n  " + fill("a b ", n)],
  ["detect: script keywords", detectCodeLanguage, (n) => fill("let let ", n)],
  ["fence: a long run of backticks", fenceCodeRuns, (n) => fill("`", n) + "x"],
  ["fence: code lines", fenceCodeRuns, (n) => "Run this:\n" + fill("x = f(1);\n", n)],
  ["dashes: pairs between words", spaceDashes, (n) => fill("a--", n)],
  ["dashes: e-mail without a dot", spaceDashes, (n) => "me@" + fill("a-", n)],
  ["dashes: dotted words", spaceDashes, (n) => fill("a.", n)],
  ["dashes: link destination", spaceDashes, (n) => "[x](" + fill("a(b)", n)],
  ["dashes: backticks", spaceDashes, (n) => fill("``a", n)],
  ["dashes: reference definition, blanks", spaceDashes, (n) => "[" + fill("a-", n / 2) + "]:" + fill(" ", n / 2)],
  ["dashes: reference definition, unclosed", spaceDashes, (n) => "[" + fill("a", n)],
  ["dashes: long word", spaceDashes, (n) => fill("x", n) + "—"],
  ["copy: a long run of blank lines", unfencePastedText, (n) => "a" + fill("\n", n) + "x"],
];

// One plain pass over the characters: what reading the line costs at the least.
function reference(line) {
  let n = 0;
  for (let i = 0; i < line.length; i++) if (line.charCodeAt(i) === 45) n++;
  return n;
}

// Time per call in microseconds: calls repeated until MIN_MS have passed. Each time starts from a
// collected heap (line-rules.sh gives node --expose-gc), so that the garbage one line's calls leave is not
// collected in the other's time: a rule's own collections still fall in its own time.
function timePerCall(fn, line) {
  globalThis.gc?.();
  let calls = 0;
  const t0 = performance.now();
  let elapsed = 0;
  do {
    fn(line);
    calls++;
    elapsed = performance.now() - t0;
  } while (elapsed < MIN_MS);
  return (elapsed * 1000) / calls;
}

// Rounds of the shorter line, the longer one and the reference on the longer one, the longer line always
// between the two so that each ratio is taken in one moment of the machine's load; a first round warms
// the rule up and is dropped. Medians of the rounds' times and of their own ratios.
function measureShape(fn, short, long) {
  const rounds = [];
  const began = performance.now();
  for (let r = FIRST_PAIR; r < ROUNDS; r++) {
    const round = {};
    const steps = [
      ["a", () => timePerCall(fn, short)],
      ["b", () => timePerCall(fn, long)],
      ["ref", () => timePerCall(reference, long)],
    ];
    for (const [key, step] of r % 2 === 0 ? steps : steps.reverse()) round[key] = step();
    if (r >= 0) rounds.push(round);
    if (rounds.length && performance.now() - began > SHAPE_LIMIT_MS) break;
  }
  const of = (f) => median(rounds.map(f));
  return {
    a: of((x) => x.a),
    b: of((x) => x.b),
    growth: of((x) => x.b / x.a),
    vsRef: of((x) => x.b / x.ref),
    rounds: rounds.length,
  };
}

const us = (x) => (x >= 1000 ? `${(x / 1000).toFixed(1)} ms` : `${x.toFixed(1)} µs`).padStart(10);
console.log(
  `one line of ${SIZES.map((s) => s.toLocaleString("en")).join(" and ")} characters, ${ROUNDS} rounds of both lines in turn first; times and ratios are medians of the rounds (load ${os.loadavg()[0].toFixed(1)})`,
);
const k = (n) => `${n / 1000}k`;
console.log(`${"shape".padEnd(48)} ${k(SIZES[0]).padStart(10)} ${k(SIZES[1]).padStart(10)}  growth  vs one pass (${k(SIZES[1])})`);
const slow = [];
for (const [name, fn, make] of SHAPES) {
  const [short, long] = SIZES.map(make);
  const { a, b, growth, vsRef, rounds } = measureShape(fn, short, long);
  if (growth > MAX_GROWTH) slow.push(name);
  const fewer = rounds < ROUNDS ? `  (${rounds} rounds)` : "";
  console.log(
    `${name.padEnd(48)} ${us(a)} ${us(b)}  ${growth.toFixed(1).padStart(5)}x  ${vsRef.toFixed(1).padStart(7)}x${growth > MAX_GROWTH && !SMOKE ? "  NOT LINEAR" : ""}${fewer}`,
  );
}
if (slow.length && !SMOKE) {
  console.log(`\n${slow.length} rule(s) grow faster than the line: ${slow.join("; ")}`);
  process.exit(1);
}
if (SMOKE) console.log("\nsmoke run: every rule ran; growth is not judged at this size");
else console.log(`\nevery rule grows with the line (at most ${MAX_GROWTH}x from ${k(SIZES[0])} to ${k(SIZES[1])} characters)`);

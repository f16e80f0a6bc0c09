// Rounds of the client-action loop in the real window: the service stand-in asks for one list_directory
// per round (read, so it runs unasked in every mode), 30 rounds in a row; a round is the time between
// two result posts arriving at the stand-in. The reference, in the same page and the same run, is
// the bare work of a round: one `list_dir` through the bridge and one result POST whose answer stream
// is read to its end. Many short runs; in each the reference is measured between the two kinds of turn,
// which take turns being first, so that each turn is set against a reference taken in the same moment of
// the machine's load (on a busy machine the reference itself moves between runs by more than the
// difference measured). The ratio is the median of those paired ratios, which one disturbed run cannot
// decide.
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fillField, launch, portInUse, signIn, waitFor } from "../desktop/frontend/e2e/desktop-driver.mjs";
import { benchSize, median, FIRST_PAIR, ROOT, SMOKE } from "./lib.mjs";

// Under load the median moves between invocations of one build (at a load of about 12, medians of 8 runs
// went from 1.18x to 1.39x), more than the goal's margin: 15 runs narrow what sampling adds to that, not
// what a change of load between invocations does.
const RUNS = Number(process.env.BENCH_RUNS ?? benchSize(15, 1));
// Runs made, a first one (the page's first turns) measured and dropped outside a smoke run.
const MADE = RUNS - FIRST_PAIR;
const ROUNDS = benchSize(30, 3);
const GOAL = 1.3; // a round without text: at most this many times the bare reference
const PORT = 8787;
const EMAIL = "bench@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

const listing = (id, dir) => ({
  type: "client_action_required",
  action_id: id,
  tool: "list_directory",
  args: { path: dir },
  round_limit: ROUNDS + 10,
});
const stream = (...events) => ({ events: [...events, "[DONE]"] });

// Two kinds of round: answers that carry only the next action (the loop's own work), and answers that
// also carry a line of text (the loop plus the chat showing the growing answer).
const KINDS = ["plain", "text"];
// A turn's message names its scenario, which the stand-in finds by a part of the text: the numbers are
// of one width, so that run 1's name is not a part of run 11's.
const turnName = (kind, run) => `bench-${kind}-${String(run).padStart(2, "0")}`;

function writeScenarios(dir, folder) {
  for (let run = 0; run < MADE; run++) {
    for (const kind of KINDS) {
      const id = (n) => `${kind}${run}-r${n}`;
      const say = (text) => (kind === "text" ? [{ type: "token", content: text }] : []);
      const results = {};
      for (let n = 1; n < ROUNDS; n++) results[id(n)] = [stream(...say(` Round ${n} listed.`), listing(id(n + 1), folder))];
      results[id(ROUNDS)] = [stream({ type: "token", content: " Done." })];
      const scenario = {
        match: [turnName(kind, run)],
        chat: stream({ type: "token", content: "Listing." }, listing(id(1), folder)),
        tool_results: results,
      };
      fs.writeFileSync(path.join(dir, `${turnName(kind, run)}.json`), JSON.stringify(scenario));
    }
  }
  // The reference's posts get the same kind of answer: the next action.
  fs.writeFileSync(
    path.join(dir, "bench-ref.json"),
    JSON.stringify({
      chat: stream(),
      tool_results: { "*": [stream(listing("ref-next", folder))] },
    }),
  );
}

// In the page: list_dir through the bridge, then the result POST and its whole answer, ROUNDS times.
const REFERENCE = `
const [base, token, folder, rounds, done] = arguments;
const h = window.webkit.messageHandlers.corvantis;
(async () => {
  const times = [];
  for (let i = 0; i < rounds + 3; i++) {
    const t = performance.now();
    const listed = JSON.parse(await h.postMessage(JSON.stringify({ cmd: "list_dir", args: { path: folder } })));
    const r = await fetch(base + "/api/chat/tool-result", {
      method: "POST",
      headers: { "content-type": "application/json", authorization: "Bearer " + token, "x-standin-scenario": "bench-ref" },
      body: JSON.stringify({ session_id: "bench-ref", action_id: "ref-" + i + "-" + Math.random(), result: listed }),
    });
    await r.text();
    if (i >= 3) times.push(performance.now() - t);
  }
  done({ perRound: times.reduce((a, b) => a + b, 0) / times.length });
})().catch((e) => done({ error: String(e) }));`;

// The page's controls the bench drives, found as a person finds them (the sidebar's button by its name,
// as the conversation tests do). A control that is gone fails the bench with its name, not a script error.
const NEW_CHAT = '[data-testid="chat-sidebar"] button[aria-label="New chat"]';
const COMPOSER = "textarea.composer-input";
const SEND = ".composer-send";

async function click(app, selector) {
  const found = await app.run("const b = document.querySelector(arguments[0]); if (b) b.click(); arguments[1](!!b)", [selector]);
  if (!found) throw new Error(`the page has no ${selector}`);
}

async function main() {
  if (await portInUse(PORT)) throw new Error(`127.0.0.1:${PORT} is taken; the page's service address must be free for the stand-in`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-bench-agent-"));
  const folder = path.join(work, "city");
  fs.mkdirSync(folder);
  for (let i = 0; i < 20; i++) fs.writeFileSync(path.join(folder, `piece-${i}.txt`), "x".repeat(i * 10));
  const scenarioDir = path.join(work, "scenarios");
  fs.mkdirSync(scenarioDir);
  writeScenarios(scenarioDir, folder);

  const arrivals = [];
  const { startStandin } = await import(path.join(ROOT, "service-standin/src/server.mjs"));
  const standin = await startStandin({
    port: PORT,
    accounts: { [EMAIL]: PASSWORD },
    tokens: { "bench-token": "bench" },
    scenarioDir,
    log: (line) => line.startsWith("tool-result ") && arrivals.push(performance.now()),
  });
  const dataHome = path.join(work, "data");
  fs.mkdirSync(dataHome);
  const app = await launch({ dataHome });
  const ours = { plain: [], text: [] };
  const bare = [];
  try {
    await signIn(app, EMAIL, PASSWORD);
    const turn = async (kind, run) => {
      arrivals.length = 0;
      // Each turn in a chat of its own, so that the answers shown before do not weigh on it.
      await click(app, NEW_CHAT);
      await fillField(app, COMPOSER, turnName(kind, run));
      await click(app, SEND);
      await waitFor(() => arrivals.length >= ROUNDS, `${ROUNDS} result posts`, 120_000);
      if (run >= MADE - RUNS) ours[kind].push((arrivals[ROUNDS - 1] - arrivals[0]) / (ROUNDS - 1));
      await waitFor(async () => (await app.run("arguments[0](!document.querySelector('.composer-stop'))")) === true, "the end of the turn", 30_000);
    };
    const reference = async (run) => {
      const r = await app.run(REFERENCE, [standin.url, "bench-token", folder, ROUNDS]);
      if (r.error) throw new Error(r.error);
      if (run >= MADE - RUNS) bare.push(r.perRound);
    };
    for (let run = 0; run < MADE; run++) {
      const [first, last] = run % 2 === 0 ? KINDS : [...KINDS].reverse();
      await turn(first, run);
      await reference(run);
      await turn(last, run);
    }
  } finally {
    await app.close();
    await standin.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  const b = median(bare);
  const runs = (xs) => xs.map((x) => x.toFixed(2)).join(", ");
  const paired = (xs) => median(xs.map((x, i) => x / bare[i]));
  console.log(
    `client-action loop, ${ROUNDS} sequential rounds of one list_directory, ${RUNS} runs after a dropped first one, the reference between the two turns (load ${os.loadavg()[0].toFixed(1)})`,
  );
  console.log(`corvantis    ${median(ours.plain).toFixed(2)} ms per round   (answers without text; runs: ${runs(ours.plain)})`);
  console.log(`  with text  ${median(ours.text).toFixed(2)} ms per round   (each answer adds a line to the shown answer; runs: ${runs(ours.text)})`);
  console.log(`bare         ${b.toFixed(2)} ms per round   (list_dir invoke + tool-result POST; runs: ${runs(bare)})`);
  console.log(
    `ratio        ${paired(ours.plain).toFixed(2)}x   with text ${paired(ours.text).toFixed(2)}x   (median of each run against its own reference; goal: <= ${GOAL}x without text, the loop's own work; with text for information)`,
  );
  if (paired(ours.plain) > GOAL && !SMOKE) process.exitCode = 1;
}

await main();

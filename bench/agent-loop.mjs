// Rounds of the client-action loop in the real window: the service stand-in asks for one list_directory
// per round (read, so it runs unasked in every mode), 30 rounds in a row; a round is the time between
// two result posts arriving at the stand-in. The reference, in the same page and the same run, is
// the bare work of a round: one `list_dir` through the bridge and one result POST whose answer stream
// is read to its end. Many short runs; in each the reference is measured between the two kinds of turn,
// which take turns being first, so that each turn is set against a reference taken in the same moment of
// the machine's load (on a busy machine the reference itself moves between runs by more than the
// difference measured). The ratio is the median of those paired ratios, which one disturbed run cannot
// decide; its spread and the interval its median would move in are printed beside it.
//
// Beside the wall time, the program's processes' own CPU time per round, by process. In a round the web
// process does most of the loop's own work, the larger part of it drawing what changed rather than
// running the page's script: where it draws on the CPU, one frame costs more than a round.
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fillField, launch, portInUse, signIn, waitFor } from "../desktop/frontend/e2e/desktop-driver.mjs";
import { benchSize, cpuSince, median, medianInterval, quartiles, treeCpuMs, FIRST_PAIR, ROOT, SMOKE } from "./lib.mjs";

// Under load the median moves between invocations of one build (at a load of about 12, medians of 8 runs
// went from 1.18x to 1.39x), more than the goal's margin. So at least 15 runs, and more, up to 40, while
// the median's interval (where it would lie for another sample of as many runs, medianInterval) is wider
// than PRECISION: the number of runs follows how much the machine scatters them, never which side of the
// goal the median lies on. BENCH_RUNS sets the number of runs outright.
const FIXED_RUNS = process.env.BENCH_RUNS ? Number(process.env.BENCH_RUNS) : null;
const MIN_RUNS = FIXED_RUNS ?? benchSize(15, 1);
const MAX_RUNS = FIXED_RUNS ?? benchSize(40, 1);
const PRECISION = 0.1;
// A first run (the page's first turns) is measured and dropped outside a smoke run.
const DROPPED = -FIRST_PAIR;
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
  for (let run = 0; run < DROPPED + MAX_RUNS; run++) {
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

// What the page shows, for a turn that did not go as the bench expects: a bench that only says it timed
// out cannot tell a send that was not taken from an action waiting for approval or an answer that failed.
const PAGE_STATE = `
const [composer, send, done] = arguments;
const q = (s) => document.querySelector(s);
const text = (el) => (el?.textContent ?? "").replace(/\\s+/g, " ").trim().slice(0, 160);
const bubbles = [...document.querySelectorAll(".bubble-user, .bubble-assistant")];
done({
  composer: q(composer)?.value ?? null,
  sendDisabled: q(send)?.disabled ?? null,
  stopShown: !!q(".composer-stop"),
  bubbles: bubbles.length,
  last: bubbles.slice(-2).map(text),
  toasts: [...document.querySelectorAll(".toast-text")].map(text),
  dialogs: [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].map(text),
});`;

async function pageState(app) {
  try {
    return JSON.stringify(await app.run(PAGE_STATE, [COMPOSER, SEND]));
  } catch (e) {
    return `(the page did not answer: ${e.message})`;
  }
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

  // Result posts as they reach the stand-in; at the two posts that bound a measured stretch the program's
  // processes' CPU time is read too (the same reading on both sides, so that its own cost cancels).
  const arrivals = [];
  const standinLines = [];
  const cpuReadings = [];
  let cpuAt = new Set();
  let programPid = null;
  const arrived = () => {
    arrivals.push(performance.now());
    if (programPid !== null && cpuAt.has(arrivals.length - 1)) cpuReadings.push(treeCpuMs(programPid));
  };
  const { startStandin } = await import(path.join(ROOT, "service-standin/src/server.mjs"));
  const standin = await startStandin({
    port: PORT,
    accounts: { [EMAIL]: PASSWORD },
    tokens: { "bench-token": "bench" },
    scenarioDir,
    log: (line) => {
      standinLines.push(line);
      if (standinLines.length > 50) standinLines.shift();
      if (line.startsWith("tool-result ")) arrived();
    },
  });
  const dataHome = path.join(work, "data");
  fs.mkdirSync(dataHome);
  const app = await launch({ dataHome });
  programPid = app.program.pid;
  const ours = { plain: [], text: [] };
  const bare = [];
  // The program's processes' CPU time per round, in the same runs.
  const oursCpu = { plain: [], text: [] };
  const bareCpu = [];
  const cpuByName = { plain: [], bare: [] };
  const cpuPerRound = (side) => {
    const { total, byName } = cpuSince(cpuReadings[0], cpuReadings[1]);
    cpuByName[side]?.push(byName);
    return total / (ROUNDS - 1);
  };
  try {
    await signIn(app, EMAIL, PASSWORD);
    const turn = async (kind, run) => {
      arrivals.length = 0;
      cpuReadings.length = 0;
      cpuAt = new Set([0, ROUNDS - 1]);
      // Each turn in a chat of its own, so that the answers shown before do not weigh on it.
      await click(app, NEW_CHAT);
      await fillField(app, COMPOSER, turnName(kind, run));
      await click(app, SEND);
      const what = `turn ${turnName(kind, run)}`;
      try {
        // Nothing asks the page meanwhile, so that the measured rounds are the page's alone.
        await waitFor(() => arrivals.length >= ROUNDS, `${what}: ${ROUNDS} result posts`, 120_000);
      } catch (e) {
        throw new Error(
          `${e.message} (${arrivals.length} came); the page showed ${await pageState(app)}; the stand-in's last lines: ${JSON.stringify(standinLines.slice(-8))}`,
        );
      }
      if (run >= DROPPED) {
        ours[kind].push((arrivals[ROUNDS - 1] - arrivals[0]) / (ROUNDS - 1));
        oursCpu[kind].push(cpuPerRound(kind));
      }
      await waitFor(async () => (await app.run("arguments[0](!document.querySelector('.composer-stop'))")) === true, "the end of the turn", 30_000);
    };
    const reference = async (run) => {
      // The reference's measured rounds are its posts after the three it drops.
      arrivals.length = 0;
      cpuReadings.length = 0;
      cpuAt = new Set([3, ROUNDS + 2]);
      const r = await app.run(REFERENCE, [standin.url, "bench-token", folder, ROUNDS]);
      if (r.error) throw new Error(r.error);
      if (run >= DROPPED) {
        bare.push(r.perRound);
        bareCpu.push(cpuPerRound("bare"));
      }
    };
    const settled = () => {
      const [lo, hi] = medianInterval(ours.plain.map((x, i) => x / bare[i]));
      return hi - lo <= PRECISION;
    };
    for (let run = 0; run < DROPPED + MAX_RUNS; run++) {
      if (run >= DROPPED + MIN_RUNS && settled()) break;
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
  const pairedWith = (ref) => (xs) => xs.map((x, i) => x / ref[i]);
  const paired = (xs) => median(pairedWith(bare)(xs));
  const spread = (xs) =>
    quartiles(xs)
      .map((x) => x.toFixed(2))
      .join("-");
  const interval = (xs) =>
    medianInterval(xs)
      .map((x) => x.toFixed(2))
      .join("-");
  console.log(
    `client-action loop, ${ROUNDS} sequential rounds of one list_directory, ${bare.length} runs${DROPPED ? " after a dropped first one" : ""}, the reference between the two turns (load ${os.loadavg()[0].toFixed(1)})`,
  );
  console.log(`corvantis    ${median(ours.plain).toFixed(2)} ms per round   (answers without text; runs: ${runs(ours.plain)})`);
  console.log(`  with text  ${median(ours.text).toFixed(2)} ms per round   (each answer adds a line to the shown answer; runs: ${runs(ours.text)})`);
  console.log(`bare         ${b.toFixed(2)} ms per round   (list_dir invoke + tool-result POST; runs: ${runs(bare)})`);
  console.log(
    `ratio        ${paired(ours.plain).toFixed(2)}x (middle half ${spread(pairedWith(bare)(ours.plain))}, median's interval ${interval(pairedWith(bare)(ours.plain))})   with text ${paired(ours.text).toFixed(2)}x (${spread(pairedWith(bare)(ours.text))})   (median of each run against its own reference; goal: <= ${GOAL}x without text, the loop's own work; with text for information)`,
  );
  const cpuRatio = (xs) => median(pairedWith(bareCpu)(xs));
  console.log(
    `CPU time     ${median(oursCpu.plain).toFixed(2)} ms per round, with text ${median(oursCpu.text).toFixed(2)}, bare ${median(bareCpu).toFixed(2)}   ratio ${cpuRatio(oursCpu.plain).toFixed(2)}x (middle half ${spread(pairedWith(bareCpu)(oursCpu.plain))})   with text ${cpuRatio(oursCpu.text).toFixed(2)}x   (the program's processes' own time on a core, for information: it counts what the page draws meanwhile too, so it scatters about as much as the wall time; the goal is what the user waits for)`,
  );
  const byProcess = (side) =>
    [...new Set(cpuByName[side].flatMap(Object.keys))]
      .map((name) => `${name} ${median(cpuByName[side].map((r) => (r[name] ?? 0) / (ROUNDS - 1))).toFixed(2)}`)
      .join(", ");
  console.log(`  by process  without text: ${byProcess("plain")};  bare: ${byProcess("bare")} (ms per round)`);
  if (paired(ours.plain) > GOAL && !SMOKE) process.exitCode = 1;
}

await main();

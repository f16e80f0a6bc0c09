// Scenario files script what the stand-in answers. One JSON file per scenario in a folder:
//
// {
//   "match": ["words that pick it", ...],          optional: chosen when the message holds one
//   "chat": Answer,                                  the answer to POST /api/chat
//   "tool_results": { "<action_id>": [Answer, ...], "*": [Answer, ...] }
// }
//
// An Answer is either an HTTP failure {"status": 503, "body": {...} | "text", "delay_ms"} or a
// stream {"delay_ms", "events": [event | "[DONE]" | {"delay_ms": n} | {"raw": "line"}],
// "end": "close" | "hang"}, or a replay form {"replay": "pending" | "interrupted"}. The list of
// a tool result is used one answer per post; the last one repeats. An event {"type": "travel_end",
// "search": "standin"} becomes the travel desk's search, run when the answer is sent (travel.mjs).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const DEFAULT_SCENARIO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../scenarios");
export const DEFAULT_SCENARIO = "echo";
const NAME = /^[a-z0-9][a-z0-9-]{0,63}$/;
const TAG = /\[scenario:([a-z0-9-]{1,64})\]/;

function checkAnswer(answer, where) {
  if (answer === null || typeof answer !== "object" || Array.isArray(answer)) throw new Error(`${where}: an answer must be an object`);
  if (answer.status !== undefined && !(Number.isInteger(answer.status) && answer.status >= 200 && answer.status <= 599)) {
    throw new Error(`${where}: bad status ${answer.status}`);
  }
  if (answer.events !== undefined && !Array.isArray(answer.events)) throw new Error(`${where}: events must be a list`);
  if (answer.replay !== undefined && answer.replay !== "pending" && answer.replay !== "interrupted") {
    throw new Error(`${where}: replay must be "pending" or "interrupted"`);
  }
}

export function parseScenario(name, text) {
  const scenario = JSON.parse(text);
  if (scenario === null || typeof scenario !== "object") throw new Error(`${name}: a scenario is an object`);
  checkAnswer(scenario.chat ?? {}, `${name}.chat`);
  const toolResults = scenario.tool_results ?? {};
  for (const [id, list] of Object.entries(toolResults)) {
    if (!Array.isArray(list) || list.length === 0) throw new Error(`${name}.tool_results.${id}: a non-empty list`);
    list.forEach((a, i) => checkAnswer(a, `${name}.tool_results.${id}[${i}]`));
  }
  const match = Array.isArray(scenario.match) ? scenario.match.map((m) => String(m).toLowerCase()) : [];
  return { name, match, chat: scenario.chat ?? { events: [] }, toolResults };
}

export function loadScenarios(dir = DEFAULT_SCENARIO_DIR) {
  const scenarios = new Map();
  for (const file of fs.readdirSync(dir).sort()) {
    if (!file.endsWith(".json")) continue;
    const name = file.slice(0, -5);
    if (!NAME.test(name)) continue;
    scenarios.set(name, parseScenario(name, fs.readFileSync(path.join(dir, file), "utf8")));
  }
  return scenarios;
}

/** The header wins, then a "[scenario:name]" tag in the message, then match words, then the default. */
export function chooseScenario(scenarios, headerValue, message) {
  const byHeader = typeof headerValue === "string" ? headerValue.trim().toLowerCase() : "";
  if (byHeader && scenarios.has(byHeader)) return scenarios.get(byHeader);
  const text = String(message ?? "").toLowerCase();
  const tagged = TAG.exec(text);
  if (tagged && scenarios.has(tagged[1])) return scenarios.get(tagged[1]);
  for (const scenario of scenarios.values()) {
    if (scenario.match.some((m) => m && text.includes(m))) return scenario;
  }
  return scenarios.get(DEFAULT_SCENARIO) ?? { name: DEFAULT_SCENARIO, match: [], chat: { events: ["[DONE]"] }, toolResults: {} };
}

/** The answer for the n-th post (from 0) of a tool result; the last one repeats. */
export function toolResultAnswer(scenario, actionId, attempt) {
  const list = scenario?.toolResults?.[actionId] ?? scenario?.toolResults?.["*"];
  if (!list) return { events: [{ type: "token", content: "Thanks, got the result." }, "[DONE]"] };
  return list[Math.min(attempt, list.length - 1)];
}

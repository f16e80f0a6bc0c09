#!/usr/bin/env node
// Starts the stand-in: --port N (or CORVANTIS_STANDIN_PORT), --host H (loopback by default),
// --scenarios DIR; tokens from CORVANTIS_STANDIN_TOKENS ("token:user,..."; "dev-token" otherwise).
import { DEFAULT_HOST, DEFAULT_PORT, startStandin, tokensFromEnv } from "./server.mjs";

function option(name) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const port = Number(option("port") ?? process.env.CORVANTIS_STANDIN_PORT ?? DEFAULT_PORT);
const host = option("host") ?? process.env.CORVANTIS_STANDIN_HOST ?? DEFAULT_HOST;
const standin = await startStandin({
  port,
  host,
  scenarioDir: option("scenarios"),
  tokens: tokensFromEnv(process.env.CORVANTIS_STANDIN_TOKENS),
  log: (line) => console.log(`[standin] ${line}`),
});
console.log(`[standin] assistant-service stand-in on ${standin.url} (scenarios: ${[...standin.state.scenarios.keys()].join(", ")})`);
const stop = () => void standin.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);

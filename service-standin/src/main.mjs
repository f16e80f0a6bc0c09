#!/usr/bin/env node
// Starts the stand-in: --port N (or CORVANTIS_STANDIN_PORT), --host H (loopback by default),
// --scenarios DIR; tokens from CORVANTIS_STANDIN_TOKENS ("token:user,..."; "dev-token" otherwise);
// accounts for the sign-in form from CORVANTIS_STANDIN_ACCOUNTS ("email:password,..."); with
// CORVANTIS_STANDIN_DESKTOP_RUNTIME=1 the service offers this computer to background agents; with
// --update-version X.Y.Z (or CORVANTIS_STANDIN_UPDATE_VERSION) the download host offers that release.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { accountsFromEnv, DEFAULT_ACCOUNT } from "./userPool.mjs";
import { DEFAULT_HOST, DEFAULT_PORT, startStandin, tokensFromEnv } from "./server.mjs";
import { offeredVersion } from "./updateFeed.mjs";
import { minisignKey } from "./updateSigning.mjs";

function option(name) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const port = Number(option("port") ?? process.env.CORVANTIS_STANDIN_PORT ?? DEFAULT_PORT);
const host = option("host") ?? process.env.CORVANTIS_STANDIN_HOST ?? DEFAULT_HOST;
const accounts = accountsFromEnv(process.env.CORVANTIS_STANDIN_ACCOUNTS);
// The update key is made for this run, as the password is; only its public half is written out.
const updateKey = minisignKey();
const standin = await startStandin({
  port,
  host,
  scenarioDir: option("scenarios"),
  tokens: tokensFromEnv(process.env.CORVANTIS_STANDIN_TOKENS),
  accounts,
  agents: { desktop: process.env.CORVANTIS_STANDIN_DESKTOP_RUNTIME === "1" },
  updates: { key: updateKey, version: offeredVersion(option("update-version") ?? process.env.CORVANTIS_STANDIN_UPDATE_VERSION) },
  log: (line) => console.log(`[standin] ${line}`),
});
/**
 * A place of this run alone for the files it hands to the user (the password, the update key's public
 * half): the user's runtime folder when there is one, else a folder of its own in the shared temporary
 * folder. A fixed name there let two runs on one machine (or two users) replace and then delete each
 * other's file.
 */
function filesOfThisRun() {
  const runtime = process.env.XDG_RUNTIME_DIR;
  if (runtime && fs.statSync(runtime, { throwIfNoEntry: false })?.isDirectory()) {
    const name = (what) => path.join(runtime, `corvantis-standin-${process.pid}.${what}`);
    return { name, folder: null };
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "corvantis-standin-"));
  return { name: (what) => path.join(folder, what), folder };
}

// Before the password file exists and is named: a signal that came before these handlers would end the
// run at once and leave the file behind.
const stop = () => void standin.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
const run = filesOfThisRun();
const written = [];
process.on("exit", () => {
  for (const file of [...written, run.folder].filter(Boolean)) fs.rmSync(file, { recursive: true, force: true });
});
function writeOwnFile(file, text) {
  fs.rmSync(file, { force: true });
  written.push(file);
  fs.writeFileSync(file, text, { mode: 0o600, flag: "wx" });
}
if (!process.env.CORVANTIS_STANDIN_ACCOUNTS) {
  // The password of the development account goes to a file only this user can read, never to the log.
  const file = option("password-file") ?? run.name("password");
  writeOwnFile(file, `${accounts[DEFAULT_ACCOUNT]}\n`);
  console.log(`[standin] sign in as ${DEFAULT_ACCOUNT}; the password is in ${file}`);
}
// The program under `./dev run` is given this public half, so that it takes the stand-in's packages.
const keyFile = run.name("update-key.pub");
writeOwnFile(keyFile, `${updateKey.pubkey}\n`);
const offered = standin.state.updateFeed.version;
console.log(`[standin] update packages are signed with a key of this run; its public half is in ${keyFile}`);
console.log(`[standin] the download host offers ${offered ? `version ${offered}` : "no newer release"}`);
// Last: whoever waits for this line finds the lines before it written.
console.log(`[standin] assistant-service stand-in on ${standin.url} (scenarios: ${[...standin.state.scenarios.keys()].join(", ")})`);

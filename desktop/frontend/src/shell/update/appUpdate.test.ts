import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../fakeShell";
import {
  checkForAppUpdate,
  getAppVersion,
  installFailureNote,
  splitReleaseNotes,
  UPDATE_INSTALLING_EVENT,
  UPDATE_NO_CACHE_HEADERS,
  type UpdateNote,
  type UpdatePhase,
} from "./appUpdate";

const inShell = (on: boolean) => {
  if (on) (window as unknown as { webkit?: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
  else delete (window as unknown as { webkit?: unknown }).webkit;
};

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell();
  inShell(true);
});
afterEach(() => {
  shell.uninstall();
  inShell(false);
});

describe("splitReleaseNotes", () => {
  it.each([
    ["- a\n•  b\n* c\n*d", ["a", "b", "c", "*d"]],
    ["first\r\n\r\n  - second  \r\nthird", ["first", "second", "third"]],
    ["-\tdash and tab\n--double\n\n   \n", ["dash and tab", "--double"]],
    ["", []],
  ])("%j → %j", (text, lines) => {
    expect(splitReleaseNotes(text)).toEqual(lines);
  });

  it("gives the same lines for CR LF and LF", () => {
    expect(splitReleaseNotes("- a\r\n- b\r\n")).toEqual(splitReleaseNotes("- a\n- b\n"));
  });
});

describe("the page outside the desktop shell", () => {
  it("asks nothing: no version, no check", async () => {
    inShell(false);
    const phases: UpdatePhase[] = [];
    expect(await getAppVersion()).toBeNull();
    expect(await checkForAppUpdate({ onState: (p) => phases.push(p) })).toBeNull();
    expect(phases).toEqual([]);
    expect(shell.calls).toEqual([]);
  });
});

describe("checking and installing through the shell", () => {
  it("offers the shell's update with its trimmed notes, sent with the no-cache headers", async () => {
    shell.commands.set("shell:updater.check", () => ({ id: 7, version: "0.2.0", current_version: "0.1.49", notes: "  - fixed  \n", pub_date: "" }));
    const phases: UpdatePhase[] = [];
    const offer = await checkForAppUpdate({ onState: (p) => phases.push(p) });
    expect(offer).toMatchObject({ version: "0.2.0", currentVersion: "0.1.49", notes: "- fixed" });
    expect(phases).toEqual(["checking", "available"]);
    expect(shell.calls[0]).toEqual({ cmd: "shell:updater.check", args: { headers: UPDATE_NO_CACHE_HEADERS } });
    shell.commands.set("shell:updater.check", () => ({ id: 8, version: "0.2.0", current_version: "0.1.49", notes: "   " }));
    expect((await checkForAppUpdate())?.notes).toBeUndefined();
  });

  it("reports idle for no update, and lets a failed check reject", async () => {
    shell.commands.set("shell:updater.check", () => null);
    const phases: UpdatePhase[] = [];
    expect(await checkForAppUpdate({ onState: (p) => phases.push(p) })).toBeNull();
    expect(phases).toEqual(["checking", "idle"]);
    shell.failing.add("shell:updater.check");
    await expect(checkForAppUpdate()).rejects.toThrow("failed");
  });
});

describe("an install follows the shell's phases", () => {
  /** An offered update whose install call waits until `finish` (or `fail`) is called. */
  async function pendingInstall() {
    shell.commands.set("shell:updater.check", () => ({ id: 7, version: "0.2.0", current_version: "0.1.49" }));
    shell.commands.set("shell:process.restart", () => null);
    const call: { finish?: () => void; fail?: (e: Error) => void } = {};
    shell.commands.set(
      "shell:updater.download_and_install",
      () => new Promise((resolve, reject) => Object.assign(call, { finish: () => resolve(null), fail: reject })),
    );
    const offer = await checkForAppUpdate();
    const seen: [UpdatePhase, UpdateNote?][] = [];
    const done = offer!.install((phase, note) => seen.push(note ? [phase, note] : [phase]));
    await vi.waitFor(() => expect(call.finish).toBeTypeOf("function"));
    const commands = () => shell.calls.map((c) => c.cmd);
    return { call, seen, done, commands };
  }

  it("says installing, with the password line, from the hand-over while the Linux install still runs", async () => {
    const { call, seen, done, commands } = await pendingInstall();
    expect(seen).toEqual([["downloading"]]);
    shell.deliver(UPDATE_INSTALLING_EVENT, { id: 8, asks_password: true });
    expect(seen, "another update's hand-over is not this one's").toEqual([["downloading"]]);
    shell.deliver(UPDATE_INSTALLING_EVENT, { id: 7, asks_password: true });
    expect(seen).toEqual([["downloading"], ["installing", { kind: "password" }]]);
    expect(commands()).not.toContain("shell:process.restart");
    call.finish!();
    await done;
    expect(seen, "the phase is not reported again without its line").toHaveLength(2);
    expect(commands().at(-1)).toBe("shell:process.restart");
  });

  it("says installing without the line for a hand-over that asks nothing, and after the call when none came", async () => {
    const windows = await pendingInstall();
    shell.deliver(UPDATE_INSTALLING_EVENT, { id: 7, asks_password: false });
    windows.call.finish!();
    await windows.done;
    expect(windows.seen).toEqual([["downloading"], ["installing"]]);
    const silent = await pendingInstall();
    silent.call.finish!();
    await silent.done;
    expect(silent.seen).toEqual([["downloading"], ["installing"]]);
  });

  it("a failure before the hand-over never says installing, and later events reach no one", async () => {
    const { call, seen, done } = await pendingInstall();
    call.fail!(new Error("the update package does not match its signature"));
    await expect(done).rejects.toThrow("signature");
    shell.deliver(UPDATE_INSTALLING_EVENT, { id: 7, asks_password: true });
    expect(seen).toEqual([["downloading"]]);
  });

  it.each([
    ["the update was not installed: authorisation refused", { kind: "authorisation" }],
    ["the update was not installed: the installer refused the package's signature", { kind: "signature" }],
    ["the update package does not match its signature", { kind: "signature" }],
    ["the update was signed with another key than the configured one", { kind: "signature" }],
    ["the update was not installed: apt-get ended with status 100", { kind: "package-manager", status: 100 }],
    ["Download request failed with status: 404", { kind: "download" }],
    ["error sending request for url (https://example.test/u.deb): Could not resolve host", { kind: "download" }],
    ["the update was not installed: the installed package could not be found", null],
  ] as const)("%s → %j", (text, note) => {
    expect(installFailureNote(new Error(text))).toEqual(note);
    expect(installFailureNote(text)).toEqual(note);
  });
});

// The install as the window runs it: the session file is written before anything is downloaded.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { persistAuthSession } from "../account/authSession";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { checkForAppUpdate, UPDATE_NO_CACHE_HEADERS } from "../shell/update/appUpdate";
import { deferred } from "../test/deferred";

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell();
  (window as unknown as { webkit?: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
});
afterEach(() => {
  shell.uninstall();
  delete (window as unknown as { webkit?: unknown }).webkit;
});

describe("installing an offered update", () => {
  it("installs in order: the session is written first, then download and install, installing, then the relaunch", async () => {
    localStorage.setItem("CognitoIdentityServiceProvider.client.ana.accessToken", "tok");
    const written = deferred<null>();
    const order: string[] = [];
    shell.commands.set("shell:updater.check", () => ({ id: 3, version: "0.2.0", current_version: "0.1.49" }));
    shell.commands.set("write_auth_session", () => (order.push("write_auth_session"), written.promise));
    shell.commands.set("shell:updater.download_and_install", (args) => (order.push(`download_and_install ${args.id}`), null));
    shell.commands.set("shell:process.restart", () => (order.push("restart"), null));
    const offer = await checkForAppUpdate({ beforeInstall: persistAuthSession });
    const installing = offer!.install((phase) => order.push(phase));
    await new Promise((r) => setTimeout(r, 10));
    expect(order).toEqual(["write_auth_session"]);
    written.resolve(null);
    await installing;
    expect(order).toEqual(["write_auth_session", "downloading", "download_and_install 3", "installing", "restart"]);
    expect(shell.calls.find((c) => c.cmd === "shell:updater.download_and_install")?.args.headers).toEqual(UPDATE_NO_CACHE_HEADERS);
  });
});

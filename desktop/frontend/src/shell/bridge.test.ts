import { afterEach, describe, expect, it } from "vitest";
import { setBridge, invoke, listen, NATIVE_EVENT } from "./bridge";

afterEach(() => setBridge(null));

describe("bridge", () => {
  it("routes calls to the installed bridge and back to the shell bridge", async () => {
    setBridge({ invoke: async (cmd, args) => ({ cmd, args }) as never, listen: () => () => {} });
    await expect(invoke("shell:app.version", { a: 1 })).resolves.toEqual({ cmd: "shell:app.version", args: { a: 1 } });
    setBridge(null);
    await expect(invoke("x")).rejects.toThrow("not running inside the desktop shell");
  });

  it("delivers native events by name until unsubscribed", () => {
    const got: unknown[] = [];
    const stop = listen("orb:state", (p) => got.push(p));
    const fire = (event: string, payload: unknown) => window.dispatchEvent(new CustomEvent(NATIVE_EVENT, { detail: { event, payload, source: "main" } }));
    fire("orb:state", 1);
    fire("other", 2);
    stop();
    fire("orb:state", 3);
    expect(got).toEqual([1]);
  });

  it.each([
    ["the shell's own event (no sender)", "", null],
    ["an event without a sender field", undefined, null],
    ["a window's event", "orb", "orb"],
  ])("gives the sender of %s as its label, null for the shell", (_name, source, expected) => {
    const senders: (string | null)[] = [];
    const stop = listen("deep-link:received", (_p, from) => senders.push(from));
    window.dispatchEvent(new CustomEvent(NATIVE_EVENT, { detail: { event: "deep-link:received", payload: [], source } }));
    stop();
    expect(senders).toEqual([expected]);
  });
});

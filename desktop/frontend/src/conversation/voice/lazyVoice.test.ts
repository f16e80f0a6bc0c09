import { describe, expect, it } from "vitest";
import { lazyVoiceDeps } from "./lazyVoice";

/** A loader the test releases, with a page whose listener and player record what reaches them. */
function deferredPage() {
  const log: string[] = [];
  let release!: () => void;
  const ready = new Promise<void>((r) => (release = r));
  const page = {
    makeListener: () => ({
      open: async () => {
        log.push("open");
        return true;
      },
      start: async (lang?: string) => void log.push(`start ${lang}`),
      pauseListening: () => log.push("pause"),
      resumeListening: () => log.push("resume"),
      stop: () => log.push("stop"),
      isActive: () => true,
    }),
    makePlayer: () => ({
      play: async (b: ArrayBuffer) => void log.push(`play ${b.byteLength}`),
      stop: () => log.push("player stop"),
      dispose: () => log.push("dispose"),
    }),
    speakText: async () => new ArrayBuffer(2),
    loadVoiceConfig: async () => null,
  };
  const load = async () => {
    await ready;
    return page as never;
  };
  return { log, release, deps: lazyVoiceDeps(load) };
}

describe("the voice session's page services, loaded on first use", () => {
  it("plays chunks in order once the code is there, and none that a stop came before", async () => {
    const { log, release, deps } = deferredPage();
    const player = deps.makePlayer();
    const first = player.play(new ArrayBuffer(4));
    player.stop();
    const second = player.play(new ArrayBuffer(6));
    const third = player.play(new ArrayBuffer(8));
    release();
    await Promise.all([first, second, third]);
    expect(log).toEqual(["play 6", "play 8"]);
  });

  it("starts no listener that was stopped while its code loaded, and says it is idle", async () => {
    const { log, release, deps } = deferredPage();
    const states: string[] = [];
    const listener = deps.makeListener({ onStateChange: (s) => states.push(s), onUtterance: () => {}, onError: () => {}, getAccessToken: () => "t" }, 450);
    const starting = listener.start("es-ES");
    listener.stop();
    release();
    await starting;
    expect(log).toEqual([]);
    expect(states).toEqual(["idle"]);
    expect(listener.isActive()).toBe(false);
    await listener.start("en-US");
    expect(log).toEqual(["start en-US"]);
  });

  it("opens no microphone for a listener stopped while its code loaded, and opens the real one after", async () => {
    const { log, release, deps } = deferredPage();
    const listener = deps.makeListener({ onStateChange: () => {}, onUtterance: () => {}, onError: () => {}, getAccessToken: () => "t" }, 450);
    const opening = listener.open();
    listener.stop();
    release();
    expect(await opening).toBe(false);
    expect(log).toEqual([]);
    expect(await listener.open()).toBe(true);
    expect(log).toEqual(["open"]);
  });
});

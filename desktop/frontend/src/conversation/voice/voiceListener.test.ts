import { describe, expect, it } from "vitest";
import { en, es } from "../../i18n/tables";
import { fakeListenerEnv, FakeRecorder, type FakeListenerEnv } from "./voiceFakes";
import { MIC_START_FAILED, TRANSCRIBE_FAILED, VoiceListener, type ListenerEnv } from "./voiceListener";

const LOUD = 0.1;

function listen(over: Partial<ListenerEnv> = {}, token: string | null = "tok") {
  const env = fakeListenerEnv(over);
  const log = { states: [] as string[], utterances: [] as string[], errors: [] as string[], levels: [] as number[] };
  const listener = new VoiceListener(
    {
      onStateChange: (s) => log.states.push(s),
      onUtterance: (t) => log.utterances.push(t),
      onError: (m) => log.errors.push(m),
      onLevel: (l) => log.levels.push(l),
      getAccessToken: () => token,
    },
    env,
    450,
  );
  return { env, log, listener };
}

/** Runs `ticks` meter ticks at the given loudness. */
function ticks(env: FakeListenerEnv, n: number, rms: number) {
  env.analyser.rms = rms;
  env.clock.advance(50 * n);
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the listener cuts utterances by loudness and silence", () => {
  it("never makes an utterance of a cough, and discards its recorder after six quiet ticks", async () => {
    const { env, log, listener } = listen();
    await listener.start("en-US");
    expect(log.states).toEqual(["listening"]);
    ticks(env, 2, LOUD);
    expect(FakeRecorder.made).toHaveLength(1);
    expect(FakeRecorder.made[0].mimeType).toBe("audio/webm");
    ticks(env, 5, 0);
    expect(FakeRecorder.made[0].state).toBe("recording");
    ticks(env, 1, 0);
    expect(FakeRecorder.made[0].state).toBe("inactive");
    ticks(env, 40, 0);
    await settle();
    expect(env.transcribed).toHaveLength(0);
    expect(log.utterances).toEqual([]);
  });

  it("ends an utterance after the 450 ms pause and hands on its transcript", async () => {
    const { env, log, listener } = listen();
    await listener.start("es-ES");
    ticks(env, 10, LOUD);
    ticks(env, 8, 0); // 400 ms of quiet: still the same utterance
    expect(env.transcribed).toHaveLength(0);
    ticks(env, 2, 0);
    await settle();
    expect(env.transcribed).toHaveLength(1);
    expect(env.transcribed[0].language).toBe("es-ES");
    env.transcribed[0].resolve("  hola  ".trim());
    await settle();
    expect(log.utterances).toEqual(["hola"]);
    expect(log.states).toEqual(["listening", "processing"]);
    // Paused: nothing it hears now is recorded until it is resumed.
    ticks(env, 20, LOUD);
    expect(FakeRecorder.made).toHaveLength(1);
    listener.resumeListening();
    expect(log.states.at(-1)).toBe("listening");
  });

  it("ends speech longer than 20 s at 20 s", async () => {
    const { env, listener } = listen();
    await listener.start();
    ticks(env, 3, LOUD);
    const heardAt = env.clock.time;
    ticks(env, 399, LOUD);
    expect(FakeRecorder.made[0].state).toBe("recording");
    ticks(env, 1, LOUD);
    expect(env.clock.time - heardAt).toBe(20_000);
    expect(FakeRecorder.made[0].state).toBe("inactive");
    await settle();
    expect(env.transcribed).toHaveLength(1);
  });

  it("drops a recording under 256 bytes, and keeps listening", async () => {
    const { env, log, listener } = listen();
    await listener.start();
    FakeRecorder.bytes = 255;
    ticks(env, 5, LOUD);
    ticks(env, 10, 0);
    await settle();
    expect(env.transcribed).toHaveLength(0);
    FakeRecorder.bytes = 256;
    ticks(env, 5, LOUD);
    ticks(env, 10, 0);
    await settle();
    expect(env.transcribed).toHaveLength(1);
    expect(log.errors).toEqual([]);
  });

  it("ignores a late transcript of an older generation", async () => {
    const { env, log, listener } = listen();
    await listener.start();
    ticks(env, 5, LOUD);
    ticks(env, 10, 0);
    await settle();
    const late = env.transcribed[0];
    expect(late.signal.aborted).toBe(false);
    await listener.start();
    expect(late.signal.aborted).toBe(true);
    late.resolve("too late");
    await settle();
    expect(log.utterances).toEqual([]);
    expect(log.states).toEqual(["listening", "listening"]);
    listener.stop();
    expect(log.states.at(-1)).toBe("idle");
    expect(listener.isActive()).toBe(false);
    expect(env.clock.pending).toBe(0);
    expect(env.tracksStopped).toBe(2);
  });

  it.each([
    ["no microphone capture", { getUserMedia: undefined }],
    ["no media recorder", { Recorder: undefined }],
    ["a refused microphone", { getUserMedia: () => Promise.reject(new DOMException("Permission denied", "NotAllowedError")) }],
    ["no microphone on the machine", { getUserMedia: () => Promise.reject(new Error("Invalid constraint")) }],
    ["a refusal without a message", { getUserMedia: () => Promise.reject(new Error("")) }],
    [
      "an audio context that cannot start",
      {
        makeAudioContext: () => {
          throw new Error("NotSupportedError: no audio output");
        },
      },
    ],
  ])("reports %s with its own text, never the engine's, and lets the microphone go", async (_name, over) => {
    for (const begin of ["open", "start"] as const) {
      const { env, log, listener } = listen(over as Partial<ListenerEnv>);
      const opened = begin === "open" ? await listener.open() : (await listener.start(), null);
      expect([begin, opened ?? false]).toEqual([begin, false]);
      expect([begin, log.errors]).toEqual([begin, [MIC_START_FAILED]]);
      expect([begin, log.states]).toEqual([begin, ["error"]]);
      expect(listener.isActive()).toBe(false);
      expect(env.clock.pending).toBe(0);
      // A stream that was opened before the failure is stopped again.
      expect([begin, env.tracksStopped]).toEqual([begin, "makeAudioContext" in over ? 1 : 0]);
    }
  });

  it("opens the microphone without listening, and listens on that same microphone when started", async () => {
    let opened = 0;
    const { env, log, listener } = listen({
      getUserMedia: async () => {
        opened++;
        return { getTracks: () => [{ stop: () => env.tracksStopped++ }] } as unknown as MediaStream;
      },
    });
    expect(await listener.open()).toBe(true);
    expect(log.states).toEqual([]);
    expect(env.clock.pending).toBe(0);
    ticks(env, 10, LOUD);
    expect(FakeRecorder.made).toHaveLength(0);
    await listener.start("es-ES");
    expect(opened).toBe(1);
    expect(log.states).toEqual(["listening"]);
    ticks(env, 10, LOUD);
    expect(FakeRecorder.made).toHaveLength(1);
    listener.stop();
    expect(env.tracksStopped).toBe(1);
  });

  it("lets go of a microphone that opens after a stop", async () => {
    let grant!: (s: MediaStream) => void;
    const { env, log, listener } = listen({ getUserMedia: () => new Promise<MediaStream>((r) => (grant = r)) });
    const opening = listener.open();
    listener.stop();
    grant({ getTracks: () => [{ stop: () => env.tracksStopped++ }] } as unknown as MediaStream);
    expect(await opening).toBe(false);
    expect(env.tracksStopped).toBe(1);
    expect(log.states).toEqual(["idle"]);
    expect(log.errors).toEqual([]);
  });

  it("reports a failed or tokenless transcription and goes on listening; an abort is silent", async () => {
    const { env, log, listener } = listen();
    await listener.start();
    ticks(env, 5, LOUD);
    ticks(env, 10, 0);
    await settle();
    env.transcribed[0].reject(new Error("HTTP 500"));
    await settle();
    expect(log.errors).toEqual([TRANSCRIBE_FAILED]);
    ticks(env, 5, LOUD);
    ticks(env, 10, 0);
    await settle();
    env.transcribed[1].reject(new DOMException("aborted", "AbortError"));
    await settle();
    expect(log.errors).toEqual([TRANSCRIBE_FAILED]);
    expect(log.states).toEqual(["listening"]);

    const tokenless = listen({}, null);
    await tokenless.listener.start();
    ticks(tokenless.env, 5, LOUD);
    ticks(tokenless.env, 10, 0);
    await settle();
    expect(tokenless.env.transcribed).toHaveLength(0);
    expect(tokenless.log.errors).toEqual([TRANSCRIBE_FAILED]);
  });

  it("keeps its error texts in Spanish in both interface languages", () => {
    // The texts are the listener's own, not the tables': both languages show the same.
    expect([MIC_START_FAILED, TRANSCRIBE_FAILED]).toEqual(["No se pudo iniciar el micrófono", "No se pudo transcribir la voz"]);
    expect(Object.values(en)).not.toContain(MIC_START_FAILED);
    expect(Object.values(es)).not.toContain(TRANSCRIBE_FAILED);
  });

  it("reports the level of what it hears, 0 below the threshold and 1 from loud speech on", async () => {
    const { env, log, listener } = listen();
    await listener.start();
    ticks(env, 1, 0.01);
    ticks(env, 1, 0.055);
    ticks(env, 1, 0.5);
    expect(log.levels[0]).toBe(0);
    expect(log.levels[1]).toBeCloseTo(0.5, 1);
    expect(log.levels[2]).toBe(1);
  });
});

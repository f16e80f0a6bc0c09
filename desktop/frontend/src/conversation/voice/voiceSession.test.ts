import { afterEach, describe, expect, it } from "vitest";
import { en, es } from "../../i18n/tables";
import type { LocaleStrings } from "../../i18n/types";
import { voiceListening, voiceSpeech } from "../../service/voiceActivity";
import { MIC_START_FAILED, type ListenerCallbacks } from "./voiceListener";
import { VoiceSession, type VoiceListenerLike } from "./voiceSession";
import type { SpeakParams, VoiceConfig } from "./voiceRequests";

const settle = async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
};

interface SpeakCall extends SpeakParams {
  resolve(bytes: ArrayBuffer): void;
  reject(err: unknown): void;
}

function deferredTurn() {
  let end!: () => void;
  const ended = new Promise<void>((r) => (end = r));
  return { ended, end };
}

function setup(opts: { config?: VoiceConfig | null; busy?: boolean; strings?: LocaleStrings; microphone?: boolean } = {}) {
  const speaks: SpeakCall[] = [];
  const played: string[] = [];
  const messages: { role: string; text: string }[] = [];
  const notices: string[] = [];
  const listenerLog: string[] = [];
  let callbacks!: ListenerCallbacks;
  let active = false;
  let turn = deferredTurn();
  const sent: string[] = [];
  let playerStops = 0;
  let strings = opts.strings ?? en;
  const state = { token: "tok" as string | null, busy: opts.busy ?? false };
  const listener: VoiceListenerLike = {
    // As the real listener does: a microphone that cannot be opened is told as its error.
    open: async () => {
      listenerLog.push("open");
      if (opts.microphone !== false) return true;
      callbacks.onError(MIC_START_FAILED);
      callbacks.onStateChange("error");
      return false;
    },
    start: async (lang) => {
      active = true;
      listenerLog.push(`start ${lang}`);
      callbacks.onStateChange("listening");
    },
    pauseListening: () => listenerLog.push("pause"),
    resumeListening: () => {
      listenerLog.push("resume");
      callbacks.onStateChange("listening");
    },
    stop: () => {
      active = false;
      listenerLog.push("stop");
      callbacks.onStateChange("idle");
    },
    isActive: () => active,
  };
  const session = new VoiceSession(
    {
      token: () => state.token,
      strings: () => strings,
      busy: () => state.busy,
      addMessage: (role, text) => messages.push({ role, text }),
      sendSpokenTurn: async (text) => {
        sent.push(text);
        await turn.ended;
      },
      notify: (text) => notices.push(text),
    },
    {
      makeListener: (cb, pause) => {
        expect(pause).toBe(450);
        callbacks = cb;
        return listener;
      },
      makePlayer: () => ({
        play: async (bytes) => {
          played.push(new TextDecoder().decode(bytes));
        },
        stop: () => playerStops++,
        dispose: () => playerStops++,
      }),
      speakText: (p) => new Promise<ArrayBuffer>((resolve, reject) => speaks.push({ ...p, resolve, reject })),
      loadVoiceConfig: async () => (opts.config === undefined ? { premium_available: false } : opts.config),
    },
  );
  const audio = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;
  /** Answers every speak request still open with audio naming its text. */
  const answerAll = () => speaks.splice(0).forEach((s) => s.resolve(audio(s.text)));
  const utter = async (text: string) => {
    turn = deferredTurn();
    callbacks.onUtterance(text);
    await settle();
  };
  return {
    session,
    speaks,
    played,
    messages,
    notices,
    listenerLog,
    sent,
    state,
    audio,
    answerAll,
    utter,
    endTurn: async () => {
      turn.end();
      await settle();
    },
    setStrings: (s: LocaleStrings) => (strings = s),
    playerStops: () => playerStops,
    states: () => session.getState().voiceState,
  };
}

/** A started session past its greeting, listening. */
async function listening(opts: Parameters<typeof setup>[0] = {}) {
  const s = setup(opts);
  const started = s.session.startVoice();
  await settle();
  s.answerAll();
  await started;
  s.played.length = 0;
  s.messages.length = 0;
  return s;
}

afterEach(() => {
  // Each session lets go of the shared flag when it stops.
  expect(voiceListening()).toBe(false);
});

describe("a voice conversation", () => {
  it("greets, listens, sends an utterance as a spoken turn and speaks the answer in order", async () => {
    const s = setup();
    const started = s.session.startVoice();
    await settle();
    expect(s.messages).toEqual([{ role: "assistant", text: en.greeting }]);
    expect(s.states()).toBe("speaking");
    expect(s.speaks[0]).toMatchObject({ text: en.greeting, tier: "standard", clientLocale: "en" });
    expect(voiceListening()).toBe(true);
    s.answerAll();
    await started;
    expect(s.listenerLog).toEqual(["open", "start en-US"]);
    expect(s.states()).toBe("listening");

    await s.utter("what time is it");
    expect(s.sent).toEqual(["what time is it"]);
    expect(s.messages.at(-1)).toEqual({ role: "user", text: "what time is it" });
    expect(s.states()).toBe("speaking");
    s.session.answerPiece("It is noon. The sun ");
    s.session.answerPiece("is high. And the rest");
    expect(s.speaks.map((x) => [x.text, x.tier])).toEqual([
      ["It is noon.", "standard"],
      ["The sun is high.", "standard"],
    ]);
    // The second sentence's audio comes first; the first still plays first.
    s.speaks[1].resolve(s.audio("second"));
    await settle();
    expect(s.played).toEqual([en.greeting]);
    s.speaks[0].resolve(s.audio("first"));
    await settle();
    expect(s.played).toEqual([en.greeting, "first", "second"]);
    await s.endTurn();
    // What was left in the buffer is spoken when the turn ends; listening waits for it.
    expect(s.speaks.at(-1)!.text).toBe("And the rest");
    expect(s.states()).toBe("speaking");
    s.answerAll();
    await settle();
    expect(s.played.at(-1)).toBe("And the rest");
    expect(s.listenerLog.slice(-1)).toEqual(["resume"]);
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
  });

  it("stops at once: the listener stops, the player goes and later audio is not played", async () => {
    const s = await listening();
    await s.utter("tell me");
    s.session.answerPiece("One. Two. ");
    const [one, two] = s.speaks.splice(0);
    one.resolve(s.audio("one"));
    await settle();
    expect(s.played).toEqual(["one"]);
    const stopsBefore = s.playerStops();
    s.session.stopVoice();
    expect(s.playerStops()).toBeGreaterThan(stopsBefore);
    expect(s.states()).toBe("idle");
    expect(voiceListening()).toBe(false);
    expect(two.signal?.aborted).toBe(true);
    two.resolve(s.audio("two"));
    await settle();
    expect(s.played).toEqual(["one"]);
    // No longer listening: later pieces are not spoken.
    s.session.answerPiece("Three. ");
    expect(s.speaks).toHaveLength(0);
  });

  it("drops an utterance that arrives while a typed turn runs, and listens again", async () => {
    const s = await listening();
    s.state.busy = true;
    await s.utter("hello?");
    expect(s.sent).toEqual([]);
    expect(s.messages).toEqual([]);
    expect(s.listenerLog.at(-1)).toBe("resume");
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
  });

  it("speaks an answer up to 350 characters, the last part with the tail, once", async () => {
    const s = await listening();
    await s.utter("a long one");
    const sentence = `${"word ".repeat(19)}end. `; // 100 characters, 99 once trimmed
    for (let i = 0; i < 6; i++) s.session.answerPiece(sentence);
    const texts = s.speaks.map((x) => x.text);
    expect(texts).toHaveLength(4);
    expect(texts.join("").length).toBe(350 + en.ttsTail.length - (texts[3].length - texts[3].trimEnd().length));
    expect(texts[3].endsWith(en.ttsTail)).toBe(true);
    expect(texts.filter((t) => t.includes(en.ttsTail))).toHaveLength(1);
    s.session.stopVoice();
  });

  it("counts premium first sentences against premium_chunks_per_turn, and speaks greetings and summaries premium", async () => {
    const s = await listening({ config: { premium_available: true, premium_chunks_per_turn: 1 } });
    await s.session.reloadConfig();
    await s.utter("first");
    s.session.answerPiece("Alpha one. Beta two. ");
    await s.endTurn();
    await s.utter("second");
    s.session.answerPiece("Gamma three. ");
    expect(s.speaks.map((x) => [x.text, x.tier])).toEqual([
      ["Alpha one.", "premium"],
      ["Beta two.", "standard"],
      ["Gamma three.", "premium"],
    ]);
    expect(s.session.tierFor("summary")).toBe("premium");
    expect(s.session.tierFor("greeting")).toBe("premium");
    s.session.stopVoice();
  });

  it("fetches the greeting ahead once for each language and tier, however often the token is renewed", async () => {
    const opts: { config: VoiceConfig } = { config: { premium_available: false } };
    const s = setup(opts);
    const asked: string[] = [];
    const prefetch = async () => {
      const fetched = s.session.prefetchGreeting();
      await settle();
      asked.push(...s.speaks.map((x) => `${x.clientLocale}:${x.tier}`));
      s.answerAll();
      await fetched;
    };
    await prefetch();
    s.state.token = "renewed";
    await prefetch();
    opts.config = { premium_available: true };
    await prefetch();
    s.setStrings(es);
    await prefetch();
    await prefetch();
    expect(asked).toEqual(["en:standard", "en:premium", "es:premium"]);
  });

  it("caches the greeting under locale + ':' + tier and speaks it from the cache", async () => {
    const s = setup({ config: { premium_available: true } });
    const fetched = s.session.prefetchGreeting();
    await settle();
    expect(s.speaks[0]).toMatchObject({ text: en.greeting, tier: "premium" });
    s.speaks.splice(0)[0].resolve(s.audio("cached hi"));
    await fetched;
    // Another language has no cached greeting: it is asked for when voice starts.
    s.setStrings(es);
    const startEs = s.session.startVoice();
    await settle();
    expect(s.speaks.map((x) => x.text)).toEqual([es.greeting]);
    s.answerAll();
    await startEs;
    s.session.stopVoice();
    s.setStrings(en);
    const started = s.session.startVoice();
    await settle();
    expect(s.speaks).toHaveLength(0);
    await started;
    expect(s.played.at(-1)).toBe("cached hi");
    expect(s.listenerLog.at(-1)).toBe("start en-US");
    s.session.stopVoice();
  });

  it("lets a folder listing's summary stop the spoken streaming of the answer", async () => {
    const s = await listening();
    await s.utter("list my folder");
    s.session.answerPiece("Here it is. ");
    expect(s.speaks).toHaveLength(1);
    expect(voiceListening()).toBe(true);
    const speech = voiceSpeech()!;
    speech.speakSummary(en.listDirSummary(2, 1));
    await settle();
    expect(s.speaks[1]).toMatchObject({ text: "I found 2 folders and 1 file. I have placed the detailed list in the chat.", tier: "standard" });
    s.session.answerPiece("- a\n- b\n- c. Then more text. ");
    expect(s.speaks).toHaveLength(2);
    s.answerAll();
    await settle();
    // Not resumed by the summary: the turn's end resumes listening.
    expect(s.listenerLog.at(-1)).toBe("pause");
    await s.endTurn();
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
    expect(voiceSpeech()).toBeNull();
  });

  it("waits for a folder listing's summary before listening again at the end of the turn", async () => {
    const s = await listening();
    await s.utter("list my folder");
    voiceSpeech()!.speakSummary(en.listDirSummary(1, 0));
    await settle();
    expect(s.speaks.map((x) => x.text)).toEqual(["I found 1 folder and 0 files. I have placed the detailed list in the chat."]);
    // The turn ends while the summary's audio is still on its way: the microphone stays paused.
    await s.endTurn();
    expect(s.listenerLog.at(-1)).toBe("pause");
    expect(s.states()).toBe("speaking");
    s.answerAll();
    await settle();
    expect(s.played).toEqual(["I found 1 folder and 0 files. I have placed the detailed list in the chat."]);
    expect(s.listenerLog.at(-1)).toBe("resume");
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
  });

  it("silences the answer's sentences still on their way when a summary takes over", async () => {
    const s = await listening();
    await s.utter("list my folder");
    s.session.answerPiece("Let me look. Listing it now. ");
    const [first, second] = s.speaks.splice(0);
    voiceSpeech()!.speakSummary(en.listDirSummary(2, 1));
    await settle();
    expect(first.signal?.aborted).toBe(true);
    expect(second.signal?.aborted).toBe(true);
    const summary = s.speaks.splice(0)[0];
    expect(summary.signal?.aborted).toBe(false);
    second.resolve(s.audio("late second"));
    first.resolve(s.audio("late first"));
    summary.resolve(s.audio("summary"));
    await s.endTurn();
    expect(s.played).toEqual(["summary"]);
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
  });

  it("shows a failed summary's message, or its own text when there is none", async () => {
    const s = await listening();
    const first = s.session.speakSummary("Short summary");
    await settle();
    s.speaks[0].reject(new Error("TTS HTTP 500: boom"));
    await first;
    const second = s.session.speakSummary("Another");
    await settle();
    s.speaks[1].reject(new Error(""));
    await second;
    expect(s.notices).toEqual(["TTS HTTP 500: boom", en.ttsFailed]);
    expect(s.states()).toBe("listening");
    s.session.stopVoice();
  });

  it("opens the microphone before it greets: without one it neither shows nor speaks the greeting", async () => {
    for (const strings of [en, es]) {
      const s = setup({ microphone: false, strings });
      await s.session.startVoice();
      await settle();
      expect(s.listenerLog).toEqual(["open"]);
      expect(s.messages).toEqual([]);
      expect(s.speaks).toEqual([]);
      expect(s.played).toEqual([]);
      expect(s.states()).toBe("error");
      // The listener's text, the same in both languages.
      expect(s.notices).toEqual(["No se pudo iniciar el micrófono"]);
      expect(s.session.running).toBe(false);
      expect(voiceListening()).toBe(false);
    }
  });

  it("greets only once the microphone is open, and listens after the greeting", async () => {
    const s = setup();
    const started = s.session.startVoice();
    expect(s.listenerLog).toEqual(["open"]);
    await settle();
    expect(s.messages).toEqual([{ role: "assistant", text: en.greeting }]);
    expect(s.listenerLog).toEqual(["open"]);
    s.answerAll();
    await started;
    expect(s.played).toEqual([en.greeting]);
    expect(s.listenerLog).toEqual(["open", "start en-US"]);
    s.session.stopVoice();
  });

  it("starts only while signed in, once, and not during a turn", async () => {
    const s = setup();
    s.state.token = null;
    await s.session.startVoice();
    s.state.token = "tok";
    s.state.busy = true;
    await s.session.startVoice();
    expect(s.messages).toEqual([]);
    expect(s.session.running).toBe(false);
  });
});

// A voice conversation in the chat screen: the microphone opened, a spoken greeting, then listening;
// each utterance goes out as a turn and its answer is spoken sentence by sentence while it streams. The
// microphone is paused while the assistant speaks, so it does not hear itself.
//
// Speech requests start as soon as a sentence is complete and run side by side; their playback is
// chained, so sentences play in the order they were cut whatever order their audio arrives in. A new
// utterance, a spoken summary or a stop aborts the speech controller, and everything still chained to
// it is skipped.

import type { LocaleStrings } from "../../i18n/types";
import { isAbort } from "../../service/chatHttp";
import { Store } from "../../service/store";
import { setVoiceListening, setVoiceSpeech } from "../../service/voiceActivity";
import type { VoiceState } from "../../shell/orb";
import { isSpokenList, speakableText, SpokenBudget, summaryText, takeSentences, tooSmallToSpeak } from "./speechText";
import type { ListenerCallbacks } from "./voiceListener";
import type { SpeakParams, SpeechTier, VoiceConfig } from "./voiceRequests";

export const CHAT_PAUSE_MS = 450;

export type SpeechKind = "greeting" | "summary" | "first_sentence" | "sentence";

export interface VoiceListenerLike {
  /** Opens the microphone; false when there is none to use (the listener has then told its error). */
  open(): Promise<boolean>;
  start(language?: string): Promise<void>;
  pauseListening(): void;
  resumeListening(): void;
  stop(): void;
  isActive(): boolean;
}

export interface VoicePlayerLike {
  play(bytes: ArrayBuffer): Promise<void>;
  stop(): void;
  dispose(): void;
}

export interface VoiceDeps {
  makeListener(callbacks: ListenerCallbacks, pauseMs: number): VoiceListenerLike;
  makePlayer(): VoicePlayerLike;
  speakText(p: SpeakParams): Promise<ArrayBuffer>;
  loadVoiceConfig(accessToken: string): Promise<VoiceConfig | null>;
  log?(message: string, err: unknown): void;
}

/** What the voice conversation uses of the chat screen. */
export interface VoiceHost {
  token(): string | null;
  strings(): LocaleStrings;
  /** A turn runs (or a send is on its way to one). */
  busy(): boolean;
  addMessage(role: "user" | "assistant", text: string): void;
  /** Sends a spoken message as a turn; resolves when the turn has ended. */
  sendSpokenTurn(text: string): Promise<unknown>;
  notify(text: string, tone: "error" | "success"): void;
}

export interface VoiceSessionState {
  voiceState: VoiceState;
}

export class VoiceSession extends Store<VoiceSessionState> {
  private listener: VoiceListenerLike | null = null;
  private player: VoicePlayerLike | null = null;
  private speech = new AbortController();
  private chain: Promise<void> = Promise.resolve();
  private lastPlayback: Promise<void> = Promise.resolve();
  private buffer = "";
  private readonly budget = new SpokenBudget();
  private sentences = 0;
  private premiumFirstUsed = 0;
  private summaryTookOver = false;
  private config: VoiceConfig | null = null;
  private readonly greetings = new Map<string, ArrayBuffer>();
  private greetingFetch = 0;

  constructor(
    private readonly host: VoiceHost,
    private readonly deps: VoiceDeps,
  ) {
    super({ voiceState: "idle" });
  }

  get voiceConfig(): VoiceConfig | null {
    return this.config;
  }

  /** Whether a voice conversation runs (from its start until it stops). */
  get running(): boolean {
    return this.listener !== null;
  }

  private setVoiceState(voiceState: VoiceState): void {
    this.set({ voiceState });
  }

  tierFor(kind: SpeechKind): SpeechTier {
    const c = this.config;
    if (!c?.premium_available) return "standard";
    if (kind === "greeting" || kind === "summary") return "premium";
    if (kind === "first_sentence" && this.premiumFirstUsed < (Number(c.premium_chunks_per_turn) || 0)) {
      this.premiumFirstUsed++;
      return "premium";
    }
    return "standard";
  }

  private greetingKey(tier: SpeechTier): string {
    return `${this.host.strings().code}:${tier}`;
  }

  // ---- configuration and the greeting's audio -------------------------------------------------

  /** Reloads the configuration; a failed load keeps the one there was. */
  async reloadConfig(): Promise<void> {
    const token = this.host.token();
    if (!token) return;
    const config = await this.deps.loadVoiceConfig(token).catch(() => null);
    if (config && this.host.token() === token) this.config = config;
  }

  /** The configuration again and the greeting's audio for its tier, cached (a failure caches nothing). */
  async prefetchGreeting(): Promise<void> {
    const seq = ++this.greetingFetch;
    await this.reloadConfig();
    const token = this.host.token();
    if (!token || seq !== this.greetingFetch) return;
    const t = this.host.strings();
    const tier = this.config?.premium_available ? "premium" : "standard";
    const key = this.greetingKey(tier);
    // The token is renewed at every turn's start: asking for audio already here would fetch it again
    // while the turn's first rounds run.
    if (this.greetings.has(key)) return;
    try {
      const audio = await this.deps.speakText({ text: t.greeting, accessToken: token, clientLocale: t.code, tier });
      if (seq === this.greetingFetch && this.host.token() === token) this.greetings.set(key, audio);
    } catch {
      // nothing cached: the greeting is asked for when voice starts
    }
  }

  /** Signing out: the voice stops and what was loaded for the account goes. */
  signedOut(): void {
    this.stopVoice();
    this.config = null;
    this.greetings.clear();
    this.greetingFetch++;
  }

  // ---- start and stop -----------------------------------------------------------------------------

  async startVoice(): Promise<void> {
    const token = this.host.token();
    if (!token || this.listener || this.host.busy()) return;
    const player = (this.player ??= this.deps.makePlayer());
    const callbacks: ListenerCallbacks = {
      onStateChange: (state) => {
        if (this.listener !== listener) return;
        if (state === "error") this.dropListener();
        this.setVoiceState(state);
      },
      onUtterance: (text) => void this.onUtterance(listener, text),
      onError: (message) => this.listener === listener && this.host.notify(message, "error"),
      getAccessToken: () => this.host.token(),
    };
    const listener = (this.listener = this.deps.makeListener(callbacks, CHAT_PAUSE_MS));
    setVoiceListening(true);
    setVoiceSpeech({ speakSummary: (text) => void this.speakSummary(text, { resumeListening: false }), flushSentences: () => this.flushSentences() });
    // The microphone first: a conversation that cannot hear must not greet as if it could.
    const opened = await listener.open();
    if (this.listener !== listener) return;
    if (!opened) return this.stopVoice();
    const t = this.host.strings();
    this.host.addMessage("assistant", t.greeting);
    this.setVoiceState("speaking");
    const tier = this.tierFor("greeting");
    try {
      const audio =
        this.greetings.get(this.greetingKey(tier)) ?? (await this.deps.speakText({ text: t.greeting, accessToken: token, clientLocale: t.code, tier }));
      if (this.listener === listener) await player.play(audio);
    } catch (err) {
      if (this.listener === listener) this.deps.log?.("TTS greeting error:", err);
    }
    if (this.listener !== listener) return;
    await listener.start(t.stt);
  }

  private dropListener(): void {
    this.listener = null;
    setVoiceListening(false);
    setVoiceSpeech(null);
    this.speech.abort();
    this.player?.dispose();
    this.player = null;
  }

  stopVoice(): void {
    const listener = this.listener;
    this.dropListener();
    listener?.stop();
    this.buffer = "";
    this.setVoiceState("idle");
  }

  dispose(): void {
    this.stopVoice();
    this.dropListeners();
  }

  // ---- one utterance --------------------------------------------------------------------------

  private async onUtterance(listener: VoiceListenerLike, text: string): Promise<void> {
    if (this.listener !== listener) return;
    // A typed turn runs: the utterance is dropped and listening goes on.
    if (this.host.busy()) {
      listener.resumeListening();
      return;
    }
    this.host.addMessage("user", text);
    this.speech.abort();
    this.speech = new AbortController();
    this.chain = Promise.resolve();
    this.lastPlayback = Promise.resolve();
    this.player?.stop();
    this.resetAnswer();
    this.premiumFirstUsed = 0;
    this.summaryTookOver = false;
    listener.pauseListening();
    this.setVoiceState("speaking");
    try {
      await this.host.sendSpokenTurn(text);
    } catch {
      // the turn shows its own failure
    }
    if (this.listener !== listener) return;
    this.flushSentences();
    await this.playedAll();
    if (this.listener !== listener || !listener.isActive()) return;
    listener.resumeListening();
    this.setVoiceState("listening");
  }

  /** Everything chained so far has been fetched and played (or skipped). */
  async playedAll(): Promise<void> {
    let seen: Promise<void> | null = null;
    while (seen !== this.chain) {
      seen = this.chain;
      await seen;
      await this.lastPlayback;
    }
  }

  /** A new answer (or a restarted one): the sentence buffer and the spoken budget start afresh. */
  resetAnswer(): void {
    this.buffer = "";
    this.budget.reset();
    this.sentences = 0;
  }

  // ---- the streamed answer --------------------------------------------------------------------

  /** A new piece of the answer's text. */
  answerPiece(piece: string): void {
    if (!this.listener?.isActive() || this.summaryTookOver) return;
    const { sentences, rest } = takeSentences(this.buffer + piece);
    this.buffer = rest;
    for (const s of sentences) this.speakSentence(s);
  }

  /** Speaks what is left in the sentence buffer. */
  flushSentences(): void {
    const rest = this.buffer;
    this.buffer = "";
    if (rest.trim() && !this.summaryTookOver) this.speakSentence(rest);
  }

  speakSentence(sentence: string): void {
    if (sentence.trim() === "" || !this.host.token() || this.budget.exhausted) return;
    const clean = speakableText(sentence);
    if (tooSmallToSpeak(clean) || isSpokenList(sentence)) return;
    const text = this.budget.take(clean, this.host.strings().ttsTail);
    if (!text) return;
    const kind: SpeechKind = this.sentences++ === 0 ? "first_sentence" : "sentence";
    const signal = this.speech.signal;
    const t = this.host.strings();
    const request = this.deps.speakText({ text, accessToken: this.host.token(), signal, clientLocale: t.code, tier: this.tierFor(kind) });
    request.catch(() => {});
    const player = this.player;
    this.chain = this.chain.then(async () => {
      if (signal.aborted) return;
      let audio: ArrayBuffer;
      try {
        audio = await request;
      } catch (err) {
        if (!isAbort(err, signal)) this.deps.log?.("TTS sentence error:", err);
        return;
      }
      if (signal.aborted || !player || this.player !== player) return;
      this.lastPlayback = player.play(audio);
    });
  }

  /** Speaks a short text in place of the streamed answer (a folder listing's counts, say). */
  async speakSummary(text: string, options: { kind?: SpeechKind; resumeListening?: boolean } = {}): Promise<void> {
    const t = this.host.strings();
    const spoken = summaryText(text, t.ttsTail);
    const token = this.host.token();
    if (!spoken || !token) return;
    const kind = options.kind ?? "summary";
    const resume = options.resumeListening ?? true;
    this.summaryTookOver = true;
    this.buffer = "";
    const listener = this.listener;
    listener?.pauseListening();
    // The answer's sentences still on their way are not spoken after the summary either.
    this.speech.abort();
    this.speech = new AbortController();
    this.player?.stop();
    this.setVoiceState("speaking");
    const signal = this.speech.signal;
    const request = this.deps.speakText({ text: spoken, accessToken: token, signal, clientLocale: t.code, tier: this.tierFor(kind) });
    request.catch(() => {});
    // On a chain of its own, so the end of the turn waits for it (and not for the aborted sentences).
    const spokenSummary = (this.chain = Promise.resolve().then(async () => {
      try {
        const audio = await request;
        if (signal.aborted || this.listener !== listener) return;
        const player = (this.player ??= this.deps.makePlayer());
        this.lastPlayback = player.play(audio);
        await this.lastPlayback;
      } catch (err) {
        if (!isAbort(err, signal)) this.host.notify((err as Error)?.message || t.ttsFailed, "error");
      }
    }));
    await spokenSummary;
    if (resume && listener && this.listener === listener && listener.isActive()) {
      listener.resumeListening();
      this.setVoiceState("listening");
    }
  }
}

// Listens to the microphone and cuts what it hears into utterances: loudness decides when speech
// begins, a pause (or the longest utterance) when it ends; each utterance is recorded, sent for its
// transcript and handed on. A cough is too short to count, and a recorder armed by a noise that
// never became speech is thrown away again.
//
// Every start begins a new listening generation and every recorder has a capture number: a result
// of an older generation or of a discarded recorder arrives to nothing.

import type { VoiceState } from "../../shell/orb";
import { isAbort } from "../../service/chatHttp";

export const METER_MS = 50;
export const ANALYSER_SIZE = 2048;
export const SPEECH_RMS = 0.015;
export const LOUD_TICKS_FOR_SPEECH = 3;
export const QUIET_TICKS_TO_DISCARD = 6;
export const LONGEST_UTTERANCE_MS = 20_000;
export const DEFAULT_PAUSE_MS = 1_400;
export const SMALLEST_RECORDING = 256;

// The listener's own texts are the same in both interface languages.
export const MIC_START_FAILED = "No se pudo iniciar el micrófono";
export const TRANSCRIBE_FAILED = "No se pudo transcribir la voz";

export interface ListenerCallbacks {
  onStateChange(state: VoiceState): void;
  onUtterance(text: string): void;
  onError(message: string): void;
  onLevel?(level: number): void;
  getAccessToken(): string | null;
}

export interface ListenerAnalyser {
  fftSize: number;
  getByteTimeDomainData(out: Uint8Array): void;
}

export interface ListenerAudioContext {
  readonly state: string;
  resume(): Promise<void>;
  close(): Promise<void>;
  createMediaStreamSource(stream: MediaStream): { connect(target: unknown): void; disconnect?(): void };
  createAnalyser(): ListenerAnalyser;
}

export interface ListenerRecorder {
  readonly state: string;
  mimeType: string;
  ondataavailable: ((e: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  start(): void;
  stop(): void;
}

export interface RecorderClass {
  new (stream: MediaStream, options?: { mimeType?: string }): ListenerRecorder;
  isTypeSupported?(type: string): boolean;
}

/** What the listener takes from the page; tests give fakes. */
export interface ListenerEnv {
  getUserMedia?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  Recorder?: RecorderClass;
  makeAudioContext(): ListenerAudioContext;
  transcribe(p: { audio: Blob; language: string; accessToken: string; signal: AbortSignal }): Promise<string>;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
  now(): number;
}

export function browserListenerEnv(transcribe: ListenerEnv["transcribe"]): ListenerEnv {
  const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: media?.getUserMedia ? (c) => media.getUserMedia(c) : undefined,
    Recorder: typeof MediaRecorder !== "undefined" ? (MediaRecorder as unknown as RecorderClass) : undefined,
    makeAudioContext: () => new AudioContext() as unknown as ListenerAudioContext,
    transcribe,
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
    now: () => Date.now(),
  };
}

/** The root mean square of byte samples centred on 128, each scaled to -1..1. */
export function byteRms(samples: Uint8Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const b of samples) {
    const v = (b - 128) / 128;
    sum += v * v;
  }
  return Math.sqrt(sum / samples.length);
}

export function levelOf(rms: number): number {
  return Math.min(1, Math.max(0, (rms - SPEECH_RMS) / 0.08));
}

interface Capture {
  id: number;
  recorder: ListenerRecorder;
  chunks: Blob[];
}

export class VoiceListener {
  private generation = 0;
  private captureSeq = 0;
  private active = false;
  private paused = false;
  private holding = false;
  private uploading: AbortController | null = null;
  private stream: MediaStream | null = null;
  private context: ListenerAudioContext | null = null;
  private analyser: ListenerAnalyser | null = null;
  private samples: Uint8Array = new Uint8Array(ANALYSER_SIZE);
  private meter: unknown = null;
  private silence: unknown = null;
  private capture: Capture | null = null;
  private loudTicks = 0;
  private quietTicks = 0;
  private speechHeard = false;
  private speechStartedAt = 0;
  private language = "en-US";

  constructor(
    private readonly callbacks: ListenerCallbacks,
    private readonly env: ListenerEnv,
    private readonly pauseMs = DEFAULT_PAUSE_MS,
  ) {}

  isActive(): boolean {
    return this.active;
  }

  /**
   * Opens the microphone without listening yet, so that a conversation can find out before it greets
   * whether there is one. False when it could not be opened (the listener is then in "error"), or when
   * a stop or another start came meanwhile.
   */
  async open(): Promise<boolean> {
    const gen = ++this.generation;
    this.release();
    this.active = true;
    this.paused = false;
    this.holding = false;
    this.resetCounters();
    if (!this.env.getUserMedia || !this.env.Recorder) return this.failOpen(gen);
    let stream: MediaStream;
    try {
      stream = await this.env.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    } catch {
      // The engine's own text ("Invalid constraint", "Permission denied") means nothing to the user.
      return this.failOpen(gen);
    }
    if (gen !== this.generation || !this.active) {
      stream.getTracks().forEach((t) => t.stop());
      return false;
    }
    this.stream = stream;
    try {
      const ctx = (this.context = this.env.makeAudioContext());
      if (ctx.state === "suspended") await ctx.resume();
      if (gen !== this.generation) return false;
      const analyser = (this.analyser = ctx.createAnalyser());
      analyser.fftSize = ANALYSER_SIZE;
      this.samples = new Uint8Array(ANALYSER_SIZE);
      ctx.createMediaStreamSource(stream).connect(analyser);
    } catch {
      return this.failOpen(gen);
    }
    return gen === this.generation;
  }

  /** Listens, on the microphone opened before or opened now. */
  async start(language = "en-US"): Promise<void> {
    this.language = language;
    if (!this.stream || this.meter !== null || !this.active) {
      if (!(await this.open())) return;
    }
    const gen = this.generation;
    this.meter = this.env.setInterval(() => this.tick(gen), METER_MS);
    this.callbacks.onStateChange("listening");
  }

  pauseListening(): void {
    this.paused = true;
    this.discardRecorder();
    this.stopSilenceTimer();
  }

  resumeListening(): void {
    this.paused = false;
    this.holding = false;
    this.resetCounters();
    if (this.stream) this.callbacks.onStateChange("listening");
  }

  stop(): void {
    this.generation++;
    this.active = false;
    this.release();
    this.callbacks.onStateChange("idle");
  }

  private failOpen(gen: number): false {
    if (gen === this.generation) this.fail(MIC_START_FAILED);
    return false;
  }

  private fail(message: string): void {
    this.active = false;
    this.release();
    this.callbacks.onError(message);
    this.callbacks.onStateChange("error");
  }

  private resetCounters(): void {
    this.loudTicks = 0;
    this.quietTicks = 0;
    this.speechHeard = false;
    this.speechStartedAt = 0;
  }

  /** Lets go of the upload, the recorder, the timers, the microphone and the audio context. */
  private release(): void {
    this.uploading?.abort();
    this.uploading = null;
    this.discardRecorder();
    this.stopSilenceTimer();
    if (this.meter !== null) this.env.clearInterval(this.meter);
    this.meter = null;
    this.stream?.getTracks().forEach((t) => t.stop());
    this.stream = null;
    void this.context?.close().catch(() => {});
    this.context = null;
    this.analyser = null;
  }

  private stopSilenceTimer(): void {
    if (this.silence !== null) this.env.clearTimeout(this.silence);
    this.silence = null;
  }

  private discardRecorder(): void {
    const c = this.capture;
    this.capture = null;
    if (!c) return;
    c.recorder.ondataavailable = null;
    c.recorder.onstop = null;
    if (c.recorder.state !== "inactive") {
      try {
        c.recorder.stop();
      } catch {
        // already over
      }
    }
  }

  private tick(gen: number): void {
    if (gen !== this.generation || !this.active || this.paused || this.holding || this.uploading || !this.analyser) return;
    this.analyser.getByteTimeDomainData(this.samples);
    const rms = byteRms(this.samples);
    this.callbacks.onLevel?.(levelOf(rms));
    if (rms >= SPEECH_RMS) {
      this.quietTicks = 0;
      if (!this.capture && !this.armRecorder()) return;
      this.loudTicks++;
      if (!this.speechHeard && this.loudTicks >= LOUD_TICKS_FOR_SPEECH) {
        this.speechHeard = true;
        this.speechStartedAt = this.env.now();
      }
      this.stopSilenceTimer();
      if (this.speechHeard && this.env.now() - this.speechStartedAt >= LONGEST_UTTERANCE_MS) this.endUtterance(gen);
      return;
    }
    if (this.speechHeard) {
      if (this.silence === null) this.silence = this.env.setTimeout(() => this.endUtterance(gen), this.pauseMs);
    } else if (this.capture && ++this.quietTicks >= QUIET_TICKS_TO_DISCARD) {
      this.discardRecorder();
      this.resetCounters();
    }
  }

  private armRecorder(): boolean {
    const Recorder = this.env.Recorder!;
    const supported = (type: string) => Recorder.isTypeSupported?.(type) === true;
    const mimeType = supported("audio/webm;codecs=opus") ? "audio/webm;codecs=opus" : supported("audio/webm") ? "audio/webm" : undefined;
    let recorder: ListenerRecorder;
    try {
      recorder = new Recorder(this.stream!, mimeType ? { mimeType } : undefined);
      const capture: Capture = { id: ++this.captureSeq, recorder, chunks: [] };
      recorder.ondataavailable = (e) => {
        if (this.capture?.id === capture.id && e.data && e.data.size > 0) capture.chunks.push(e.data);
      };
      recorder.start();
      this.capture = capture;
      return true;
    } catch {
      this.fail(MIC_START_FAILED);
      return false;
    }
  }

  private endUtterance(gen: number): void {
    this.stopSilenceTimer();
    const c = this.capture;
    if (gen !== this.generation || !c || !this.speechHeard) return;
    this.holding = true;
    c.recorder.onstop = () => {
      if (this.capture?.id !== c.id) return;
      this.capture = null;
      const audio = new Blob(c.chunks, { type: c.recorder.mimeType || "audio/webm" });
      void this.handleRecording(gen, audio);
    };
    try {
      c.recorder.stop();
    } catch {
      c.recorder.onstop?.();
    }
  }

  private async handleRecording(gen: number, audio: Blob): Promise<void> {
    const heard = this.speechHeard;
    this.resetCounters();
    const live = () => gen === this.generation && this.active;
    if (!live() || this.paused || !heard || audio.size < SMALLEST_RECORDING) {
      this.holding = false;
      return;
    }
    const token = this.callbacks.getAccessToken();
    if (!token) {
      this.holding = false;
      this.callbacks.onError(TRANSCRIBE_FAILED);
      return;
    }
    const upload = (this.uploading = new AbortController());
    let text: string;
    try {
      text = await this.env.transcribe({ audio, language: this.language, accessToken: token, signal: upload.signal });
    } catch (err) {
      if (this.uploading === upload) this.uploading = null;
      if (!live()) return;
      this.holding = false;
      if (!isAbort(err, upload.signal)) this.callbacks.onError(TRANSCRIBE_FAILED);
      return;
    }
    if (this.uploading === upload) this.uploading = null;
    if (!live()) return;
    this.holding = false;
    if (!text) return;
    this.pauseListening();
    this.callbacks.onStateChange("processing");
    this.callbacks.onUtterance(text);
  }
}

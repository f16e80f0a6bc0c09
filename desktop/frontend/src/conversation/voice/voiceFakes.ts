// Fakes of the page's audio for the voice tests: a clock with timers that run only when time is
// moved on, an analyser whose loudness the test sets, a recorder that yields a chosen number of
// bytes and an audio context that records what was scheduled.
import type { ListenerAnalyser, ListenerAudioContext, ListenerEnv, ListenerRecorder, RecorderClass } from "./voiceListener";
import type { PlayerBuffer, PlayerContext, PlayerSource } from "./voicePlayer";

export class FakeClock {
  time = 0;
  private seq = 0;
  private readonly timers = new Map<number, { at: number; fn: () => void; every: number | null }>();

  setTimeout = (fn: () => void, ms: number): number => this.add(fn, ms, null);
  setInterval = (fn: () => void, ms: number): number => this.add(fn, ms, ms);
  clear = (id: unknown): void => void this.timers.delete(id as number);
  now = (): number => this.time;

  private add(fn: () => void, ms: number, every: number | null): number {
    const id = ++this.seq;
    this.timers.set(id, { at: this.time + ms, fn, every });
    return id;
  }

  /** Moves time on by `ms`, running every timer that falls due on the way, in order. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      let next: [number, { at: number; fn: () => void; every: number | null }] | null = null;
      for (const entry of this.timers) if (entry[1].at <= end && (!next || entry[1].at < next[1].at)) next = entry;
      if (!next) break;
      const [id, timer] = next;
      this.time = timer.at;
      if (timer.every === null) this.timers.delete(id);
      else timer.at += timer.every;
      timer.fn();
    }
    this.time = end;
  }

  get pending(): number {
    return this.timers.size;
  }
}

/** The analyser's samples: a square wave of the given RMS (0 is silence). */
export class FakeAnalyser implements ListenerAnalyser {
  fftSize = 0;
  rms = 0;
  getByteTimeDomainData(out: Uint8Array): void {
    const amp = Math.round(this.rms * 128);
    for (let i = 0; i < out.length; i++) out[i] = 128 + (i % 2 ? amp : -amp);
  }
}

export class FakeRecorder implements ListenerRecorder {
  static made: FakeRecorder[] = [];
  static bytes = 1000;
  static isTypeSupported = (type: string) => type === "audio/webm";
  state = "inactive";
  mimeType: string;
  ondataavailable: ((e: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(_stream: MediaStream, options?: { mimeType?: string }) {
    this.mimeType = options?.mimeType ?? "";
    FakeRecorder.made.push(this);
  }
  start(): void {
    this.state = "recording";
  }
  stop(): void {
    if (this.state === "inactive") return;
    this.state = "inactive";
    this.ondataavailable?.({ data: new Blob([new Uint8Array(FakeRecorder.bytes)], { type: "audio/webm" }) });
    this.onstop?.();
  }
}

export interface FakeListenerEnv extends ListenerEnv {
  clock: FakeClock;
  analyser: FakeAnalyser;
  transcribed: { audio: Blob; language: string; resolve(text: string): void; reject(err: unknown): void; signal: AbortSignal }[];
  tracksStopped: number;
}

export function fakeListenerEnv(over: Partial<ListenerEnv> = {}): FakeListenerEnv {
  FakeRecorder.made = [];
  FakeRecorder.bytes = 1000;
  const clock = new FakeClock();
  const analyser = new FakeAnalyser();
  const env: FakeListenerEnv = {
    clock,
    analyser,
    transcribed: [],
    tracksStopped: 0,
    getUserMedia: async () => ({ getTracks: () => [{ stop: () => env.tracksStopped++ }] }) as unknown as MediaStream,
    Recorder: FakeRecorder as unknown as RecorderClass,
    makeAudioContext: (): ListenerAudioContext => ({
      state: "running",
      resume: async () => {},
      close: async () => {},
      createMediaStreamSource: () => ({ connect: () => {} }),
      createAnalyser: () => analyser,
    }),
    transcribe: (p) =>
      new Promise<string>((resolve, reject) => {
        env.transcribed.push({ ...p, resolve, reject });
      }),
    setInterval: clock.setInterval,
    clearInterval: clock.clear,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clear,
    now: clock.now,
    ...over,
  };
  return env;
}

export class FakeBuffer implements PlayerBuffer {
  readonly data: Float32Array;
  constructor(
    length: number,
    readonly rate: number,
  ) {
    this.data = new Float32Array(length);
  }
  get duration(): number {
    return this.data.length / this.rate;
  }
  getChannelData(): Float32Array {
    return this.data;
  }
}

export class FakeSource implements PlayerSource {
  buffer: PlayerBuffer | null = null;
  onended: (() => void) | null = null;
  startedAt: number | null = null;
  stopped = false;
  connect(): void {}
  start(when: number): void {
    this.startedAt = when;
  }
  stop(): void {
    this.stopped = true;
  }
  /** The chunk played to its end. */
  end(): void {
    this.onended?.();
  }
}

export class FakePlayerContext implements PlayerContext {
  currentTime = 0;
  state = "running";
  closed = false;
  readonly destination = {};
  readonly sources: FakeSource[] = [];
  resume = async () => {};
  close = async () => {
    this.closed = true;
  };
  createBuffer(_channels: number, length: number, rate: number): FakeBuffer {
    return new FakeBuffer(length, rate);
  }
  createBufferSource(): FakeSource {
    const s = new FakeSource();
    this.sources.push(s);
    return s;
  }
}

/** PCM bytes of the given 16-bit samples. */
export function pcm(...samples: number[]): ArrayBuffer {
  const out = new DataView(new ArrayBuffer(samples.length * 2));
  samples.forEach((v, i) => out.setInt16(i * 2, v, true));
  return out.buffer;
}

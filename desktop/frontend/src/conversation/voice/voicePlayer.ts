// Plays the service's speech: 16-bit little-endian mono PCM at 24,000 samples per second, each chunk
// scheduled right after the one before it, so the pieces of an answer play back to back in the order
// they were given.

export const PCM_RATE = 24_000;
/** Time the page needs between scheduling a chunk and its start. */
export const SCHEDULE_AHEAD_S = 0.08;

export interface PlayerBuffer {
  readonly duration: number;
  getChannelData(channel: number): Float32Array;
}

export interface PlayerSource {
  buffer: PlayerBuffer | null;
  onended: (() => void) | null;
  connect(target: unknown): void;
  start(when: number): void;
  stop(): void;
}

/** The part of the page's audio context the player uses. */
export interface PlayerContext {
  readonly currentTime: number;
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  close(): Promise<void>;
  createBuffer(channels: number, length: number, rate: number): PlayerBuffer;
  createBufferSource(): PlayerSource;
}

/** The samples of a PCM chunk scaled to -1..1 (an odd last byte is left out). */
export function pcmSamples(bytes: ArrayBuffer | Uint8Array): Float32Array {
  const view = bytes instanceof Uint8Array ? new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new DataView(bytes);
  const out = new Float32Array(view.byteLength >> 1);
  for (let i = 0; i < out.length; i++) {
    const v = view.getInt16(i * 2, true);
    out[i] = v < 0 ? v / 32768 : v / 32767;
  }
  return out;
}

export class VoicePlayer {
  private context: PlayerContext | null = null;
  private nextStart = 0;
  private readonly playing = new Set<{ source: PlayerSource; done(): void }>();

  constructor(private readonly makeContext: () => PlayerContext = () => new AudioContext() as unknown as PlayerContext) {}

  /** Schedules the chunk; resolves when it has played (or was stopped). */
  play(bytes: ArrayBuffer | Uint8Array): Promise<void> {
    const samples = pcmSamples(bytes);
    if (samples.length === 0) return Promise.resolve();
    const ctx = (this.context ??= this.makeContext());
    if (ctx.state === "suspended") void ctx.resume().catch(() => {});
    const buffer = ctx.createBuffer(1, samples.length, PCM_RATE);
    buffer.getChannelData(0).set(samples);
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    const at = Math.max(ctx.currentTime + SCHEDULE_AHEAD_S, this.nextStart);
    this.nextStart = at + samples.length / PCM_RATE;
    return new Promise<void>((resolve) => {
      const entry = {
        source,
        done: () => {
          this.playing.delete(entry);
          resolve();
        },
      };
      this.playing.add(entry);
      source.onended = entry.done;
      source.start(at);
    });
  }

  /** Silences everything scheduled now; the next chunk starts afresh. */
  stop(): void {
    for (const entry of [...this.playing]) {
      entry.source.onended = null;
      try {
        entry.source.stop();
      } catch {
        // not started yet, or already over
      }
      entry.done();
    }
    this.nextStart = this.context?.currentTime ?? 0;
  }

  dispose(): void {
    this.stop();
    const ctx = this.context;
    this.context = null;
    this.nextStart = 0;
    void ctx?.close().catch(() => {});
  }
}

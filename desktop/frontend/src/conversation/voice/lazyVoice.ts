// The voice session's page services behind loaders: the listener and the player exist at once for the
// session, and the code that does the work arrives with their first use.
import type { ListenerCallbacks } from "./voiceListener";
import type { VoiceDeps, VoiceListenerLike, VoicePlayerLike } from "./voiceSession";

type VoicePage = typeof import("./voicePage");

class LazyListener implements VoiceListenerLike {
  private real: VoiceListenerLike | null = null;
  private stopped = false;

  constructor(
    private readonly load: () => Promise<VoicePage>,
    private readonly callbacks: ListenerCallbacks,
    private readonly pauseMs: number,
  ) {}

  /** The real listener once its code is there; null when a stop came while it loaded. */
  private async loaded(): Promise<VoiceListenerLike | null> {
    this.stopped = false;
    if (!this.real) {
      const page = await this.load();
      // Stopped while the code loaded: nothing starts.
      if (this.stopped) return null;
      this.real ??= page.makeListener(this.callbacks, this.pauseMs);
    }
    return this.real;
  }

  async open(): Promise<boolean> {
    return (await this.loaded())?.open() ?? false;
  }

  async start(language?: string): Promise<void> {
    return (await this.loaded())?.start(language);
  }

  pauseListening(): void {
    this.real?.pauseListening();
  }

  resumeListening(): void {
    this.real?.resumeListening();
  }

  stop(): void {
    this.stopped = true;
    if (this.real) this.real.stop();
    else this.callbacks.onStateChange("idle");
  }

  isActive(): boolean {
    return this.real?.isActive() ?? false;
  }
}

class LazyPlayer implements VoicePlayerLike {
  private real: VoicePlayerLike | null = null;
  /** Moves on with every stop: a chunk still waiting for the code then plays no more. */
  private epoch = 0;

  constructor(private readonly load: () => Promise<VoicePage>) {}

  async play(bytes: ArrayBuffer): Promise<void> {
    const epoch = this.epoch;
    if (!this.real) {
      const page = await this.load();
      this.real ??= page.makePlayer();
    }
    if (epoch !== this.epoch) return;
    return this.real.play(bytes);
  }

  stop(): void {
    this.epoch++;
    this.real?.stop();
  }

  dispose(): void {
    this.epoch++;
    this.real?.dispose();
    this.real = null;
  }
}

export function lazyVoiceDeps(load: () => Promise<VoicePage>): VoiceDeps {
  return {
    makeListener: (callbacks, pauseMs) => new LazyListener(load, callbacks, pauseMs),
    makePlayer: () => new LazyPlayer(load),
    speakText: async (p) => (await load()).speakText(p),
    loadVoiceConfig: async (token) => (await load()).loadVoiceConfig(token),
    log: (message, err) => console.warn(message, err),
  };
}

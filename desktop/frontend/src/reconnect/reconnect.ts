// While the service cannot be reached the screen keeps trying to renew its token: after 1, 3, 10
// and 30 seconds, then every minute, one attempt at a time. Coming back online starts over at once.

export const RECONNECT_DELAYS_MS = [1_000, 3_000, 10_000, 30_000] as const;
export const RECONNECT_STEADY_MS = 60_000;

export function reconnectDelay(failures: number): number {
  return failures < RECONNECT_DELAYS_MS.length ? RECONNECT_DELAYS_MS[failures] : RECONNECT_STEADY_MS;
}

export class ReconnectSchedule {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private failures = 0;
  private running = false;
  private inFlight = false;
  private again = false;

  /** `attempt` answers true when the connection is back. */
  constructor(private readonly attempt: () => Promise<boolean>) {}

  get active(): boolean {
    return this.running;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.failures = 0;
    this.arm();
  }

  stop(): void {
    this.running = false;
    this.again = false;
    this.clear();
  }

  /** The browser is online again: start the sequence over with an attempt right now. */
  online(): void {
    if (!this.running) return;
    this.clear();
    this.failures = 0;
    if (this.inFlight) {
      this.again = true;
      return;
    }
    void this.run(false);
  }

  private clear(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private arm(): void {
    this.clear();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run(true);
    }, reconnectDelay(this.failures));
  }

  /** An immediate attempt (counted false) leaves the sequence at its first delay. */
  private async run(counted: boolean): Promise<void> {
    if (!this.running || this.inFlight) return;
    this.inFlight = true;
    let ok = false;
    try {
      ok = await this.attempt();
    } catch {
      ok = false;
    }
    this.inFlight = false;
    if (!this.running) return;
    if (ok) {
      this.stop();
      return;
    }
    if (this.again) {
      this.again = false;
      void this.run(false);
      return;
    }
    if (counted) this.failures++;
    this.arm();
  }
}

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReconnectSchedule } from "./reconnect";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

describe("ReconnectSchedule", () => {
  it("tries after 1, 3, 10, 30 s and then every 60 s until an attempt succeeds", async () => {
    const times: number[] = [];
    let succeedAt = 7;
    const start = Date.now();
    const schedule = new ReconnectSchedule(async () => {
      times.push(Date.now() - start);
      return times.length >= succeedAt;
    });
    schedule.start();
    await advance(400_000);
    expect(times).toEqual([1_000, 4_000, 14_000, 44_000, 104_000, 164_000, 224_000]);
    expect(schedule.active).toBe(false);
    succeedAt = 0;
  });

  it("starts over with an immediate attempt when the browser is online again", async () => {
    const times: number[] = [];
    const start = Date.now();
    const schedule = new ReconnectSchedule(async () => {
      times.push(Date.now() - start);
      return false;
    });
    schedule.start();
    await advance(14_000); // attempts at 1 s, 4 s, 14 s
    await advance(5_000);
    schedule.online();
    await advance(0);
    await advance(4_000);
    expect(times).toEqual([1_000, 4_000, 14_000, 19_000, 20_000, 23_000]);
    schedule.stop();
    await advance(120_000);
    expect(times).toHaveLength(6);
  });

  it("runs one attempt at a time: an online event during an attempt waits for it", async () => {
    let release: (ok: boolean) => void = () => {};
    let running = 0;
    let most = 0;
    let calls = 0;
    const schedule = new ReconnectSchedule(
      () =>
        new Promise<boolean>((resolve) => {
          calls++;
          running++;
          most = Math.max(most, running);
          release = (ok) => {
            running--;
            resolve(ok);
          };
        }),
    );
    schedule.start();
    await advance(1_000);
    schedule.online();
    schedule.online();
    expect(calls).toBe(1);
    release(false);
    await advance(0);
    expect(calls).toBe(2);
    release(true);
    await advance(0);
    expect(most).toBe(1);
    expect(schedule.active).toBe(false);
  });
});

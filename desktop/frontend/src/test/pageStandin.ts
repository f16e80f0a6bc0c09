// For integration tests that run outside a page against the service stand-in over loopback HTTP: the
// stand-in started on a free port and named as the service, with an empty window and web storage in memory.
import { afterAll, beforeAll, vi } from "vitest";
import { memoryStorage } from "./memoryStorage";

export interface StandinHandle<State> {
  url: string;
  state: State;
  close(): Promise<void>;
}

/** Starts the stand-in before the file's tests and stops it after them; `current()` is the running one. */
export function useServiceStandin<State>(tokens: Record<string, string>): { current(): StandinHandle<State> } {
  let standin: StandinHandle<State> | undefined;
  beforeAll(async () => {
    const modulePath = new URL("../../../../service-standin/src/server.mjs", import.meta.url).href;
    const { startStandin } = (await import(/* @vite-ignore */ modulePath)) as { startStandin: (o: object) => Promise<StandinHandle<State>> };
    standin = await startStandin({ port: 0, tokens });
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", standin.url);
    vi.stubGlobal("window", {});
    vi.stubGlobal("localStorage", memoryStorage());
  });
  afterAll(async () => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
    await standin?.close();
  });
  return { current: () => standin! };
}

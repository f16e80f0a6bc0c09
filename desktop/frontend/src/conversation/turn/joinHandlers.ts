// A stream's handlers put together from the turn's own and its features' branches. Several may answer
// one event (the voice and the turn both read the meta event), so a later set adds to an earlier one
// instead of replacing it.
import type { ChatStreamHandlers } from "../../service/chatTypes";

type Handler = (...args: unknown[]) => unknown;

/** An event answered by more than one set reaches each in the order given and yields the last one's result; one answered once keeps its handler as it is. */
export function joinHandlers(...sets: ChatStreamHandlers[]): ChatStreamHandlers {
  const joined: Record<string, Handler> = {};
  for (const set of sets) {
    for (const [event, handler] of Object.entries(set) as [string, Handler | undefined][]) {
      if (!handler) continue;
      const before = joined[event];
      joined[event] = before
        ? (...args) => {
            before(...args);
            return handler(...args);
          }
        : handler;
    }
  }
  return joined as ChatStreamHandlers;
}

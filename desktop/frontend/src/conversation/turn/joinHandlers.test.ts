import { describe, expect, it } from "vitest";
import type { ChatStreamHandlers } from "../../service/chatTypes";
import { joinHandlers } from "./joinHandlers";

describe("joining a stream's handlers", () => {
  it("keeps a handler that one set alone gives as it is, so the stream still waits on what it returns", () => {
    const onClientActions = async () => "posted";
    const joined = joinHandlers({ onMeta: () => {} }, { onClientActions }, {});
    expect(joined.onClientActions).toBe(onClientActions);
  });

  it("lets every set that answers one event hear it, in the order given, and yields the last one's result", () => {
    const heard: string[] = [];
    const sets: ChatStreamHandlers[] = [
      { onClientActions: (a) => void heard.push(`first ${a.length}`) },
      { onToken: () => heard.push("token") },
      { onClientActions: async (a) => heard.push(`second ${a.length}`) },
    ];
    const result = joinHandlers(...sets).onClientActions?.([]);
    expect(heard).toEqual(["first 0", "second 0"]);
    expect(result).toBeInstanceOf(Promise);
  });
});

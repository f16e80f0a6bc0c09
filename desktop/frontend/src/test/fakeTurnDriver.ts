// A turn driver over fake services, for tests of what the composer does with a turn: every send is
// recorded and stays open until the test ends it.
import type { SendChatMessageParams } from "../conversation/chatApi";
import { AgentSettingsStore } from "../conversation/settings/agentSettings";
import { runClientActionsWith, TurnDriver, type ChatMessage, type TurnDriverDeps } from "../conversation/turnDriver";
import type { UsageRecord } from "../account/usageRecord";
import { en } from "../i18n/tables";

export interface MemoryStorage extends Storage {
  failing: boolean;
}

/** A local storage in memory; with `failing` every access throws, as a locked-down web view's does. */
export function memoryStorage(entries: Record<string, string> = {}): MemoryStorage {
  const map = new Map(Object.entries(entries));
  const guard = <T>(fn: () => T): T => {
    if (store.failing) throw new Error("storage unavailable");
    return fn();
  };
  const store = {
    failing: false,
    get length() {
      return map.size;
    },
    clear: () => guard(() => map.clear()),
    getItem: (k: string) => guard(() => map.get(k) ?? null),
    key: (i: number) => [...map.keys()][i] ?? null,
    removeItem: (k: string) => guard(() => void map.delete(k)),
    setItem: (k: string, v: string) => guard(() => void map.set(k, String(v))),
  };
  return store as MemoryStorage;
}

export interface FakeSend {
  params: SendChatMessageParams;
  finish(text?: string): void;
}

export interface FakeDriver {
  driver: TurnDriver;
  settings: AgentSettingsStore;
  storage: MemoryStorage;
  sent: FakeSend[];
  notices: string[];
  usage: { record: UsageRecord | null };
  flush(): Promise<void>;
  type(text: string): Promise<void>;
}

export function fakeTurnDriver(
  options: {
    stored?: Record<string, string>;
    messages?: ChatMessage[];
    overrides?: Partial<TurnDriverDeps>;
    token?: string | null;
    activeChatId?: string;
  } = {},
): FakeDriver {
  const storage = memoryStorage(options.stored);
  const settings = new AgentSettingsStore(() => storage);
  const sent: FakeSend[] = [];
  const notices: string[] = [];
  const usage = { record: null as UsageRecord | null };
  let ids = 0;
  const deps: TurnDriverDeps = {
    getAccessToken: async () => ({ token: "tok", status: "ok" }),
    sendChatMessage: (params) =>
      new Promise<string>((resolve) => {
        sent.push({ params, finish: (text = "done") => resolve(text) });
      }),
    postToolResult: async () => "",
    cancelToolResult: async () => {},
    closeChatTask: async () => {},
    generateImage: async () => ({ image_id: "img", download_url: "http://x/img" }),
    fetchImageAttachment: async (p) => ({ filename: p.filename, mime_type: "image/png", data_base64: "AA==" }),
    createBackgroundAgentClient: () => {
      throw new Error("no agents here");
    },
    listConversations: async () => [],
    deleteConversation: async () => {
      throw new Error("delete is not available in this build");
    },
    loadMessages: async () => [],
    runClientActions: runClientActionsWith({}),
    parseAttachments: async () => ({ text: "", images: [] }),
    notify: (text) => notices.push(text),
    strings: () => en,
    accountEmail: () => "",
    newId: () => `chat-${++ids}`,
    settings,
    usageRecord: () => usage.record,
    ...options.overrides,
  };
  const driver = new TurnDriver(deps, {
    token: options.token === undefined ? "tok" : options.token,
    ...(options.messages ? { messages: options.messages } : {}),
    ...(options.activeChatId ? { activeChatId: options.activeChatId } : {}),
  });
  const flush = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
  };
  return {
    driver,
    settings,
    storage,
    sent,
    notices,
    usage,
    flush,
    async type(text) {
      driver.setComposer(text);
      driver.submitComposer();
      await flush();
    },
  };
}

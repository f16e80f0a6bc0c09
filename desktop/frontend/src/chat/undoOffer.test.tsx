// The undo offer across turns and chats: a screen's driver with the page's own turn hooks, the real
// loop and the chat protocol over a stubbed fetch, and the offer as the screen shows it.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatCoresProvider } from "./chatHooks";
import { configureChatProtocol, resetChatProtocol } from "../service/chatDeps";
import { defaultTurnDeps } from "./chatServices";
import { TurnDriver } from "../conversation/turnDriver";
import { en } from "../i18n/tables";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { loopDeps, protocolTurnDeps } from "../test/loopDeps";
import { createActionLoop } from "../agent/actionLoop";
import { agentSession } from "../agent/agentSession";
import { UndoOffer } from "./PermissionModal";
import { currentUndoTurn } from "../agent/undo";
import { TEST_WAIT_MS } from "../test/waits";

const sse = (...events: unknown[]) => new Response(events.map((e) => `data: ${JSON.stringify(e)}\n\n`).join("") + "data: [DONE]\n\n", { status: 200 });
const WRITE = { type: "client_action_required", action_id: "w1", tool: "write_local_file", args: { path: "/proj/a.txt", content: "new" } };

let shell: FakeShell;
let answers: (() => Response)[];
beforeEach(() => {
  localStorage.clear();
  configureChatProtocol({ getClientContext: async () => ({ os: "linux", home_dir: "/h", desktop_dir: "", downloads_dir: "", username: "a" }) });
  vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "http://127.0.0.1:9");
  shell = installFakeShell();
  shell.commands.set("undo_snapshot", () => 1);
  shell.commands.set("read_file", () => "old");
  shell.commands.set("write_file", () => ({ ok: true }));
  answers = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      const next = answers.shift();
      if (!next) throw new Error(`unexpected request ${url}`);
      return next();
    }),
  );
});
afterEach(() => {
  shell.uninstall();
  resetChatProtocol();
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

function screen() {
  let n = 0;
  const loop = createActionLoop(loopDeps("always", { offerUndo: (h, key, chatId) => agentSession.offerUndo(h, key, chatId) }));
  const driver = new TurnDriver(
    protocolTurnDeps(loop, {
      newId: () => `chat-${++n}`,
      // The page's own hooks of a turn's start and a new chat.
      onTurnStart: defaultTurnDeps.onTurnStart,
      onNewChat: defaultTurnDeps.onNewChat,
    }),
    { token: "tok" },
  );
  const view = render(
    <ChatCoresProvider value={driver}>
      <UndoOffer t={en} onFailed={() => {}} />
    </ChatCoresProvider>,
  );
  const shown = () => view.queryByText(en.actionUndoPrompt) !== null;
  const turn = async (text: string, ...replies: (() => Response)[]) => {
    answers.push(...replies);
    await act(async () => {
      driver.setComposer(text);
      driver.submitComposer();
      await vi.waitFor(() => expect(answers.length === 0 && !driver.getState().busy).toBe(true), { timeout: TEST_WAIT_MS });
    });
  };
  const writeTurn = () =>
    turn(
      "change a.txt",
      () => sse(WRITE),
      () => sse({ type: "token", content: "Changed." }),
    );
  return { driver, shown, turn, writeTurn, dispose: () => (view.unmount(), driver.dispose()) };
}

describe("the undo offer", () => {
  it("shows only in the chat whose run made it", async () => {
    const s = screen();
    await s.writeTurn();
    expect(s.shown()).toBe(true);
    await act(() => s.driver.openConversation("chat-x"));
    expect(s.shown()).toBe(false);
    await act(() => s.driver.openConversation("chat-1"));
    expect(s.shown()).toBe(true);
    expect(agentSession.getState().undo?.chatId).toBe("chat-1");
    s.dispose();
  });

  it("a turn without tool calls removes it and starts a new undo turn", async () => {
    const s = screen();
    await s.writeTurn();
    const before = currentUndoTurn().turnId;
    await s.turn("thanks", () => sse({ type: "token", content: "You're welcome." }));
    expect(agentSession.getState().undo).toBeNull();
    expect(s.shown()).toBe(false);
    expect(currentUndoTurn().turnId).not.toBe(before);
    s.dispose();
  });

  it("a new chat removes it and starts a new undo turn", async () => {
    const s = screen();
    await s.writeTurn();
    const before = currentUndoTurn().turnId;
    act(() => s.driver.startNewChat());
    expect(agentSession.getState().undo).toBeNull();
    expect(currentUndoTurn().turnId).not.toBe(before);
    s.dispose();
  });
});

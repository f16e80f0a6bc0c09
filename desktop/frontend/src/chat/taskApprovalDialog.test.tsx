import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadAppScreensFirst } from "../test/appScreens";
import { defaultAccountDeps } from "../account/accountCore";
import { AgentHttpError, type BackgroundTask } from "../account/backgroundAgents";
import { reloadLocaleForTests } from "../i18n/locale";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { ToastProvider } from "../look/toast/ToastProvider";
import { deferred } from "../test/deferred";
import { recordToasts } from "../test/toastLog";
import { App } from "./App";
import type { ChatServices } from "./chatServices";
import type { ChatMessage, TurnDriver } from "../conversation/turnDriver";

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
  shell = installFakeShell({ label: "main", windows: ["main"] });
});
afterEach(() => shell.uninstall());

const settle = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await new Promise((r) => setTimeout(r, 0));
  });

const waitingCard = (id: string, actions: { id: string; kind: string; summary: string }[]): BackgroundTask => ({
  id,
  status: "waiting_approval",
  result: "",
  actions: actions.map((a) => ({ ...a, state: "pending_approval" })),
});

// The real driver with a fake service: chat turns are recorded and left open; the task client is the test's.
function harness(over: {
  loadMessages?: ChatMessage[];
  submit?: () => Promise<unknown>;
  decide: (id: string, body: unknown) => Promise<BackgroundTask>;
  task?: (id: string) => Promise<BackgroundTask>;
  overview?: () => Promise<unknown>;
}) {
  let driver: TurnDriver | null = null;
  const sent: string[] = [];
  const decide = vi.fn(over.decide);
  const services: ChatServices = {
    attach: (d) => {
      driver = d;
    },
    account: {
      ...defaultAccountDeps,
      hasStoredSession: async () => true,
      storedAccessToken: () => "token-1",
      getSignedInUser: async () => null,
      getAccountProfile: async () => null,
    },
    getAccessToken: async () => ({ token: "token-1", status: "ok" }),
    listConversations: async () => [],
    loadMessages: async () => over.loadMessages ?? [],
    sendChatMessage: (params) => {
      sent.push(params.message);
      return new Promise<string>(() => {});
    },
    createBackgroundAgentClient: () =>
      ({
        submit: over.submit ?? (async () => ({})),
        task: over.task ?? (() => new Promise(() => {})),
        decide,
        overview: over.overview ?? (async () => ({})),
      }) as unknown as ReturnType<NonNullable<ChatServices["createBackgroundAgentClient"]>>,
  };
  return { services, sent, decide, driver: () => driver! };
}

loadAppScreensFirst();

describe("the task approval dialog over the chat", () => {
  it("shows only the newest waiting card; its answer updates that card and the older one comes next", async () => {
    const older = waitingCard("t-old", [{ id: "o1", kind: "send", summary: "Send the old mail" }]);
    const newer = waitingCard("t-new", [
      { id: "n1", kind: "read", summary: "Read the inbox" },
      { id: "n2", kind: "draft", summary: "Draft a reply" },
    ]);
    const h = harness({
      loadMessages: [
        { role: "assistant", content: "", taskCard: older },
        { role: "user", content: "more" },
        { role: "assistant", content: "", taskCard: newer },
      ],
      decide: async (id) => ({
        ...newer,
        id,
        status: "running",
        actions: [
          { id: "n1", state: "approved" },
          { id: "n2", state: "pending_approval" },
        ],
      }),
    });
    render(<App services={h.services} />);
    await settle();
    await act(() => h.driver().openConversation("c1"));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Permission required" });
    expect(within(dialog).queryByText("Send the old mail")).toBeNull();
    expect(within(dialog).getByText("Read · Read only")).toBeInTheDocument();
    expect(within(dialog).getByText("Draft · Draft only")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Allow: Read the inbox" }));
    // Every button waits for the answer.
    for (const b of within(dialog).getAllByRole("button")) expect(b).toBeDisabled();
    await settle();
    expect(h.decide).toHaveBeenCalledWith("t-new", { n1: "approve" });
    // The card left waiting (its status moved on), so the older card's request is the one shown now.
    const card = h
      .driver()
      .getState()
      .messages.find((m) => m.taskCard?.id === "t-new")?.taskCard;
    expect(card?.status).toBe("running");
    const next = screen.getByRole("dialog", { name: "Permission required" });
    expect(within(next).getByText("Send the old mail")).toBeInTheDocument();
    expect(within(next).getByText("Send · Acts outside the app")).toBeInTheDocument();
    // One action: the footer's two buttons answer the whole set.
    expect(
      within(next)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Deny", "Allow"]);
  });

  it.each([
    { overview: async () => ({ name: "Vela" }), lead: "Vela wants to do this:" },
    { overview: async () => ({ display_name: "Atlas" }), lead: "Atlas wants to do this:" },
    { overview: async () => ({}), lead: "Your task needs your OK for this:" },
    { overview: async () => Promise.reject(new AgentHttpError(500, "boom")), lead: "Your task needs your OK for this:" },
  ])("leads with the service's agent name, or none: $lead", async ({ overview, lead }) => {
    const card = waitingCard("t1", [{ id: "a1", kind: "send", summary: "Send the report" }]);
    const h = harness({ loadMessages: [{ role: "assistant", content: "", taskCard: card }], decide: async () => card, overview });
    render(<App services={h.services} />);
    await settle();
    await act(() => h.driver().openConversation("c1"));
    await settle();
    expect(within(screen.getByRole("dialog", { name: "Permission required" })).getByText(lead)).toBeInTheDocument();
  });

  it("says the decision is saved once the answer leaves nothing pending, and not before", async () => {
    const toasts = recordToasts();
    const card = waitingCard("t1", [
      { id: "a1", kind: "send", summary: "Send the report" },
      { id: "a2", kind: "read", summary: "Read the inbox" },
    ]);
    const answers = [
      {
        ...card,
        actions: [
          { id: "a1", state: "approved" },
          { id: "a2", state: "pending_approval", kind: "read", summary: "Read the inbox" },
        ],
      },
      {
        ...card,
        status: "running",
        actions: [
          { id: "a1", state: "approved" },
          { id: "a2", state: "approved" },
        ],
      },
    ];
    const h = harness({ loadMessages: [{ role: "assistant", content: "", taskCard: card }], decide: async () => answers.shift()! });
    render(
      <ToastProvider>
        <App services={h.services} />
      </ToastProvider>,
    );
    await settle();
    await act(() => h.driver().openConversation("c1"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Allow: Send the report" }));
    await settle();
    expect(toasts.texts()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Allow" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(toasts.texts()).toEqual(["Decision saved"]);
  });

  it("holds the queued text while the card waits and sends it once the answer ends the wait", async () => {
    const submitted = deferred<unknown>();
    const card = waitingCard("t1", [{ id: "a1", kind: "send", summary: "Send the report" }]);
    const h = harness({ submit: () => submitted.promise, decide: async () => ({ ...card, status: "completed", actions: [{ id: "a1", state: "executed" }] }) });
    render(<App services={h.services} />);
    await settle();
    const d = h.driver();
    act(() => {
      d.setTools((t) => ({ ...t, task: true }));
      d.setComposer("mail the report");
      d.submitComposer();
    });
    await settle();
    act(() => {
      d.setComposer("and then hello");
      d.submitComposer();
    });
    expect(d.getState().queue.map((q) => q.text)).toEqual(["and then hello"]);
    await act(async () => submitted.resolve({ lane: "now", task: card, chat_saved: true }));
    await settle();
    expect(screen.getByRole("dialog", { name: "Permission required" })).toBeInTheDocument();
    expect(h.sent).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Allow" }));
    await settle();
    expect(h.decide).toHaveBeenCalledWith("t1", "approve");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(d.getState().messages.find((m) => m.taskCard?.id === "t1")?.taskCard?.status).toBe("completed");
    expect(h.sent).toEqual(["and then hello"]);
  });

  it("a conflict on a card nobody follows reloads it, and the dialog closes once the card no longer waits", async () => {
    const card = waitingCard("t1", [{ id: "a1", kind: "send", summary: "Send the report" }]);
    const task = vi.fn(async () => ({ ...card, status: "completed", actions: [{ id: "a1", state: "executed" }] }));
    const h = harness({
      loadMessages: [{ role: "assistant", content: "", taskCard: card }],
      decide: async () => Promise.reject(new AgentHttpError(409, "state_changed", "state_changed")),
      task,
    });
    render(<App services={h.services} />);
    await settle();
    await act(() => h.driver().openConversation("c1"));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Allow" }));
    await settle();
    expect(task).toHaveBeenCalledWith("t1");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(h.driver().getState().messages[0].taskCard?.status).toBe("completed");
  });

  it("keeps the dialog with the code's text, or the decision's own, when the answer fails", async () => {
    const card = waitingCard("t1", [{ id: "a1", kind: "send", summary: "Send the report" }]);
    const failures = [new AgentHttpError(409, "not_waiting_approval", "not_waiting_approval"), new AgentHttpError(500, "boom", "boom")];
    // The reloaded copy still waits (another device answered part of it), so the dialog stays.
    const h = harness({
      loadMessages: [{ role: "assistant", content: "", taskCard: card }],
      decide: async () => Promise.reject(failures.shift()),
      task: async () => card,
    });
    render(<App services={h.services} />);
    await settle();
    await act(() => h.driver().openConversation("c1"));
    await settle();
    for (const text of ["This task changed on another device. Showing the latest version.", "Could not save the decision"]) {
      fireEvent.click(screen.getByRole("button", { name: "Deny" }));
      await settle();
      expect(screen.getByRole("alert")).toHaveTextContent(text);
      expect(screen.getByRole("button", { name: "Deny" })).toBeEnabled();
    }
  });
});

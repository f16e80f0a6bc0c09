import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { en } from "../../i18n/tables";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { ChatCoresProvider } from "../chatHooks";
import { Composer } from "../Composer";
import type { ChatMessage } from "../../conversation/turnDriver";

function renderComposer(options: Parameters<typeof fakeTurnDriver>[0] = {}) {
  const f = fakeTurnDriver(options);
  render(
    <ToastProvider>
      <ChatCoresProvider value={f.driver}>
        <Composer t={en} showStop={false} />
      </ChatCoresProvider>
    </ToastProvider>,
  );
  return { f, field: screen.getByRole("textbox") as HTMLTextAreaElement, send: screen.getByRole("button", { name: "Send" }) };
}

describe("the composer on screen", () => {
  it("shows a chip per mode that is on, and its remove button turns the mode off", () => {
    const { f } = renderComposer();
    act(() => {
      f.driver.modes.toggleWebSearch();
      f.driver.modes.toggleTaskMode();
    });
    expect([...document.querySelectorAll(".composer-chip")].map((c) => c.textContent)).toEqual(["Web", "Task"]);
    fireEvent.click(screen.getByRole("button", { name: "Turn off Task" }));
    expect(f.driver.getState().tools).toMatchObject({ web: true, task: false });
    expect(screen.queryByRole("button", { name: "Turn off Task" })).toBeNull();
  });

  it("names the trip chip and the reasoning button with their own texts, the tools menu keeping its row's", () => {
    const { f } = renderComposer();
    const reasoning = document.querySelector(".composer-reasoning") as HTMLButtonElement;
    expect(reasoning.textContent).toBe("Thinking · Off");
    act(() => f.driver.modes.togglePanelMode("travel"));
    expect([...document.querySelectorAll(".composer-chip")].map((c) => c.textContent)).toEqual(["Trip"]);
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    expect(screen.getByRole("menuitemcheckbox", { name: "Travel" })).toBeChecked();
    fireEvent.click(screen.getByRole("button", { name: "Turn off Trip" }));
    expect(f.driver.getState().tools.travel).toBe(false);
    fireEvent.click(reasoning);
    expect(reasoning.textContent).toBe("Thinking · On");
  });

  it("takes the focus when it first shows, on New chat and on opening a conversation", async () => {
    const { f, field } = renderComposer();
    expect(document.activeElement).toBe(field);
    const elsewhere = screen.getByRole("button", { name: "Show tools" });
    elsewhere.focus();
    act(() => f.driver.startNewChat());
    expect(document.activeElement).toBe(field);
    elsewhere.focus();
    await act(() => f.driver.openConversation("chat-older"));
    expect(document.activeElement).toBe(field);
  });

  it("walks the tools menu with the arrow keys, Home and End; Escape gives the focus back to the + button", () => {
    renderComposer();
    const plus = screen.getByRole("button", { name: "Show tools" });
    fireEvent.click(plus);
    const menu = screen.getByRole("menu");
    const items = [...menu.querySelectorAll<HTMLElement>('[role^="menuitem"]:not(:disabled)')];
    expect(items.length).toBeGreaterThan(2);
    expect(document.activeElement).toBe(items[0]);
    const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });
    key("ArrowDown");
    expect(document.activeElement).toBe(items[1]);
    key("ArrowUp");
    key("ArrowUp");
    expect(document.activeElement).toBe(items.at(-1));
    key("ArrowDown");
    expect(document.activeElement).toBe(items[0]);
    key("End");
    expect(document.activeElement).toBe(items.at(-1));
    key("Home");
    expect(document.activeElement).toBe(items[0]);
    expect(menu.contains(document.activeElement)).toBe(true);
    key("Escape");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(plus);
  });

  it("shows the placeholders of an idle composer and of image mode", () => {
    const { f, field } = renderComposer();
    expect(field.placeholder).toBe("Build something…");
    act(() => f.driver.modes.toggleImageMode());
    expect(field.placeholder).toBe("Describe the image to create…");
  });

  it("disables the tools menu's rows while a turn runs", async () => {
    const { f, field } = renderComposer();
    fireEvent.change(field, { target: { value: "hello" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await act(f.flush);
    expect(f.sent).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Show tools" }));
    const rows = screen.getAllByRole("menuitemcheckbox");
    expect(rows.length).toBeGreaterThan(3);
    for (const row of rows) expect(row).toBeDisabled();
    await act(async () => {
      f.sent[0].finish();
      await f.flush();
    });
    for (const row of screen.getAllByRole("menuitemcheckbox")) expect(row).toBeEnabled();
  });

  it("enables send only with text, signed in and no task awaiting approval", () => {
    const { f, field, send } = renderComposer();
    expect(send).toBeDisabled();
    fireEvent.change(field, { target: { value: "hello" } });
    expect(send).toBeEnabled();
    act(() => f.driver.signOut());
    fireEvent.change(field, { target: { value: "hello again" } });
    expect(send).toBeDisabled();
  });

  it("keeps send disabled while a background task waits for approval", () => {
    const waiting: ChatMessage = {
      role: "assistant",
      content: "",
      taskCard: { id: "t", status: "waiting_approval", result: "", actions: [{ id: "a", state: "pending_approval" }] },
    };
    const { field, send } = renderComposer({ messages: [waiting] });
    fireEvent.change(field, { target: { value: "hello" } });
    expect(send).toBeDisabled();
  });

  it("puts a pasted fenced block's lines over the selection with the caret after them", () => {
    const { field } = renderComposer();
    fireEvent.change(field, { target: { value: "run: X now" } });
    field.setSelectionRange(5, 6);
    fireEvent.paste(field, { clipboardData: { getData: () => "```sh\nls -la\n```" } });
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(["run: ls -la now", 11, 11]);
  });

  it("sends on Enter and keeps Shift+Enter for the field", async () => {
    const { f, field } = renderComposer();
    fireEvent.change(field, { target: { value: "hello" } });
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(f.driver.getState().composer).toBe("hello");
    fireEvent.keyDown(field, { key: "Enter" });
    await act(f.flush);
    expect(f.sent.map((s) => s.params.message)).toEqual(["hello"]);
  });
});

describe("choosing a tier in the settings popover", () => {
  it("refuses a tier the service does not offer and takes one it offers", async () => {
    const { setUsageRecord } = await import("../../account/usageRecord");
    setUsageRecord({
      agent_profiles: [
        { id: "lurv", available: false },
        { id: "gemmox", available: true },
      ],
    });
    try {
      const { f } = renderComposer();
      fireEvent.click(screen.getByRole("button", { name: "Model: Solvane" }));
      fireEvent.click(screen.getByRole("button", { name: "Brastel" }));
      expect(f.settings.getState().profile).toBe("dorla");
      expect(screen.getByText("Not available on the server yet")).toBeInTheDocument();
      fireEvent.click(screen.getByRole("button", { name: "Gemmox" }));
      expect(f.settings.getState().profile).toBe("gemmox");
      expect(screen.getByRole("button", { name: "Model: Gemmox" })).toBeInTheDocument();
    } finally {
      setUsageRecord(null);
    }
  });
});

import { describe, expect, it } from "vitest";
import { fakeTurnDriver } from "../../test/fakeTurnDriver";
import { ComposerInput } from "./composerInput";

const history = [
  { role: "user" as const, content: "first question" },
  { role: "assistant" as const, content: "an answer" },
  { role: "user" as const, content: "  " },
  { role: "user" as const, content: "second\nquestion" },
  { role: "assistant" as const, content: "another" },
];

function setup(messages = history) {
  const f = fakeTurnDriver({ messages });
  const input = new ComposerInput(f.driver.composer, f.driver.runs);
  const text = () => f.driver.getState().composer;
  // The caret at the end of the text unless told otherwise.
  const key = (key: string, opts: { shiftKey?: boolean; isComposing?: boolean; caret?: number } = {}) => {
    const at = opts.caret ?? text().length;
    return input.keyDown({ key, shiftKey: opts.shiftKey ?? false, isComposing: opts.isComposing ?? false, selectionStart: at, selectionEnd: at });
  };
  return { f, input, text, key };
}

describe("recall with the arrows", () => {
  it("brings back sent messages from an empty composer, and the unsent text past the last", () => {
    const { input, text, key } = setup();
    expect(key("ArrowDown")).toBe(false);
    expect(key("ArrowUp")).toBe(true);
    expect(text()).toBe("second\nquestion");
    // The caret below a line break: the arrow moves inside the text.
    expect(key("ArrowUp")).toBe(false);
    expect(key("ArrowUp", { caret: 3 })).toBe(true);
    expect(text()).toBe("first question");
    expect(key("ArrowUp", { caret: 0 })).toBe(true);
    expect(text()).toBe("first question");
    expect(key("ArrowDown", { caret: 0 })).toBe(true);
    expect(text()).toBe("second\nquestion");
    expect(key("ArrowDown", { caret: 2 })).toBe(false);
    expect(key("ArrowDown")).toBe(true);
    expect([text(), input.getState().recall]).toEqual(["", null]);
  });

  it("leaves the arrows alone in a composer holding text, ends recall on typing, and ignores an input method", () => {
    const { input, text, key } = setup();
    input.typed("draft");
    expect(key("ArrowUp")).toBe(false);
    expect(text()).toBe("draft");
    input.typed("");
    expect(key("ArrowUp", { isComposing: true })).toBe(false);
    key("ArrowUp");
    input.typed("second\nquestion!");
    expect(key("ArrowUp", { caret: 0 })).toBe(false);
    expect(key("ArrowDown")).toBe(false);
    expect(text()).toBe("second\nquestion!");
  });

  it("does nothing in a conversation with nothing sent", () => {
    const { key, text } = setup([]);
    expect(key("ArrowUp")).toBe(false);
    expect(text()).toBe("");
  });
});

describe("slash menu keys", () => {
  it("moves the highlight round, completes with Tab, and runs a complete command with Enter", async () => {
    const { f, input, text, key } = setup();
    input.typed("/c");
    expect(input.suggestions().map((s) => s.label)).toEqual(["/clear", "/context"]);
    expect(key("ArrowUp")).toBe(true);
    expect(input.getState().active).toBe(1);
    key("ArrowDown");
    expect(input.getState().active).toBe(0);
    key("ArrowUp");
    expect(key("Tab")).toBe(true);
    expect(text()).toBe("/context ");
    input.typed("/context 6");
    expect(key("Enter")).toBe(true);
    await f.flush();
    expect([text(), f.settings.getState().contextSpan, f.notices]).toEqual(["", "64k", ["Context: 64K"]]);
    expect(f.sent).toHaveLength(0);
  });

  it("puts a completion with a trailing blank in the composer on Enter instead of running it", () => {
    const { f, input, text, key } = setup();
    input.typed("/e");
    key("Enter");
    expect(text()).toBe("/effort ");
    expect(input.suggestions().map((s) => s.label)).toEqual(["/effort low", "/effort medium", "/effort high", "/effort xhigh", "/effort max"]);
    expect(f.notices).toEqual([]);
  });

  it("hides the menu on Escape until the text changes", () => {
    const { input, key } = setup();
    input.typed("/e");
    expect(key("Escape")).toBe(true);
    expect(input.suggestions()).toEqual([]);
    expect(key("Escape")).toBe(false);
    input.typed("/ef");
    expect(input.suggestions()).toHaveLength(1);
  });

  it("toggles agent mode on Shift+Tab and keeps Shift+Enter for a new line", () => {
    const { f, input, key } = setup();
    input.typed("hello");
    expect(key("Tab", { shiftKey: true })).toBe(true);
    expect(f.driver.getState().agentMode).toBe(true);
    expect(key("Enter", { shiftKey: true })).toBe(false);
    expect(key("Enter", { isComposing: true })).toBe(false);
    expect(f.sent).toHaveLength(0);
  });

  it("leaves Shift+Tab alone while a permission prompt waits, however often it is pressed", () => {
    const { f, key } = setup();
    f.driver.composer.setAgentMode(true);
    (f.driver.runs as unknown as { set(p: object): void }).set({ pendingPermission: { action: {}, decision: {} } });
    for (let i = 0; i < 5; i++) expect(key("Tab", { shiftKey: true })).toBe(false);
    expect(f.driver.getState().agentMode).toBe(true);
    (f.driver.runs as unknown as { set(p: object): void }).set({ pendingPermission: null });
    expect(key("Tab", { shiftKey: true })).toBe(true);
    expect(f.driver.getState().agentMode).toBe(false);
  });
});

describe("pasting", () => {
  it("puts a fenced block's lines in place of the selection with the caret after them", () => {
    const { input, text } = setup();
    input.typed("run: X now");
    expect(input.paste(5, 6, "```sh\r\nls -la\r\n```")).toEqual({ next: "run: ls -la now", caret: 11 });
    expect(text()).toBe("run: ls -la now");
  });

  it.each([["plain words"], ["bash"], ["```"]])("leaves %j to the field's own paste", (pasted) => {
    const { input, text } = setup();
    input.typed("keep");
    expect(input.paste(4, 4, pasted)).toBeNull();
    expect(text()).toBe("keep");
  });
});

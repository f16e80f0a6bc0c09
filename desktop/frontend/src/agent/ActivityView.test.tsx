import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClientAction } from "../service/chatTypes";
import { actionItem, resultOutcome, type ActivityEntry } from "./activity";
import { ActionStatusLine, ActivityPanel, ActivitySpinner, LiveActivity, TodoList } from "./ActivityView";

const T0 = 1_700_000_000_000;
const act_ = (id: string, tool: string, args: Record<string, unknown>): ClientAction => ({ type: "client_action_required", action_id: id, tool, args });

function finished(action: ClientAction, result: unknown, at: number): ActivityEntry {
  return { ...actionItem(action, "en", at), ...resultOutcome(action, result, "en"), endedAt: at };
}

describe("ActionStatusLine over time", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    document.body.classList.remove("window-unfocused");
  });

  it("moves from the last step to thinking, shows writing for 900 ms after text, and the elapsed time from 3 s", () => {
    const items = [finished(act_("e", "edit_local_file", { path: "a.ts", old_text: "x", new_text: "y" }), {}, T0)];
    const lastTextAt = { current: 0 };
    render(<ActionStatusLine items={items} fallback="Working" locale="en" startedAt={T0} lastTextAt={lastTextAt} />);
    const line = () => screen.getByTestId("action-status-line").textContent;
    expect(line()).toBe("Edited a.ts · +1 −1");
    act(() => void vi.advanceTimersByTime(1_500));
    expect(line()).toBe("Edited a.ts · +1 −1");
    act(() => void vi.advanceTimersByTime(500));
    expect(line()).toBe("Thinking…");
    lastTextAt.current = T0 + 2_100;
    act(() => void vi.advanceTimersByTime(500));
    expect(line()).toBe("Writing the answer…");
    act(() => void vi.advanceTimersByTime(500));
    // 900 ms after the text the writing window has closed; the turn is 3 s old.
    expect(line()).toBe("Thinking…3 s");
  });

  it("falls back to the given text, and in Spanish waits while polling", () => {
    const { rerender } = render(<ActionStatusLine items={[]} fallback="Running action on your PC…" locale="es" startedAt={T0} />);
    expect(screen.getByTestId("action-status-line").textContent).toBe("Running action on your PC…");
    rerender(<ActionStatusLine items={[]} fallback="" locale="es" startedAt={T0 - 65_000} waiting />);
    expect(screen.getByTestId("action-status-line").textContent).toBe("Esperando a que termine…1 min 05 s");
  });

  it("moves the spinner's lit dot round the four dots once in 1.2 s, and stops the timer when it goes", () => {
    const { container, unmount } = render(<ActivitySpinner />);
    const lit = () => container.querySelector(".activity-spinner")?.getAttribute("data-lit");
    const seen = [lit()];
    for (let i = 0; i < 4; i++) {
      act(() => void vi.advanceTimersByTime(300));
      seen.push(lit());
    }
    expect(seen).toEqual(["0", "1", "2", "3", "0"]);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("stands on its lit dot while the window lacks the focus or motion is reduced, and goes on after", async () => {
    let reduced = false;
    const onMedia = new Set<() => void>();
    vi.stubGlobal("matchMedia", () => ({
      get matches() {
        return reduced;
      },
      addEventListener: (_: string, l: () => void) => onMedia.add(l),
      removeEventListener: (_: string, l: () => void) => onMedia.delete(l),
    }));
    const { container, unmount } = render(<ActivitySpinner />);
    const lit = () => container.querySelector(".activity-spinner")?.getAttribute("data-lit");
    // The focus mark is watched by an observer, whose news comes after the change's own task.
    const step = async (change: () => void) => {
      await act(async () => change());
      act(() => void vi.advanceTimersByTime(600));
      return lit();
    };
    const seen = [
      await step(() => document.body.classList.add("window-unfocused")),
      await step(() => document.body.classList.remove("window-unfocused")),
      await step(() => ((reduced = true), onMedia.forEach((l) => l()))),
      await step(() => ((reduced = false), onMedia.forEach((l) => l()))),
    ];
    // Still, two steps on, still at that dot, two steps on.
    expect(seen).toEqual(["0", "2", "2", "0"]);
    unmount();
  });
});

describe("panels", () => {
  const items = [
    finished(act_("r1", "read_local_file", { path: "a.py" }), { start_line: 1, end_line: 3 }, T0),
    finished(act_("r2", "read_local_file", { path: "b.py" }), {}, T0 + 1_000),
    finished(act_("e", "edit_local_file", { path: "src/app.ts", old_text: "a\nb\nc", new_text: "a\nB\nc\nd" }), {}, T0 + 2_000),
    finished(act_("s", "run_shell", { command: "npm test" }), { stdout: "12 passed\n", stderr: "", exit_code: 0 }, T0 + 14_000),
  ];

  it("the answer's panel sums up the turn and opens with change and command rows open", () => {
    render(
      <ActivityPanel
        items={items}
        working={false}
        locale="en"
        turn={{ startedAt: T0, endedAt: T0 + 14_000, stopped: false }}
        todos={[{ text: "Fix it", status: "done" }]}
        todosLabel="Tasks"
      />,
    );
    const chip = screen.getByRole("button", { name: /Done in 14 s · 4 actions/ });
    fireEvent.click(chip);
    const rows = screen.getAllByRole("listitem").filter((li) => li.classList.contains("activity-row"));
    expect(rows.map((r) => [r.getAttribute("data-kind"), r.getAttribute("data-open")])).toEqual([
      ["read", "false"],
      ["change", "true"],
      ["command", "true"],
    ]);
    expect(rows[1].querySelectorAll(".diff-line--added")).toHaveLength(4);
    expect(rows[1].querySelector(".activity-note")!.textContent).toBe("+4 −3");
    expect(rows[2].querySelector("pre")!.textContent).toBe("12 passed");
    expect(screen.getByRole("group", { name: "Tasks" })).toHaveTextContent("1/1");
    // A closed row shows its sub line.
    fireEvent.click(rows[2].querySelector("button")!);
    expect(rows[2]).toHaveTextContent("$ npm test12 passed");
  });

  it("is hidden while working or with nothing to show", () => {
    const { container, rerender } = render(<ActivityPanel items={items} working locale="en" todosLabel="Tasks" />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ActivityPanel items={[]} working={false} locale="en" todosLabel="Tasks" />);
    expect(container).toBeEmptyDOMElement();
  });

  it("the live list keeps the last six finished rows and counts the older ones", () => {
    const many = Array.from({ length: 8 }, (_, i) => finished(act_(`w${i}`, "write_local_file", { path: `f${i}.txt` }), {}, T0 + i));
    render(<LiveActivity items={[...many, actionItem(act_("x", "run_shell", { command: "ls" }), "en")]} locale="en" />);
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "+2",
      "Wrote f2.txt",
      "Wrote f3.txt",
      "Wrote f4.txt",
      "Wrote f5.txt",
      "Wrote f6.txt",
      "Wrote f7.txt",
    ]);
  });

  it("the to-do list lights the one in progress", () => {
    render(
      <TodoList
        label="Tareas"
        todos={[
          { text: "a", status: "done" },
          { text: "b", status: "in_progress" },
          { text: "c", status: "pending" },
        ]}
      />,
    );
    expect(screen.getByRole("group", { name: "Tareas" })).toHaveTextContent("1/3");
    expect(document.querySelectorAll(".todo-dot--lit")).toHaveLength(1);
  });
});

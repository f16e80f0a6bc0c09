import { act, render } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatCoresProvider, useComposer, useRun } from "./chatHooks";
import { pacedStore } from "../pacing/pacedStore";
import { TurnDriver } from "../conversation/turnDriver";
import { storeOnlyDriverDeps as deps } from "../test/loopDeps";

describe("slice hooks", () => {
  it("render a component again only when its own slice changes", () => {
    const driver = new TurnDriver(deps, { token: "tok" });
    const renders = { composer: 0, run: 0 };
    function ComposerText() {
      renders.composer++;
      return <p data-testid="text">{useComposer((s) => s.composer)}</p>;
    }
    function ActiveChat() {
      renders.run++;
      return <p>{useRun((s) => s.activeChatId)}</p>;
    }
    const view = render(
      <ChatCoresProvider value={driver}>
        <ComposerText />
        <ActiveChat />
      </ChatCoresProvider>,
    );
    act(() => driver.composer.setComposer("hello"));
    act(() => driver.composer.setTools((t) => ({ ...t, web: true })));
    expect(view.getByTestId("text").textContent).toBe("hello");
    expect(renders).toEqual({ composer: 2, run: 1 });
    driver.dispose();
  });
});

describe("paced store view", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function counterStore() {
    let state = { n: 0 };
    const listeners = new Set<() => void>();
    return {
      getState: () => state,
      subscribe(listener: () => void) {
        listeners.add(listener);
        return () => void listeners.delete(listener);
      },
      bump() {
        state = { n: state.n + 1 };
        for (const l of [...listeners]) l();
      },
      watchers: () => listeners.size,
    };
  }

  it("shows the first change at once and a burst once, as it ended, at the end of its window", () => {
    const store = counterStore();
    const view = pacedStore(store, 500);
    const seen: number[] = [];
    const off = view.subscribe(() => seen.push(view.getState().n));
    store.bump();
    expect(seen).toEqual([1]);
    store.bump();
    store.bump();
    store.bump();
    expect(view.getState().n).toBe(1);
    vi.advanceTimersByTime(499);
    expect(seen).toEqual([1]);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual([1, 4]);
    // A quiet spell: the next change shows at once again.
    vi.advanceTimersByTime(600);
    store.bump();
    expect(seen).toEqual([1, 4, 5]);
    off();
  });

  it("lets go of the store and its pending window with its last watcher, and reads through while unwatched", () => {
    const store = counterStore();
    const view = pacedStore(store, 500);
    const seen: number[] = [];
    const off = view.subscribe(() => seen.push(view.getState().n));
    store.bump();
    store.bump();
    off();
    expect(store.watchers()).toBe(0);
    vi.advanceTimersByTime(1_000);
    expect(seen).toEqual([1]);
    store.bump();
    expect(view.getState().n).toBe(3);
  });

  it("keeps a component's slice in step with the store within one window", () => {
    const driver = new TurnDriver(deps, { token: "tok" });
    const view = pacedStore(driver.composer, 500);
    let renders = 0;
    function Text() {
      renders++;
      return <p data-testid="paced">{useSyncExternalStore(view.subscribe, () => view.getState().composer)}</p>;
    }
    const shown = render(<Text />);
    act(() => driver.composer.setComposer("a"));
    act(() => driver.composer.setComposer("ab"));
    act(() => driver.composer.setComposer("abc"));
    expect(shown.getByTestId("paced").textContent).toBe("a");
    act(() => vi.advanceTimersByTime(500));
    expect(shown.getByTestId("paced").textContent).toBe("abc");
    expect(renders).toBe(3);
    shown.unmount();
    driver.dispose();
  });
});

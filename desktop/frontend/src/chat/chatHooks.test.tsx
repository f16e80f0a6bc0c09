import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ChatCoresProvider, useComposer, useRun } from "./chatHooks";
import { TurnDriver } from "./turnDriver";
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

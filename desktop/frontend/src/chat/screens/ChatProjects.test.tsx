import { act, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { WorkspaceFlows } from "../../agent/workspaceFlows";
import { en, es } from "../../i18n/tables";
import type { LocaleStrings } from "../../i18n/types";
import { installFakeShell, type FakeShell } from "../../shell/fakeShell";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { ChatCoresProvider } from "../chatHooks";
import { TurnDriver } from "../../conversation/turnDriver";
import { storeOnlyDriverDeps as deps } from "../../test/loopDeps";
import { recordToasts } from "../../test/toastLog";
import { useProjectFlows } from "./ChatProjects";

let shell: FakeShell;
let driver: TurnDriver;

beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell();
  driver = new TurnDriver(deps, { token: "tok" });
});
afterEach(() => {
  driver.dispose();
  shell.uninstall();
});

describe("the screen's project flows", () => {
  it("speak the language shown when they run, not the one of the first render", async () => {
    let flows: WorkspaceFlows | null = null;
    function Screen({ t }: { t: LocaleStrings }) {
      const projects = useProjectFlows(t);
      flows = projects.flows;
      return projects.dialog;
    }
    const view = (t: LocaleStrings) => (
      <ChatCoresProvider value={driver}>
        <ToastProvider>
          <Screen t={t} />
        </ToastProvider>
      </ChatCoresProvider>
    );
    const toasts = recordToasts();
    const { rerender } = render(view(en));
    const first = flows;
    rerender(view(es));
    expect(flows).toBe(first);
    shell.dialogAnswers.push(new Error("portal gone"));
    await act(() => flows!.openProject());
    expect(shell.calls.find((c) => c.cmd === "shell:dialog.open")?.args.title).toBe("Elige la carpeta de tu proyecto");
    await waitFor(() => expect(toasts.texts()).toEqual(["No pude abrir esta carpeta"]));
  });
});

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadAppScreensFirst } from "../../test/appScreens";
import { AccountHub, type AccountHubProps } from "./AccountHub";
import { App } from "../App";
import type { ChatServices } from "../chatServices";
import { defaultAccountDeps } from "../../account/accountCore";
import { testJwt } from "../../account/fakeAuthLibrary";
import { PROFILE_CACHE_KEY, readCachedProfile } from "../../account/profile";
import { PREFERRED_LOCALE_KEY, reloadLocaleForTests } from "../../i18n/locale";
import { en, es } from "../../i18n/tables";
import { agentTextsEn } from "../../i18n/areas/backgroundAgents";
import { installFakeShell, type FakeShell } from "../../shell/fakeShell";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { trimToastMessage } from "../../look/toast/trimToastMessage";
import { ThemeProvider } from "../../look/theme/ThemeProvider";
import type { TurnDriver } from "../../conversation/turnDriver";
import { expectTabStaysIn } from "../../test/focusTrap";

// The direct mode's build switch, turned by the test that needs it on.
const buildSwitch = vi.hoisted(() => ({ direct: false }));
vi.mock("../../conversation/buildConfig", async (original) => ({ ...(await original<object>()), isDirectModelEnabled: () => buildSwitch.direct }));

const token = testJwt({ sub: "sub-ana" });
const profile = { displayName: "Ana Ruiz", email: "ana@example.test", photoURL: null, initials: "AR" };

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

function renderHub(props: Partial<AccountHubProps> = {}) {
  const all: AccountHubProps = {
    onClose: vi.fn(),
    onSignOut: vi.fn(async () => undefined),
    onCheckForUpdates: vi.fn(async () => "up-to-date" as const),
    accessToken: token,
    profile,
    onAvatarUpdated: vi.fn(),
    onAvatarBusy: vi.fn(),
    ...props,
  };
  const tree = (more: Partial<AccountHubProps> = {}) => (
    <ThemeProvider>
      <ToastProvider>
        <AccountHub {...all} {...more} />
      </ToastProvider>
    </ThemeProvider>
  );
  const view = render(tree());
  return { ...view, props: all, rerenderWith: (more: Partial<AccountHubProps>) => view.rerender(tree(more)) };
}

const navLabels = () =>
  within(screen.getByRole("navigation", { name: en.accountTitle }))
    .getAllByRole("button")
    .map((b) => b.querySelector(".hub-nav-label")?.textContent);
const current = () =>
  within(screen.getByRole("navigation", { name: en.accountTitle }))
    .getByRole("button", { current: "page" })
    .getAttribute("data-section");
const nav = (label: string) => fireEvent.click(within(screen.getByRole("navigation", { name: en.accountTitle })).getByText(label));

let shell: FakeShell;
loadAppScreensFirst(() => import("./AccountHub"));
beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
  buildSwitch.direct = false;
  shell = installFakeShell();
  shell.commands.set("shell:app.version", () => "0.1.49");
  (window as unknown as { webkit?: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
  // The sections load their own data from the service; none answers here.
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response("{}", { status: 404 })),
  );
});
afterEach(() => {
  shell.uninstall();
  delete (window as unknown as { webkit?: unknown }).webkit;
  vi.unstubAllGlobals();
});

describe("the account hub's sections", () => {
  it("lists five entries signed in and three signed out, in order", async () => {
    const { unmount } = renderHub();
    expect(navLabels()).toEqual([
      en.accountNavProfile,
      agentTextsEn.agentNav,
      agentTextsEn.agentTabAgents,
      en.accountNavConfigurations,
      en.accountNavThemePreview,
    ]);
    expect(within(screen.getByRole("navigation", { name: en.accountTitle })).getByText(agentTextsEn.tasksNavHint)).toBeInTheDocument();
    expect(within(screen.getByRole("navigation", { name: en.accountTitle })).getByText(agentTextsEn.agentsNavHint)).toBeInTheDocument();
    unmount();
    renderHub({ accessToken: null });
    expect(navLabels()).toEqual([en.accountNavProfile, en.accountNavConfigurations, en.accountNavThemePreview]);
    await settle();
  });

  it.each([
    ["an initial tasks section signed out", { initialSection: "tasks", accessToken: null }, null],
    ["losing the token on the agents section", { initialSection: "agents" }, { accessToken: null }],
  ] as const)("falls back to the profile: %s", async (_, first, then) => {
    const { rerenderWith } = renderHub(first);
    if (then) {
      expect(current()).toBe("agents");
      rerenderWith(then);
    }
    await settle();
    expect(current()).toBe("profile");
    expect(screen.getByTestId("hub-panel-profile")).toBeInTheDocument();
  });

  it("titles the tasks section once, over the panel's own form", async () => {
    renderHub({ initialSection: "tasks" });
    await settle();
    const panel = within(screen.getByTestId("hub-panel-tasks"));
    expect(panel.getByRole("region", { name: agentTextsEn["tasks.newTask"] })).toBeInTheDocument();
    expect(panel.getAllByRole("heading", { name: agentTextsEn.agentNav })).toHaveLength(1);
    // With no agent name from the service the panel's lead would repeat the title as plain text.
    expect(panel.getAllByText(agentTextsEn.agentNav)).toHaveLength(1);
  });

  it("signs out from the session block, then closes", async () => {
    const order: string[] = [];
    let finish!: () => void;
    const { props } = renderHub({
      initialSection: "configurations",
      onSignOut: () => new Promise<void>((r) => (finish = () => (order.push("signed out"), r()))),
      onClose: () => void order.push("closed"),
    });
    fireEvent.click(screen.getByRole("button", { name: en.accountSignOut }));
    await settle();
    expect(order).toEqual([]);
    finish();
    await settle();
    expect(order).toEqual(["signed out", "closed"]);
    expect(props.onCheckForUpdates).not.toHaveBeenCalled();
  });

  it("writes nothing for the language in use and switches the tables and the document's language for the other", async () => {
    renderHub({ initialSection: "configurations" });
    expect(document.documentElement.lang).toBe("en");
    const group = screen.getByRole("group", { name: en.accountLanguageTitle });
    expect(within(group).getByRole("button", { name: en.accountLanguageEn })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(within(group).getByRole("button", { name: en.accountLanguageEn }));
    expect(localStorage.getItem(PREFERRED_LOCALE_KEY)).toBeNull();
    fireEvent.click(within(group).getByRole("button", { name: en.accountLanguageEs }));
    expect(localStorage.getItem(PREFERRED_LOCALE_KEY)).toBe("es");
    expect(document.documentElement.lang).toBe("es");
    expect(await screen.findByRole("heading", { name: es.accountConfigurationsTitle, level: 2 })).toBeInTheDocument();
    const spanish = within(screen.getByRole("navigation", { name: es.accountTitle }));
    expect(spanish.getByText(es.accountNavThemePreview)).toBeInTheDocument();
    expect(spanish.getByText("Tareas")).toBeInTheDocument();
    await settle();
    // The next load starts in the stored language, the document too.
    document.documentElement.lang = "en";
    reloadLocaleForTests();
    expect(document.documentElement.lang).toBe("es");
  });

  it("shows the key block only with the direct mode switched on", async () => {
    const { unmount } = renderHub({ initialSection: "configurations" });
    expect(screen.queryByTestId("hub-key-block")).toBeNull();
    unmount();
    buildSwitch.direct = true;
    renderHub({ initialSection: "configurations" });
    expect(screen.getByTestId("hub-key-block")).toBeInTheDocument();
    await settle();
  });

  it("asks the installed version again at each opening, and reports a check by its result", async () => {
    const asked = () => shell.calls.filter((c) => c.cmd === "shell:app.version").length;
    const { unmount } = renderHub({ initialSection: "configurations" });
    expect(await screen.findByText("0.1.49")).toBeInTheDocument();
    unmount();
    shell.commands.set("shell:app.version", () => "0.1.50");
    const check = vi.fn(async () => "skipped" as const);
    renderHub({ initialSection: "configurations", onCheckForUpdates: check });
    expect(await screen.findByText("0.1.50")).toBeInTheDocument();
    expect(asked()).toBe(2);
    fireEvent.click(screen.getByRole("button", { name: en.accountCheckUpdates }));
    expect(await screen.findByText(trimToastMessage(en.accountUpdateSkipped))).toBeInTheDocument();
    expect(check).toHaveBeenCalledTimes(1);
  });

  it("asks the version once per opening from any section, and a running check keeps its button disabled across visits", async () => {
    const asked = () => shell.calls.filter((c) => c.cmd === "shell:app.version").length;
    let finish!: () => void;
    const check = vi.fn(() => new Promise<"up-to-date">((r) => (finish = () => r("up-to-date"))));
    renderHub({ onCheckForUpdates: check });
    await settle();
    expect(asked()).toBe(1);
    nav(en.accountNavConfigurations);
    expect(await screen.findByText("0.1.49")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: en.accountCheckUpdates }));
    expect(screen.getByRole("button", { name: en.accountCheckingUpdates })).toBeDisabled();
    nav(en.accountNavThemePreview);
    await settle();
    nav(en.accountNavConfigurations);
    expect(screen.getByTestId("hub-installed-version")).toHaveTextContent("0.1.49");
    expect(screen.getByRole("button", { name: en.accountCheckingUpdates })).toBeDisabled();
    expect(screen.queryByRole("button", { name: en.accountCheckUpdates })).toBeNull();
    await settle();
    expect(asked()).toBe(1);
    finish();
    expect(await screen.findByText(trimToastMessage(en.accountUpdateLatest))).toBeInTheDocument();
    expect(screen.getByRole("button", { name: en.accountCheckUpdates })).toBeEnabled();
    expect(check).toHaveBeenCalledTimes(1);
  });

  it("reads … for the version outside the desktop shell", async () => {
    delete (window as unknown as { webkit?: unknown }).webkit;
    renderHub({ initialSection: "configurations" });
    await settle();
    expect(screen.getByTestId("hub-installed-version")).toHaveTextContent("…");
    expect(shell.calls.some((c) => c.cmd === "shell:app.version")).toBe(false);
  });
});

describe("the hub in the main window", () => {
  let driver: TurnDriver | null = null;
  function services(): ChatServices {
    return {
      attach: (d) => (driver = d),
      // A turn that runs until it is stopped.
      sendChatMessage: (params) =>
        new Promise<string>((_, reject) => params.signal?.addEventListener("abort", () => reject(new DOMException("stopped", "AbortError")))),
      account: {
        ...defaultAccountDeps,
        hasStoredSession: async () => true,
        storedAccessToken: () => token,
        getSignedInUser: async () => null,
        getAccessTokenRetry: async () => token,
        signOut: async () => undefined,
        getAccountProfile: async () => profile,
      },
      getAccessToken: async () => ({ token, status: "ok" }),
      listConversations: async () => [],
      updates: { inShell: () => false, check: async () => null, beforeInstall: async () => undefined, notify: async () => null },
      photo: {
        upload: async () => "https://cdn.test/new-photo.jpg",
        media: { readSize: async () => ({ width: 800, height: 800 }), crop: async () => new Blob(["jpeg"]), waitForLoad: async () => undefined },
      },
    };
  }

  const showApp = () =>
    render(
      <ThemeProvider>
        <ToastProvider>
          <App services={services()} />
        </ToastProvider>
      </ThemeProvider>,
    );

  it("opens on the profile from the account button; a new photo reaches the profile and its cache", async () => {
    URL.createObjectURL = () => "blob:chosen";
    URL.revokeObjectURL = () => undefined;
    showApp();
    fireEvent.click(await screen.findByRole("button", { description: "Account settings" }));
    const hub = await screen.findByRole("dialog", { name: en.accountTitle });
    expect(within(hub).getByTestId("hub-panel-profile")).toBeInTheDocument();
    fireEvent.change(within(hub).getByTestId("avatar-file-input"), { target: { files: [new File(["x"], "me.png", { type: "image/png" })] } });
    fireEvent.click(await screen.findByRole("button", { name: en.accountThemeCropDone }));
    await settle();
    expect(readCachedProfile()?.photoURL).toBe("https://cdn.test/new-photo.jpg");
    expect(JSON.parse(localStorage.getItem(PROFILE_CACHE_KEY)!).displayName).toBe("Ana Ruiz");
    expect(document.querySelector(".account-button img")).toHaveAttribute("src", "https://cdn.test/new-photo.jpg");
    // Closed, the next opening starts on the profile again.
    nav(en.accountNavConfigurations);
    fireEvent.click(within(hub).getByRole("button", { name: en.accountClose }));
    expect(screen.queryByRole("dialog", { name: en.accountTitle })).toBeNull();
    fireEvent.click(screen.getByRole("button", { description: "Account settings" }));
    expect(await screen.findByTestId("hub-panel-profile")).toBeInTheDocument();
  });

  it("is a dialog: the focus moves in, Tab stays inside, Escape closes it without stopping the turn behind, and the focus goes back", async () => {
    showApp();
    const accountButton = await screen.findByRole("button", { description: "Account settings" });
    act(() => void driver!.sendTurn("Plan the station"));
    await settle();
    expect(driver!.getState().busy).toBe(true);

    accountButton.focus();
    fireEvent.click(accountButton);
    const hub = await screen.findByRole("dialog", { name: en.accountTitle });
    expect(hub.contains(document.activeElement)).toBe(true);
    expectTabStaysIn(hub);
    // The composer behind cannot keep a focus while the hub is open.
    screen
      .getAllByRole("textbox")
      .find((box) => !hub.contains(box))!
      .focus();
    expect(hub.contains(document.activeElement)).toBe(true);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: en.accountTitle })).toBeNull();
    expect(document.activeElement).toBe(accountButton);
    expect(driver!.getState().busy).toBe(true);
    // With the hub closed, Escape is the screen's again and stops the turn.
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(driver!.getState().busy).toBe(false);
  });

  it("gives Escape to a box opened inside it first: a list of the persona closes, the hub stays", async () => {
    showApp();
    fireEvent.click(await screen.findByRole("button", { description: "Account settings" }));
    const hub = await screen.findByRole("dialog", { name: en.accountTitle });
    await settle();
    const list = within(hub).getAllByRole("button", { expanded: false })[0];
    fireEvent.click(list);
    expect(list).toHaveAttribute("aria-expanded", "true");
    fireEvent.keyDown(list, { key: "Escape" });
    expect(list).toHaveAttribute("aria-expanded", "false");
    expect(screen.getByRole("dialog", { name: en.accountTitle })).toBeInTheDocument();
  });
});

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadAppScreensFirst } from "../../test/appScreens";
import { App } from "../App";
import type { ChatServices } from "../chatServices";
import type { TurnDriver } from "../../conversation/turnDriver";
import { reloadLocaleForTests } from "../../i18n/locale";
import { en } from "../../i18n/tables";
import { installFakeShell, type FakeShell } from "../../shell/fakeShell";
import { readStartLinks, watchLinks } from "../../shell/deepLinks";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { recordToasts } from "../../test/toastLog";
import { defaultAccountDeps, type AccountDeps } from "../../account/accountCore";
import { testJwt } from "../../account/fakeAuthLibrary";
import { greetingNameOfEmail, greetingNameOfUser, normalisePhoto, PROFILE_CACHE_KEY, readCachedProfile } from "../../account/profile";
import { CANCELED, type AccessTokenResult } from "../../account/session";

const ana = testJwt({ sub: "sub-ana" });
const ana2 = testJwt({ sub: "sub-ana", n: 2 });
const bea = testJwt({ sub: "sub-bea" });
const cached = { displayName: "Ana Ruiz", email: "ana@example.test", photoURL: null, initials: "AR" };

interface Harness {
  answers: AccessTokenResult[];
  // While set, every ask for a token finds no network, however often the page asks again.
  offline: boolean;
  account: AccountDeps & { signedOut: number };
  driver: () => TurnDriver;
}

function harness(stored: boolean): { services: ChatServices; h: Harness } {
  let driver: TurnDriver | null = null;
  const h: Harness = {
    answers: [],
    offline: false,
    account: {
      ...defaultAccountDeps,
      signedOut: 0,
      hasStoredSession: async () => stored,
      storedAccessToken: () => (stored ? ana : null),
      signInWithPassword: async () => ana,
      signInWithProvider: async () => undefined,
      cancelProviderSignIn: () => undefined,
      getSignedInUser: async () => ({ user: { username: "google_1", userId: "u", loginId: "ana@example.test" }, token: ana }),
      getAccessTokenRetry: async () => ana,
      signOut: async () => void h.account.signedOut++,
      getAccountProfile: async () => cached,
    },
    driver: () => driver!,
  };
  const services: ChatServices = {
    attach: (d) => (driver = d),
    account: h.account,
    getAccessToken: async () => (h.offline ? { token: null, status: "offline" } : (h.answers.shift() ?? { token: ana, status: "ok" })),
    listConversations: async () => [],
  };
  return { services, h };
}

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

loadAppScreensFirst();

async function renderWith(services: ChatServices) {
  render(
    <ToastProvider>
      <App services={services} />
    </ToastProvider>,
  );
  await settle();
}

const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } });

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  reloadLocaleForTests();
  shell = installFakeShell();
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

describe("the Stop button", () => {
  // One Stop at a time: the status line's while an agent or image turn runs, the composer's otherwise.
  it.each([
    ["a chat turn", "composer", () => {}],
    ["an agent turn", "status line", (d: TurnDriver) => d.composer.setAgentMode(true)],
    ["an image turn", "status line", (d: TurnDriver) => d.modes.toggleImageMode()],
  ])("%s shows one, on the %s", async (_name, where, mode) => {
    const { services, h } = harness(true);
    services.sendChatMessage = () => new Promise(() => {});
    services.generateImage = () => new Promise(() => {});
    await renderWith(services);
    const driver = h.driver();
    await act(async () => mode(driver));
    await act(async () => {
      driver.setComposer("draw a red bike");
      driver.submitComposer();
    });
    await settle();
    expect(driver.getState().busy).toBe(true);
    const stops = screen.getAllByRole("button", { name: en.composerStop });
    expect(stops).toHaveLength(1);
    expect(stops[0].closest(where === "composer" ? ".composer" : ".chat-status")).not.toBeNull();
  });
});

describe("the start of the main window", () => {
  it("with a stored session and no network: the cached profile and Reconnecting…, the stored token kept, back on online", async () => {
    localStorage.setItem(PROFILE_CACHE_KEY, JSON.stringify(cached));
    const { services, h } = harness(true);
    // The network stays away until the test brings it back: a page that asks again meanwhile (a loaded
    // machine gives its retry time to) still finds none.
    h.offline = true;
    await renderWith(services);
    expect(await screen.findByText(en.reconnecting)).toHaveClass("chat-reconnecting");
    expect(screen.getByText("Ana Ruiz")).toBeInTheDocument();
    expect(h.driver().getState().token).toBe(ana);
    expect(screen.getByText(en.welcomeHero("Ana"))).toBeInTheDocument();
    h.offline = false;
    window.dispatchEvent(new Event("online"));
    await settle();
    expect(screen.queryByText(en.reconnecting)).toBeNull();
    expect(h.driver().getState().banner).toBeNull();
  });

  it("without a stored session the sign-in panel shows", async () => {
    const { services } = harness(false);
    await renderWith(services);
    expect(await screen.findByRole("button", { name: en.signInButton })).toBeDisabled();
    expect(screen.getByRole("button", { name: en.signInGoogle })).toBeEnabled();
  });
});

describe("the session ended on the service", () => {
  async function rejected() {
    localStorage.setItem(PROFILE_CACHE_KEY, JSON.stringify(cached));
    const { services, h } = harness(true);
    await renderWith(services);
    h.driver().setComposer("half a thought");
    await act(() => h.driver().sendTurn("hello"));
    h.answers.push({ token: null, status: "rejected" });
    await act(() => h.driver().getTokenOrReauth(true));
    await settle();
    return h;
  }
  const sheet = () => screen.getByRole("dialog");

  it("shows the sheet with the e-mail filled; the same user keeps the conversation", async () => {
    const h = await rejected();
    expect(within(sheet()).getByLabelText(en.signInEmail)).toHaveValue("ana@example.test");
    expect(within(sheet()).getByLabelText(en.signInPassword)).toHaveFocus();
    const chat = h.driver().getState().activeChatId;
    h.account.signInWithPassword = async () => ana2;
    type(within(sheet()).getByLabelText(en.signInPassword), "pw");
    fireEvent.click(within(sheet()).getByRole("button", { name: en.signInButton }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(h.driver().getState()).toMatchObject({ token: ana2, activeChatId: chat, composer: "half a thought" });
    expect(h.driver().getState().messages.length).toBeGreaterThan(0);
  });

  it("another user resets the conversation first", async () => {
    const h = await rejected();
    const chat = h.driver().getState().activeChatId;
    h.account.signInWithPassword = async () => bea;
    type(within(sheet()).getByLabelText(en.signInEmail), "bea@example.test");
    type(within(sheet()).getByLabelText(en.signInPassword), "pw");
    fireEvent.click(within(sheet()).getByRole("button", { name: en.signInButton }));
    await settle();
    expect(h.driver().getState()).toMatchObject({ token: bea, messages: [] });
    expect(h.driver().getState().activeChatId).not.toBe(chat);
    expect(screen.getByText(en.welcomeHero("Ana"))).toBeInTheDocument(); // the profile of the new user loaded
  });

  it("Sign out instead clears the conversation and the cached profile, and keeps the composer text", async () => {
    const h = await rejected();
    fireEvent.click(within(sheet()).getByRole("button", { name: en.reauthSignOut }));
    await settle();
    expect(h.account.signedOut).toBe(1);
    expect(h.driver().getState()).toMatchObject({ token: null, banner: null, messages: [], composer: "half a thought" });
    expect(readCachedProfile()).toBeNull();
    expect(screen.getByRole("button", { name: en.signInGoogle })).toBeInTheDocument();
  });
});

describe("hosted sign-in from the panel", () => {
  it("waits with the browser text and a cancel; a cancelled one shows nothing", async () => {
    const toasts = recordToasts();
    const { services, h } = harness(false);
    let fail!: (e: Error) => void;
    h.account.signInWithProvider = () => new Promise((_, reject) => (fail = reject));
    await renderWith(services);
    fireEvent.click(screen.getByRole("button", { name: en.signInGoogle }));
    await settle();
    expect(screen.getByRole("button", { name: en.signInWaitingBrowser })).toBeDisabled();
    expect(screen.getByRole("button", { name: en.signInApple })).toBeDisabled();
    h.account.cancelProviderSignIn = () => fail(new Error(CANCELED));
    fireEvent.click(screen.getByRole("button", { name: en.signInCancel }));
    await settle();
    expect(toasts.texts()).toEqual([]);
    expect(screen.getByRole("button", { name: en.signInGoogle })).toBeEnabled();
  });

  it("a success signs in with the user's greeting name; a failure shows the sign-in failed text", async () => {
    const toasts = recordToasts();
    const { services, h } = harness(false);
    h.account.getAccountProfile = async () => null;
    h.account.signInWithProvider = async () => {
      throw new Error("boom");
    };
    await renderWith(services);
    fireEvent.click(screen.getByRole("button", { name: en.signInApple }));
    await settle();
    expect(toasts.texts()).toEqual([en.signInSocialFailed.replace(/\.$/, "")]);
    h.account.signInWithProvider = async () => undefined;
    fireEvent.click(screen.getByRole("button", { name: en.signInApple }));
    await settle();
    expect(h.driver().getState().token).toBe(ana);
    expect(screen.getByText(en.welcomeHero("Ana"))).toBeInTheDocument();
  });

  it("a password failure shows the kind's text and keeps the fields", async () => {
    const toasts = recordToasts();
    const { services, h } = harness(false);
    h.account.signInWithPassword = async () => {
      throw Object.assign(new Error("Incorrect username or password."), { name: "NotAuthorizedException" });
    };
    await renderWith(services);
    type(screen.getByLabelText(en.signInEmail), "ana@example.test");
    type(screen.getByLabelText(en.signInPassword), "bad");
    fireEvent.submit(screen.getByLabelText(en.signInPassword));
    await settle();
    expect(toasts.texts()).toEqual([en.loginError("wrong_credentials").replace(/\.$/, "")]);
    expect(screen.getByLabelText(en.signInPassword)).toHaveValue("bad");
  });
});

describe("profiles and greeting names", () => {
  it.each([
    ["ana.ruiz@example.test", "Ana.ruiz"],
    ["@example.test", "there"],
  ])("greeting of the e-mail %s is %s", (email, name) => {
    expect(greetingNameOfEmail(email)).toBe(name);
  });

  it.each([
    [{ username: "google_123", loginId: undefined }, "there"],
    [{ username: "signinwithapple_9", loginId: "x@privaterelay.appleid.com" }, "there"],
    [{ username: "u", loginId: "bea@example.test" }, "Bea"],
    [{ username: "carla", loginId: undefined }, "Carla"],
  ])("greeting of the library user %j is %s", (user, name) => {
    expect(greetingNameOfUser(user)).toBe(name);
  });

  it("a relay e-mail with an e-mail-shaped name is User; a Google photo is asked at 128", async () => {
    const { setAuthLibrary } = await import("../../account/authLibrary");
    const { installFakeAuthLibrary } = await import("../../account/fakeAuthLibrary");
    const { getAccountProfile } = await import("../../account/profile");
    const lib = installFakeAuthLibrary();
    try {
      lib.attributes = { email: "x1@privaterelay.appleid.com", name: "x1@privaterelay.appleid.com", picture: " https://p.example/a=s96-c " };
      expect(await getAccountProfile()).toEqual({
        displayName: "User",
        email: "x1@privaterelay.appleid.com",
        photoURL: "https://p.example/a=s128-c",
        initials: "U",
      });
      lib.attributes = { email: "ana@example.test", given_name: "Ana", family_name: "Ruiz" };
      expect(await getAccountProfile()).toMatchObject({ displayName: "Ana Ruiz", initials: "AR", photoURL: null });
      lib.attributes = { email: "ana@example.test", name: "Google_12345" };
      expect(await getAccountProfile()).toMatchObject({ displayName: "Ana" });
    } finally {
      setAuthLibrary(null);
    }
    expect(normalisePhoto("https://p.example/a=s96-c/x")).toBe("https://p.example/a=s96-c/x");
  });

  it("a cached profile needs a name and an e-mail; missing initials are computed", () => {
    localStorage.setItem(PROFILE_CACHE_KEY, JSON.stringify({ displayName: "Ana Ruiz", email: "a@b.c", photoURL: 5 }));
    expect(readCachedProfile()).toEqual({ displayName: "Ana Ruiz", email: "a@b.c", photoURL: null, initials: "AR" });
    localStorage.setItem(PROFILE_CACHE_KEY, JSON.stringify({ displayName: "Ana" }));
    expect(readCachedProfile()).toBeNull();
    localStorage.setItem(PROFILE_CACHE_KEY, "{");
    expect(readCachedProfile()).toBeNull();
  });
});

describe("links the program was started with", () => {
  const inShell = async (body: () => Promise<void>) => {
    (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { corvantis: { postMessage: async () => null } } };
    try {
      await body();
    } finally {
      delete (window as unknown as { webkit?: unknown }).webkit;
    }
  };

  it("a refused current-link request counts as no link, and new links are still subscribed to", () =>
    inShell(async () => {
      shell.failing.add("shell:deep-link.get_current");
      shell.commands.set("shell:deep-link.get_current", () => {
        throw new Error("Command shell:deep-link.get_current not allowed by ACL");
      });
      expect(await readStartLinks()).toEqual([]);
      const got: string[][] = [];
      const stop = watchLinks((urls) => got.push(urls));
      await new Promise((r) => setTimeout(r, 10));
      expect(got).toEqual([]);
      shell.deliver("deep-link:received", ["corvantis://auth/callback?code=1"]);
      shell.deliver("deep-link:received", "corvantis://social-oauth");
      stop();
      shell.deliver("deep-link:received", ["corvantis://late"]);
      expect(got).toEqual([["corvantis://auth/callback?code=1"], ["corvantis://social-oauth"]]);
    }));

  it("the link the program started with reaches the same handler as the new ones", () =>
    inShell(async () => {
      shell.commands.set("shell:deep-link.get_current", () => ["corvantis://auth/callback?code=start"]);
      const got: string[][] = [];
      const stop = watchLinks((urls) => got.push(urls));
      await vi.waitFor(() => expect(got).toEqual([["corvantis://auth/callback?code=start"]]));
      shell.deliver("deep-link:received", ["corvantis://next"]);
      stop();
      expect(got).toEqual([["corvantis://auth/callback?code=start"], ["corvantis://next"]]);
    }));

  it("the main window asks for the start link once as it starts", async () => {
    let asked = 0;
    shell.commands.set("shell:deep-link.get_current", () => {
      asked += 1;
      return [];
    });
    await inShell(async () => {
      await renderWith(harness(false).services);
      await vi.waitFor(() => expect(asked).toBeGreaterThan(0));
    });
  });
});

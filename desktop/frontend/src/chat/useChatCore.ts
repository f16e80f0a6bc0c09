// The main window's chat: the cores made once per screen (turnDriver composes them) and bound to the
// page's events (focus, visibility, network, the half-hourly token refresh), the operations the
// title bar, the orb bridge and the screens call, and the full view of the state that only the orb
// bridge reads. Nothing here subscribes the window's root to the turns: the screen's components
// read their slices through the hooks of chatHooks, so a streamed piece renders only what shows it.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ActivityEntry } from "../agent/activity";
import { AccountCore } from "../account/accountCore";
import { findTaskAwaitingApproval, type TaskCard } from "../account/taskApproval";
import { currentLocaleStrings, useLocale } from "../i18n/locale";
import type { VoiceState } from "../shell/orb";
import { useToast } from "../look/toast/ToastProvider";
import { currentWindowLabel, onFocusChanged } from "../shell/windows";
import { TOKEN_REFRESH_MS } from "../conversation/buildConfig";
import { useCoreSlice } from "../service/coreSlice";
import { defaultChatServices, defaultTurnDeps, type ChatServices, type ConversationSummary } from "./chatServices";
import type { Panels } from "../conversation/composer/modeToggles";
import { TurnDriver, type ChatCores, type ChatMessage, type ToolSwitches } from "../conversation/turnDriver";
import { useVoiceSession } from "./voice/useVoiceSession";
import { UNFOCUSED_CLASS } from "../look/windowFocus";
import type { PanelTool } from "../rich/sidePanels";

export type { Panels } from "../conversation/composer/modeToggles";

export interface ChatCore {
  accessToken: string | null;
  signedIn: boolean;
  busy: boolean;
  inFlight: React.RefObject<boolean>;
  voiceState: VoiceState;
  tools: ToolSwitches;
  panels: Panels;
  conversations: ConversationSummary[];
  openChatId: string;
  runChatId: string | null;
  messages: ChatMessage[];
  activity: ActivityEntry[];
  statusText: string | null;
  turnStartedAt: number | null;
  lastTextAt: React.RefObject<number>;
  pollWaiting: boolean;
  pendingPermission: unknown | null;
  taskAwaitingApproval: ReturnType<typeof findTaskAwaitingApproval>;
  composerDraft: string;
  setComposerDraft: (text: string) => void;
  startNewChat: () => void;
  /** Sends a text as the composer would; resolves to whether the turn started. */
  submitTurnText: (text: string) => Promise<boolean>;
  openChat: (chatId: string) => void;
  startVoiceSession: () => void;
  stopVoiceSession: () => void;
  toggleWebSearch: () => void;
  toggleReasoning: () => void;
  toggleImageMode: () => void;
  togglePanelMode: (tool: PanelTool) => void;
  toggleTaskMode: () => void;
}

/** The operations of the chat screen: the same functions for the screen's whole life. */
type ChatOperations = Pick<
  ChatCore,
  | "setComposerDraft"
  | "startNewChat"
  | "submitTurnText"
  | "openChat"
  | "startVoiceSession"
  | "stopVoiceSession"
  | "toggleWebSearch"
  | "toggleReasoning"
  | "toggleImageMode"
  | "togglePanelMode"
  | "toggleTaskMode"
>;

/** What the window's root holds: the cores for the components, the page-side state and the operations. */
export interface ChatScreenCore extends ChatOperations {
  /** Only the orb bridge's full view reads the turn state through it (`useChatCoreView`). */
  driver: TurnDriver;
  /** What the components get: each core, never the driver that composes them. */
  cores: ChatCores;
  /** The signed-in user and the sign-in flows. */
  account: AccountCore;
  voiceState: VoiceState;
  panels: Panels;
  signedInWith: (token: string) => void;
  signOut: () => void;
}

export function useChatCore(services: ChatServices = defaultChatServices): ChatScreenCore {
  const { showToast } = useToast();
  const toastRef = useRef(showToast);
  toastRef.current = showToast;
  const servicesRef = useRef(services);
  servicesRef.current = services;

  const driverRef = useRef<TurnDriver | null>(null);
  if (driverRef.current === null) {
    driverRef.current = new TurnDriver({
      ...defaultTurnDeps,
      ...services,
      notify: (text, tone) => toastRef.current(text, tone === "error" ? "error" : "success"),
      strings: currentLocaleStrings,
    });
    services.attach?.(driverRef.current);
  }
  const driver = driverRef.current;
  const accountRef = useRef<AccountCore | null>(null);
  if (accountRef.current === null) {
    const d = driver;
    accountRef.current = new AccountCore(
      {
        session: d.session,
        getTokenOrReauth: (force) => d.getTokenOrReauth(force),
        signedIn: (token) => d.signedIn(token),
        stopRun: () => d.stopRun(),
        signOut: () => d.signOut(),
        refreshHistory: () => d.refreshHistory(),
      },
      (text) => toastRef.current(text, "error"),
      currentLocaleStrings,
      services.account,
    );
  }
  const account = accountRef.current;
  const cores = useMemo<ChatCores>(
    () => ({
      session: driver.session,
      composer: driver.composer,
      runs: driver.runs,
      tasks: driver.tasks,
      modes: driver.modes,
      settings: driver.settings,
      uploads: driver.uploads,
    }),
    [driver],
  );
  const signedIn = useCoreSlice(driver.session, (s) => s.token !== null);

  const [seamVoiceState, setVoiceState] = useState<VoiceState>("idle");
  const panels = useCoreSlice(driver.modes, (s) => s.panels);
  const voiceActive = useRef(false);
  const { code: localeCode } = useLocale();
  const voice = useVoiceSession(driver, services, localeCode, (text, tone) => toastRef.current(text, tone));
  const sessionVoiceState = useCoreSlice(voice, (s) => s.voiceState);
  // A screen given its own voice seam (tests) shows that seam's state; otherwise the voice session's.
  const voiceState = services.startVoice ? seamVoiceState : sessionVoiceState;

  // The session at start, then every 30 minutes, on focus, when the page shows and when the network is back.
  const refresh = useCallback(() => {
    if (driver.getState().token !== null) void driver.getTokenOrReauth(true);
  }, [driver]);
  useEffect(() => {
    void account.start();
  }, [account]);
  useEffect(() => {
    if (!signedIn) return;
    const id = setInterval(refresh, TOKEN_REFRESH_MS);
    return () => clearInterval(id);
  }, [signedIn, refresh]);
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      refresh();
      void voice.reloadConfig();
    };
    const onOnline = () => driver.online();
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("online", onOnline);
    return () => {
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("online", onOnline);
    };
  }, [driver, refresh]);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void currentWindowLabel().then((label) => {
      if (gone || label === null) return;
      stop = onFocusChanged(label, (focused) => {
        document.body.classList.toggle(UNFOCUSED_CLASS, !focused);
        if (focused) {
          refresh();
          void voice.reloadConfig();
        }
      });
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, [refresh, voice]);

  const stopVoiceSession = useCallback(() => {
    voiceActive.current = false;
    const seam = servicesRef.current;
    if (seam.stopVoice) seam.stopVoice();
    else voice.stopVoice();
    setVoiceState("idle");
  }, [voice]);

  const startVoiceSession = useCallback(() => {
    const seam = servicesRef.current.startVoice;
    if (!seam) {
      void voice.startVoice();
      return;
    }
    if (driver.getState().token === null || voiceActive.current || driver.isInFlight) return;
    voiceActive.current = true;
    setVoiceState("listening");
    seam().catch(() => {
      voiceActive.current = false;
      setVoiceState("error");
    });
  }, [driver, voice]);

  const operations = useMemo((): ChatOperations => {
    const modes = driver.modes;
    return {
      startNewChat: () => {
        driver.startNewChat();
        stopVoiceSession();
        modes.closePanels();
      },
      openChat: (chatId) => void driver.openConversation(chatId),
      submitTurnText: (text) => driver.sendComposerText(text, text, {}),
      setComposerDraft: (text) => driver.setComposer(text),
      startVoiceSession,
      stopVoiceSession,
      toggleWebSearch: modes.toggleWebSearch,
      toggleReasoning: modes.toggleReasoning,
      toggleImageMode: modes.toggleImageMode,
      togglePanelMode: modes.togglePanelMode,
      toggleTaskMode: modes.toggleTaskMode,
    };
  }, [driver, startVoiceSession, stopVoiceSession]);

  return useMemo(
    () => ({ ...operations, driver, cores, account, voiceState, panels, signedInWith: driver.signedIn, signOut: driver.signOut }),
    [operations, driver, cores, account, voiceState, panels],
  );
}

/**
 * The whole chat state as one view, for the orb bridge. Its turn fields read the driver when they are
 * read, so the view is the same object for the screen's life and holding it renders nothing again: the
 * component that wants to follow the turn subscribes for itself (`useWholeTurnWhile`), and only while
 * it must.
 */
export function useChatCoreView(screen: ChatScreenCore): ChatCore {
  return useMemo(() => {
    const { driver, cores: _cores, account: _account, signedInWith: _signedInWith, signOut: _signOut, ...page } = screen;
    const turn = () => driver.getState();
    return {
      ...page,
      get accessToken() {
        return turn().token;
      },
      get signedIn() {
        return turn().token !== null;
      },
      get busy() {
        return turn().busy;
      },
      inFlight: {
        get current() {
          return driver.isInFlight;
        },
      } as React.RefObject<boolean>,
      get tools() {
        return turn().tools;
      },
      get conversations() {
        return turn().conversations;
      },
      get openChatId() {
        return turn().activeChatId;
      },
      get runChatId() {
        return turn().runChatId;
      },
      get messages() {
        return turn().messages;
      },
      get activity() {
        return turn().activity;
      },
      get statusText() {
        return turn().statusText;
      },
      get turnStartedAt() {
        return turn().turnStartedAt;
      },
      lastTextAt: {
        get current() {
          return driver.lastTextTime;
        },
      } as React.RefObject<number>,
      get pollWaiting() {
        return turn().pollWaiting;
      },
      get pendingPermission() {
        return turn().pendingPermission;
      },
      get taskAwaitingApproval() {
        return findTaskAwaitingApproval(turn().messages as { taskCard?: TaskCard | null }[]);
      },
      get composerDraft() {
        return turn().composer;
      },
    };
  }, [screen]);
}

/** Renders the calling component on every change of any core, but only while `on` holds. */
export function useWholeTurnWhile(screen: ChatScreenCore, on: boolean): void {
  const { driver } = screen;
  useCoreSlice(driver, (state) => (on ? state : null));
}

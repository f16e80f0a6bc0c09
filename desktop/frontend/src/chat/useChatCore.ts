// The main window's chat state that the title bar and the orb bridge read, and the operations they
// call. The turns themselves run in the chat cores (turnDriver composes them); this hook makes them
// once per screen and binds them to the page's events (focus, visibility, network, the half-hourly
// token refresh). The screen's components read the cores through the slice hooks of chatHooks.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { ActivityEntry } from "../agent/activity";
import { findTaskAwaitingApproval, type TaskCard } from "../account/taskApproval";
import { currentLocaleStrings } from "../i18n/locale";
import type { VoiceState } from "../shell/orb";
import { useToast } from "../shell/toast/ToastProvider";
import { currentWindowLabel, onFocusChanged } from "../shell/windows";
import { MAP_MODE_OFFERED, TOKEN_REFRESH_MS, TRAVEL_MODE_OFFERED } from "./buildConfig";
import { defaultChatServices, defaultTurnDeps, type ChatServices, type ConversationSummary } from "./chatServices";
import { TurnDriver, type Banner, type ChatCores, type ChatMessage, type ToolSwitches } from "./turnDriver";

export interface Panels {
  social: boolean;
  trip: boolean;
  map: boolean;
}

export interface ChatCore {
  accessToken: string | null;
  signedIn: boolean;
  busy: boolean;
  inFlight: React.RefObject<boolean>;
  voiceState: VoiceState;
  tools: ToolSwitches;
  travelEnabled: boolean;
  mapEnabled: boolean;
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
  toggleSocialMode: () => void;
  toggleTravelMode: () => void;
  toggleTaskMode: () => void;
  toggleMapMode: () => void;
}

/** What the chat screen itself adds: the cores for its components, the banner and signing in and out. */
export interface ChatScreenCore extends ChatCore {
  cores: ChatCores;
  banner: Banner;
  reauthEmail: string;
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
  const turn = useSyncExternalStore(driver.subscribe, driver.getState, driver.getState);

  const [voiceState, setVoiceState] = useState<VoiceState>("idle");
  const [panels, setPanels] = useState<Panels>({ social: false, trip: false, map: false });
  const voiceActive = useRef(false);

  // The session at start, then every 30 minutes, on focus, when the page shows and when the network is back.
  const refresh = useCallback(() => {
    if (driver.getState().token !== null) void driver.getTokenOrReauth(true);
  }, [driver]);
  useEffect(() => {
    void driver.getTokenOrReauth(false).then((token) => {
      if (token) void driver.refreshHistory();
    });
  }, [driver]);
  useEffect(() => {
    if (!turn.token) return;
    const id = setInterval(refresh, TOKEN_REFRESH_MS);
    return () => clearInterval(id);
  }, [turn.token !== null, refresh]);
  useEffect(() => {
    const onVisible = () => document.visibilityState === "visible" && refresh();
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
        document.body.classList.toggle("window-unfocused", !focused);
        if (focused) refresh();
      });
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, [refresh]);

  const stopVoiceSession = useCallback(() => {
    voiceActive.current = false;
    servicesRef.current.stopVoice?.();
    setVoiceState("idle");
  }, []);

  const startVoiceSession = useCallback(() => {
    if (driver.getState().token === null || voiceActive.current || driver.isInFlight) return;
    voiceActive.current = true;
    setVoiceState("listening");
    (servicesRef.current.startVoice ?? defaultChatServices.startVoice!)().catch(() => {
      voiceActive.current = false;
      setVoiceState("error");
    });
  }, [driver]);

  const startNewChat = useCallback(() => {
    driver.startNewChat();
    stopVoiceSession();
    setPanels({ social: false, trip: false, map: false });
  }, [driver, stopVoiceSession]);

  const openChat = useCallback((chatId: string) => void driver.openConversation(chatId), [driver]);
  const submitTurnText = useCallback((text: string) => driver.sendComposerText(text, text, {}), [driver]);
  const setComposerDraft = useCallback((text: string) => driver.setComposer(text), [driver]);

  const set = (fn: (t: ToolSwitches) => ToolSwitches) => driver.setTools(fn);
  const tools = turn.tools;
  const toggleWebSearch = useCallback(() => set((t) => ({ ...t, web: !t.web, reasoning: !t.web ? false : t.reasoning })), [driver]);
  const toggleReasoning = useCallback(() => set((t) => ({ ...t, reasoning: !t.reasoning, web: !t.reasoning ? false : t.web })), [driver]);
  const toggleImageMode = useCallback(() => set((t) => ({ ...t, image: !t.image, task: !t.image ? false : t.task })), [driver]);
  const toggleSocialMode = useCallback(() => {
    const on = !driver.getState().tools.social;
    set((t) => (on ? { ...t, social: true, task: false, travel: false } : { ...t, social: false }));
    setPanels((p) => (on ? { social: true, trip: false, map: false } : { ...p, social: false }));
  }, [driver]);
  const toggleTravelMode = useCallback(() => {
    const on = !driver.getState().tools.travel;
    set((t) => (on ? { ...t, travel: true, task: false, social: false } : { ...t, travel: false }));
    setPanels((p) => (on ? { social: false, trip: true, map: false } : { ...p, trip: false }));
  }, [driver]);
  const toggleTaskMode = useCallback(() => {
    const on = !driver.getState().tools.task;
    set((t) => (on ? { ...t, task: true, social: false, travel: false, map: false, image: false } : { ...t, task: false }));
    if (on) setPanels({ social: false, trip: false, map: false });
  }, [driver]);
  const toggleMapMode = useCallback(() => {
    const on = !driver.getState().tools.map;
    set((t) => (on ? { ...t, map: true, task: false } : { ...t, map: false }));
    if (!on) setPanels((p) => ({ ...p, map: false }));
  }, [driver]);

  // Read live: these move between renders.
  const inFlight = useMemo(() => ({ get current() { return driver.isInFlight; } }) as React.RefObject<boolean>, [driver]);
  const lastTextAt = useMemo(() => ({ get current() { return driver.lastTextTime; } }) as React.RefObject<number>, [driver]);
  const taskAwaitingApproval = useMemo(() => findTaskAwaitingApproval(turn.messages as { taskCard?: TaskCard | null }[]), [turn.messages]);

  return {
    cores: driver,
    banner: turn.banner,
    reauthEmail: turn.reauthEmail,
    signedInWith: driver.signedIn,
    signOut: driver.signOut,
    accessToken: turn.token,
    signedIn: turn.token !== null,
    busy: turn.busy,
    inFlight,
    voiceState,
    tools,
    travelEnabled: TRAVEL_MODE_OFFERED,
    mapEnabled: MAP_MODE_OFFERED,
    panels,
    conversations: turn.conversations,
    openChatId: turn.activeChatId,
    runChatId: turn.runChatId,
    messages: turn.messages,
    activity: turn.activity,
    statusText: turn.statusText,
    turnStartedAt: turn.turnStartedAt,
    lastTextAt,
    pollWaiting: turn.pollWaiting,
    pendingPermission: turn.pendingPermission,
    taskAwaitingApproval,
    composerDraft: turn.composer,
    setComposerDraft,
    startNewChat,
    submitTurnText,
    openChat,
    startVoiceSession,
    stopVoiceSession,
    toggleWebSearch,
    toggleReasoning,
    toggleImageMode,
    toggleSocialMode,
    toggleTravelMode,
    toggleTaskMode,
    toggleMapMode,
  };
}

// The main window's chat state that the title bar, the orb bridge and the update prompt read,
// and the operations they call. Turns and voice run in the services given to it.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ActivityEntry } from "../agent/activity";
import { findTaskAwaitingApproval } from "../account/taskApproval";
import type { VoiceState } from "../shell/orb";
import { onFocusChanged, currentWindowLabel } from "../shell/windows";
import { MAP_MODE_OFFERED, TOKEN_REFRESH_MS, TRAVEL_MODE_OFFERED } from "./buildConfig";
import type { ChatMessage, ChatServices, ConversationSummary, ToolSwitches, TurnSink } from "./chatServices";

const ALL_OFF: ToolSwitches = { web: false, reasoning: false, image: false, social: false, travel: false, task: false, map: false };
const ONE_SHOT: (keyof ToolSwitches)[] = ["image", "task", "social", "travel", "map"];

export interface Panels {
  social: boolean;
  trip: boolean;
  map: boolean;
}

function newChatId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `chat-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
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
  submitTurnText: (text: string) => boolean;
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

export function useChatCore(services: ChatServices): ChatCore {
  const [accessToken, setAccessToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const inFlight = useRef(false);
  const [voiceState, setVoiceState] = useState<VoiceState>("idle");
  const [tools, setTools] = useState<ToolSwitches>(ALL_OFF);
  const [panels, setPanels] = useState<Panels>({ social: false, trip: false, map: false });
  const [conversations, setConversations] = useState<ConversationSummary[]>([]);
  const [openChatId, setOpenChatId] = useState<string>(newChatId);
  const [runChatId, setRunChatId] = useState<string | null>(null);
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [activity, setActivity] = useState<ActivityEntry[]>([]);
  const [statusText, setStatusText] = useState<string | null>(null);
  const [turnStartedAt, setTurnStartedAt] = useState<number | null>(null);
  const lastTextAt = useRef(0);
  const [pollWaiting, setPollWaiting] = useState(false);
  const [pendingPermission, setPendingPermission] = useState<unknown | null>(null);
  const [composerDraft, setComposerDraft] = useState("");
  const turnSerial = useRef(0);
  const voiceActive = useRef(false);

  const servicesRef = useRef(services);
  servicesRef.current = services;

  // Access token: at mount, every 30 minutes and on focus while signed in.
  const refreshToken = useCallback(async () => {
    try {
      const { token } = await servicesRef.current.getAccessToken(false);
      setAccessToken(token ?? null);
    } catch {
      setAccessToken(null);
    }
  }, []);
  useEffect(() => {
    void refreshToken();
  }, [refreshToken]);
  useEffect(() => {
    if (!accessToken) return;
    const id = setInterval(() => void refreshToken(), TOKEN_REFRESH_MS);
    return () => clearInterval(id);
  }, [accessToken, refreshToken]);
  const signedInRef = useRef(false);
  signedInRef.current = accessToken !== null;
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void currentWindowLabel().then((label) => {
      if (gone || label === null) return;
      stop = onFocusChanged(label, (focused) => {
        document.body.classList.toggle("window-unfocused", !focused);
        if (focused && signedInRef.current) void refreshToken();
      });
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, [refreshToken]);

  const endRun = useCallback(() => {
    turnSerial.current++;
    inFlight.current = false;
    setBusy(false);
    setRunChatId(null);
    setActivity([]);
    setStatusText(null);
    setPollWaiting(false);
    setPendingPermission(null);
  }, []);

  const stopVoiceSession = useCallback(() => {
    voiceActive.current = false;
    servicesRef.current.stopVoice();
    setVoiceState("idle");
  }, []);

  const startNewChat = useCallback(() => {
    if (inFlight.current) {
      servicesRef.current.abortTurn();
      endRun();
    }
    stopVoiceSession();
    setOpenChatId(newChatId());
    setMessages([]);
    setPanels({ social: false, trip: false, map: false });
    setComposerDraft("");
  }, [endRun, stopVoiceSession]);

  const openChat = useCallback(
    (chatId: string) => {
      if (inFlight.current) {
        servicesRef.current.abortTurn();
        endRun();
      }
      setOpenChatId(chatId);
      setMessages([]);
      void servicesRef.current.loadMessages(chatId).then(
        (loaded) => setOpenChatIdMessages(chatId, loaded),
        () => {},
      );
    },
    [endRun],
  );
  const openChatIdRef = useRef(openChatId);
  openChatIdRef.current = openChatId;
  const setOpenChatIdMessages = (chatId: string, loaded: ChatMessage[]) => {
    if (openChatIdRef.current === chatId) setMessages(loaded);
  };

  const toolsRef = useRef(tools);
  toolsRef.current = tools;
  const tokenRef = useRef(accessToken);
  tokenRef.current = accessToken;

  const submitTurnText = useCallback(
    (text: string): boolean => {
      const chatId = openChatIdRef.current;
      const serial = ++turnSerial.current;
      const live = () => serial === turnSerial.current;
      const sink: TurnSink = {
        setActivity: (entries) => live() && setActivity(entries),
        setStatus: (t) => live() && setStatusText(t),
        answerText: (piece) => {
          if (!live()) return;
          lastTextAt.current = Date.now();
          setMessages((prev) => {
            const last = prev[prev.length - 1];
            if (last?.role === "assistant") return [...prev.slice(0, -1), { ...last, content: last.content + piece }];
            return [...prev, { role: "assistant", content: piece }];
          });
        },
        setWaiting: (w) => live() && setPollWaiting(w),
        setPermissionRequest: (r) => live() && setPendingPermission(r),
        nameChat: (title) => {
          if (!live()) return;
          setConversations((prev) => prev.map((c) => (c.id === chatId ? { ...c, title } : c)));
        },
        end: (outcome) => {
          if (!live()) return;
          if (outcome?.failed) {
            setMessages((prev) => {
              const last = prev[prev.length - 1];
              const retryText = outcome.retryText ?? text;
              if (last?.role === "assistant") return [...prev.slice(0, -1), { ...last, retryText }];
              return [...prev, { role: "assistant", content: "", retryText }];
            });
          }
          endRun();
        },
      };
      const started =
        !inFlight.current &&
        servicesRef.current.startTurn({ chatId, text, tools: toolsRef.current, accessToken: tokenRef.current }, sink);
      if (!started) {
        if (serial === turnSerial.current) turnSerial.current++;
        setComposerDraft((draft) => (draft ? `${draft}\n${text}` : text));
        return false;
      }
      inFlight.current = true;
      lastTextAt.current = 0;
      setBusy(true);
      setRunChatId(chatId);
      setTurnStartedAt(Date.now());
      setActivity([]);
      setStatusText(null);
      setMessages((prev) => [...prev, { role: "user", content: text }]);
      setConversations((prev) =>
        prev.some((c) => c.id === chatId) ? prev : [{ id: chatId, title: "Untitled", preview: text }, ...prev],
      );
      setTools((prev) => {
        const next = { ...prev };
        for (const k of ONE_SHOT) next[k] = false;
        return next;
      });
      return true;
    },
    [endRun],
  );

  const startVoiceSession = useCallback(() => {
    if (!signedInRef.current || voiceActive.current || inFlight.current) return;
    voiceActive.current = true;
    setVoiceState("listening");
    servicesRef.current.startVoice().catch(() => {
      voiceActive.current = false;
      setVoiceState("error");
    });
  }, []);

  const toggleWebSearch = useCallback(() => setTools((t) => ({ ...t, web: !t.web, reasoning: !t.web ? false : t.reasoning })), []);
  const toggleReasoning = useCallback(() => setTools((t) => ({ ...t, reasoning: !t.reasoning, web: !t.reasoning ? false : t.web })), []);
  const toggleImageMode = useCallback(() => setTools((t) => ({ ...t, image: !t.image, task: !t.image ? false : t.task })), []);
  const toggleSocialMode = useCallback(() => {
    const on = !toolsRef.current.social;
    setTools((t) => (on ? { ...t, social: true, task: false, travel: false } : { ...t, social: false }));
    setPanels((p) => (on ? { social: true, trip: false, map: false } : { ...p, social: false }));
  }, []);
  const toggleTravelMode = useCallback(() => {
    const on = !toolsRef.current.travel;
    setTools((t) => (on ? { ...t, travel: true, task: false, social: false } : { ...t, travel: false }));
    setPanels((p) => (on ? { social: false, trip: true, map: false } : { ...p, trip: false }));
  }, []);
  const toggleTaskMode = useCallback(() => {
    const on = !toolsRef.current.task;
    setTools((t) => (on ? { ...t, task: true, social: false, travel: false, map: false, image: false } : { ...t, task: false }));
    if (on) setPanels({ social: false, trip: false, map: false });
  }, []);
  const toggleMapMode = useCallback(() => {
    const on = !toolsRef.current.map;
    setTools((t) => (on ? { ...t, map: true, task: false } : { ...t, map: false }));
    if (!on) setPanels((p) => ({ ...p, map: false }));
  }, []);

  const taskAwaitingApproval = useMemo(() => findTaskAwaitingApproval(messages), [messages]);

  return {
    accessToken,
    signedIn: accessToken !== null,
    busy,
    inFlight,
    voiceState,
    tools,
    travelEnabled: TRAVEL_MODE_OFFERED,
    mapEnabled: MAP_MODE_OFFERED,
    panels,
    conversations,
    openChatId,
    runChatId,
    messages,
    activity,
    statusText,
    turnStartedAt,
    lastTextAt,
    pollWaiting,
    pendingPermission,
    taskAwaitingApproval,
    composerDraft,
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

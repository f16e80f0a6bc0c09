// The main window's side of the orb: orb mode, the state it publishes to the orb window and
// the commands it carries out for it. Every failure on this road is silent.

import { useCallback, useEffect, useRef, useState } from "react";
import type { LocaleStrings } from "../i18n/types";
import { listen } from "../shell/bridge";
import {
  dismissOrbWindow,
  ensureOrbWindow,
  findOrbWindow,
  MAIN_WINDOW_LABEL,
  ORB_COMMAND_EVENT,
  ORB_WINDOW_LABEL,
  sendOrbState,
  type OrbCommand,
  type OrbState,
} from "../shell/orb";
import { onWindowCreated, windowHandle, type ShellWindow } from "../shell/windows";
import { buildOrbState, orbBusy, type OrbBubbleTarget } from "../orbState/orbState";
import { isPanelTool } from "../rich/sidePanels";
import type { ChatCore } from "./useChatCore";

export const ORB_BUSY_PUBLISH_MS = 500;

/** Shows the main window, restores it when minimized and focuses it; each step runs whatever the last did. */
export async function revealMainWindow(): Promise<void> {
  const main = windowHandle(MAIN_WINDOW_LABEL);
  await main.show().catch(() => {});
  const minimized = await main.isMinimized().catch(() => true);
  if (minimized) await main.unminimize().catch(() => {});
  await main.focus().catch(() => {});
}

export interface OrbBridge {
  orbMode: boolean;
  bubbleTarget: OrbBubbleTarget | null;
  toggleOrbMode: () => Promise<void>;
  publishOrbState: (force?: boolean) => void;
  handleOrbCommand: (command: OrbCommand) => void;
  revealMainWindow: () => Promise<void>;
}

export function useOrbBridge(core: ChatCore, t: LocaleStrings): OrbBridge {
  const [orbMode, setOrbMode] = useState(false);
  const [bubbleTarget, setBubbleTarget] = useState<OrbBubbleTarget | null>(null);
  const [sendCounter, setSendCounter] = useState(0);
  const pendingText = useRef<string | null>(null);
  const lastPublished = useRef("");
  const mounted = useRef(true);
  const stopWatchingOrb = useRef<(() => void) | null>(null);

  const stateRef = useRef<OrbState | null>(null);
  stateRef.current = buildOrbState(core, orbMode, bubbleTarget, t);
  const liveRef = useRef({ core, orbMode, bubbleTarget });
  liveRef.current = { core, orbMode, bubbleTarget };

  const publishOrbState = useCallback((force = false) => {
    const state = stateRef.current;
    if (!state) return;
    const { core: live } = liveRef.current;
    // The last-text time moves without a render of the screen.
    const bubble = state.bubble ? { ...state.bubble, lastTextAt: live.tools.image ? 0 : live.lastTextAt.current } : null;
    const text = JSON.stringify({ ...state, bubble });
    if (!force && text === lastPublished.current) return;
    lastPublished.current = text;
    void sendOrbState(JSON.parse(text) as OrbState);
  }, []);

  // Orb mode follows the orb window's life, whoever opens or closes it.
  const watchOrb = useCallback((orb: ShellWindow) => {
    if (!mounted.current) return;
    setOrbMode(true);
    stopWatchingOrb.current?.();
    stopWatchingOrb.current = orb.onceDestroyed(() => {
      stopWatchingOrb.current = null;
      if (mounted.current) setOrbMode(false);
    });
  }, []);

  const attach = useCallback(async () => {
    const orb = await findOrbWindow();
    if (orb) watchOrb(orb);
  }, [watchOrb]);

  useEffect(() => {
    mounted.current = true;
    void attach();
    const stopCreated = onWindowCreated((label) => {
      if (label === ORB_WINDOW_LABEL) void attach();
    });
    return () => {
      mounted.current = false;
      stopCreated();
      stopWatchingOrb.current?.();
      stopWatchingOrb.current = null;
    };
  }, [attach]);

  // A reopened orb must receive the state on its "ready" even when nothing changed since.
  useEffect(() => {
    if (!orbMode) lastPublished.current = "";
  }, [orbMode]);

  const toggleOrbMode = useCallback(async () => {
    const { orbMode: on, core: live } = liveRef.current;
    if (on) {
      await dismissOrbWindow();
      stopWatchingOrb.current?.();
      stopWatchingOrb.current = null;
      if (mounted.current) setOrbMode(false);
      return;
    }
    if (!live.signedIn) return;
    const orb = await ensureOrbWindow();
    if (orb) watchOrb(orb);
  }, [watchOrb]);

  const handleOrbCommand = useCallback(
    (command: OrbCommand) => {
      const { core: live, bubbleTarget: target, orbMode: on } = liveRef.current;
      switch (command?.type) {
        case "ready":
          if (on) publishOrbState(true);
          return;
        case "send": {
          const text = typeof command.text === "string" ? command.text.trim() : "";
          // A send whose new chat is not in place yet is working already: its text waits in pendingText.
          const working = pendingText.current !== null;
          if (!text || !live.signedIn || live.busy || live.inFlight.current || live.taskAwaitingApproval || working) return;
          pendingText.current = text;
          setBubbleTarget({ chatId: null, fallbackTitle: text });
          live.startNewChat();
          setSendCounter((n) => n + 1);
          return;
        }
        case "voice":
          if (command.on === true) live.startVoiceSession();
          else live.stopVoiceSession();
          return;
        case "tool": {
          const toggles: Record<string, () => void> = {
            web: live.toggleWebSearch,
            image: live.toggleImageMode,
            task: live.toggleTaskMode,
          };
          if (isPanelTool(command.id)) live.togglePanelMode(command.id);
          else if (Object.prototype.hasOwnProperty.call(toggles, command.id)) toggles[command.id]();
          return;
        }
        case "open":
          if (command.bubble === true) {
            if (target?.chatId && target.chatId !== live.openChatId) live.openChat(target.chatId);
            setBubbleTarget(null);
          }
          void revealMainWindow();
          return;
        default:
          return;
      }
    },
    [publishOrbState],
  );

  // The command handler is looked up at delivery, so it always sees the current screen.
  const handlerRef = useRef(handleOrbCommand);
  handlerRef.current = handleOrbCommand;
  // Only the orb's own page gives orb commands: the same event from any other sender is not one.
  useEffect(
    () =>
      listen(ORB_COMMAND_EVENT, (payload, source) => {
        if (source === ORB_WINDOW_LABEL) handlerRef.current(payload as OrbCommand);
      }),
    [],
  );

  // Second phase of an orb "send": the new chat is in place, now submit the text into it.
  useEffect(() => {
    const text = pendingText.current;
    if (sendCounter === 0 || text === null) return;
    pendingText.current = null;
    setBubbleTarget({ chatId: core.openChatId || null, fallbackTitle: text });
    void core.submitTurnText(text).then((started) => {
      if (!started && mounted.current) setBubbleTarget(null);
    });
  }, [sendCounter]);

  // After every update of the screen.
  useEffect(() => {
    publishOrbState(false);
  });

  const busy = orbBusy(core);
  useEffect(() => {
    if (!orbMode || !busy) return;
    const id = setInterval(() => publishOrbState(false), ORB_BUSY_PUBLISH_MS);
    return () => clearInterval(id);
  }, [orbMode, busy, publishOrbState]);

  // A question for the user while the orb is in use brings the main window forward.
  const awaitingTask = core.taskAwaitingApproval !== null;
  useEffect(() => {
    if (orbMode && (core.pendingPermission !== null || awaitingTask)) void revealMainWindow();
  }, [orbMode, core.pendingPermission, awaitingTask]);

  return { orbMode, bubbleTarget, toggleOrbMode, publishOrbState, handleOrbCommand, revealMainWindow };
}

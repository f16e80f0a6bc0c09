// The state the main window publishes to the orb window, built from a view of the chat. Plain
// functions over the fields they read, so the orb's picture of the chat is decided without React.

import type { ActivityEntry } from "../agent/activity";
import type { findTaskAwaitingApproval } from "../account/taskApproval";
import type { LocaleStrings } from "../i18n/types";
import type { OrbBubbleState, OrbState, OrbTools, VoiceState } from "../shell/orb";
import { SIDE_PANELS, type AnyPanel } from "../rich/sidePanels";
import type { ConversationSummary } from "../conversation/records/historyRequests";
import type { ToolSwitches } from "../conversation/turn/composerCore";
import type { ChatMessage } from "../conversation/records/runState";

/** The fields of the screen's chat view that the orb's state is built from. */
export interface OrbStateSource {
  signedIn: boolean;
  busy: boolean;
  // A ref of the screen: only its current value is read.
  inFlight: { current: boolean };
  voiceState: VoiceState;
  tools: ToolSwitches;
  conversations: ConversationSummary[];
  openChatId: string;
  runChatId: string | null;
  messages: ChatMessage[];
  activity: ActivityEntry[];
  statusText: string | null;
  turnStartedAt: number | null;
  lastTextAt: { current: number };
  pollWaiting: boolean;
  taskAwaitingApproval: ReturnType<typeof findTaskAwaitingApproval>;
}

export interface OrbBubbleTarget {
  chatId: string | null;
  fallbackTitle: string;
}

export function orbBusy(core: OrbStateSource): boolean {
  return core.busy || core.inFlight.current === true || core.taskAwaitingApproval !== null;
}

function bubbleTitle(core: OrbStateSource, target: OrbBubbleTarget): string {
  const chat = target.chatId === null ? undefined : core.conversations.find((c) => c.id === target.chatId);
  const named = chat ? (chat.title !== "Untitled" ? chat.title : chat.preview).trim() : "";
  return named || target.fallbackTitle;
}

export function buildOrbBubble(core: OrbStateSource, target: OrbBubbleTarget, t: LocaleStrings): OrbBubbleState {
  const turnRunning = core.busy || core.inFlight.current === true;
  const turnChat = core.runChatId ?? core.openChatId;
  const working = target.chatId === null || (turnRunning && turnChat === target.chatId);
  const last = core.messages[core.messages.length - 1];
  const failedAnswer = target.chatId === core.openChatId && last?.role === "assistant" && last.retryText !== undefined ? last.content.trim() : "";
  return {
    title: bubbleTitle(core, target),
    working,
    items: working ? core.activity : [],
    fallback: core.statusText?.trim() || t.workingOnTask,
    startedAt: working ? core.turnStartedAt : null,
    lastTextAt: core.tools.image ? 0 : core.lastTextAt.current,
    waiting: working && core.pollWaiting,
    doneText: failedAnswer || t.orbBubbleDone,
  };
}

/** Whether each panel switch the build may leave out is offered, as the orb window reads it. */
const PANELS_OFFERED: OrbTools = Object.fromEntries(
  SIDE_PANELS.flatMap((row: AnyPanel) => (row.offered === undefined ? [] : [[`${row.tool}Enabled`, row.offered]])),
);

export function buildOrbState(core: OrbStateSource, orbMode: boolean, target: OrbBubbleTarget | null, t: LocaleStrings): OrbState | null {
  if (!orbMode) return null;
  return {
    signedIn: core.signedIn,
    busy: orbBusy(core),
    voiceState: core.voiceState,
    bubble: target ? buildOrbBubble(core, target, t) : null,
    tools: { ...core.tools, ...PANELS_OFFERED },
  };
}

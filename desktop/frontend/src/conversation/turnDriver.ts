// The chat screen's turn machinery, composed from its cores: the session and token, the composer
// with its queue, the turn runs and the background-task polling. Each core has its own
// subscribe/getState, and components read slices of one core through the hooks of chatHooks; this
// composition wires the cores to each other and gives tests and the orb one merged view.

import type { Decision } from "../account/backgroundAgents";
import { findTaskAwaitingApproval, type TaskCard } from "../account/taskApproval";
import type { UsageRecord } from "../account/usageRecord";
import type { ChatStreamHandlers } from "../service/chatTypes";
import { unstoredAgentSettings, type AgentSettingsStore } from "./settings/agentSettings";
import { ModeToggles } from "./composer/modeToggles";
import { syncModePanels } from "./stage/panelSync";
import { runSlashCommand } from "./composer/slashRun";
import { ComposerCore, type ComposerState, type SendOptions, type ToolSwitches } from "./turn/composerCore";
import { SessionCore, type SessionDeps, type SessionState } from "./turn/sessionCore";
import { TaskPolling } from "./turn/taskPolling";
import type { Conversations } from "./turn/conversations";
import type { RunState, StoredResult } from "./records/runState";
import type { Stage } from "./turn/stage";
import { TurnRuns, type TurnRunsDeps } from "./turn/turnRuns";
import type { ChatCores } from "./chatCores";
import { makePanelCores, panelsWith } from "../rich/sidePanels";
import type { ActiveConversationStore } from "./history/activeConversation";
import { ComposerUploads, type UploadsDeps } from "./uploads/composerUploads";

export type { ActionTurn, ClientActionHandler, ClientActionHandlers } from "../service/clientActions";
export { runClientActionsWith } from "../service/clientActions";
export type { ComposerFile, ParsedAttachments } from "./attachments/composerFile";
export type { QueuedText, SendOptions, ToolSwitches } from "./turn/composerCore";
export { ALL_TOOLS_OFF } from "./turn/composerCore";
export type { Banner } from "./turn/sessionCore";
export { TASK_POLL_MS } from "./turn/taskPolling";
export type { ChatMessage, ImageViewerState, MessageAttachment, StoredResult } from "./records/runState";
export type { ChatCores } from "./chatCores";

export type TurnState = SessionState & ComposerState & RunState;

export interface TurnDriverDeps extends SessionDeps, TurnRunsDeps {
  /** The agent settings the turns send and the composer changes; kept in memory only when absent. */
  settings?: AgentSettingsStore;
  /** The account's usage record: which model tiers the service offers (none: every tier). */
  usageRecord?(): UsageRecord | null;
  /** Where the shown conversation's id is kept across reloads (nowhere when absent). */
  activeConversation?: ActiveConversationStore;
  /** The upload and dictation services the composer's uploads use (the real ones when absent). */
  uploads?: Partial<UploadsDeps>;
}

const SESSION_KEYS = ["token", "banner", "reauthEmail", "conversations", "historyLoading", "historyLoaded"] as const;
const COMPOSER_KEYS = ["composer", "files", "previewFile", "tools", "agentMode", "agentRequired", "queue", "sending"] as const;

function pick<T extends object, K extends keyof T>(from: Partial<T>, keys: readonly K[]): Partial<T> {
  const out: Partial<T> = {};
  for (const k of keys) if (k in from) out[k] = from[k];
  return out;
}

export class TurnDriver implements ChatCores {
  readonly session: SessionCore;
  readonly composer: ComposerCore;
  readonly runs: TurnRuns;
  readonly conversations: Conversations;
  readonly stage: Stage;
  readonly tasks: TaskPolling;
  readonly settings: AgentSettingsStore;
  readonly modes: ModeToggles;
  readonly uploads: ComposerUploads;
  private readonly newChatHooks = new Set<() => void>();
  private merged: { parts: [SessionState, ComposerState, RunState]; state: TurnState } | null = null;
  private readonly unwatch: () => void;

  constructor(deps: TurnDriverDeps, initial: Partial<TurnState> = {}) {
    const runsInitial: Partial<TurnState> = { ...initial };
    for (const k of [...SESSION_KEYS, ...COMPOSER_KEYS]) delete runsInitial[k];
    const restoredId = initial.activeChatId === undefined ? (deps.activeConversation?.read() ?? "") : "";
    if (restoredId) runsInitial.activeChatId = restoredId;
    this.session = new SessionCore(deps, pick<SessionState, keyof SessionState>(initial, SESSION_KEYS));
    this.tasks = new TaskPolling();
    const settings = (this.settings = deps.settings ?? unstoredAgentSettings());
    const usageRecord = () => deps.usageRecord?.() ?? null;
    const composerInitial = pick<ComposerState, keyof ComposerState>(initial, COMPOSER_KEYS);
    composerInitial.agentMode ??= settings.getState().agentOn;
    this.composer = new ComposerCore(
      {
        activeChatId: () => this.runs.getState().activeChatId,
        busy: () => this.runs.isInFlight || this.runs.getState().busy,
        readyForQueue: () => this.runs.readyForQueue,
        sendTurn: (text, options) => this.runs.sendTurn(text, options),
        lastSentText: () => this.runs.lastSentText,
        readyTranscription: () => this.uploads.hasReadyTranscription(),
        taskAwaitingApproval: () => findTaskAwaitingApproval(this.runs.getState().messages as { taskCard?: TaskCard | null }[]) !== null,
        runSlashCommand: (text) =>
          runSlashCommand(text, {
            settings,
            usageRecord,
            strings: deps.strings,
            notify: deps.notify,
            setComposer: (value) => this.composer.setComposer(value),
            agentMode: () => this.composer.getState().agentMode,
            setAgentMode: (on) => this.composer.setAgentMode(on),
            busy: () => this.isInFlight || this.runs.getState().busy,
            stopRun: () => this.runs.stopRun(),
            startNewChat: () => this.conversations.startNewChat(),
          }),
      },
      composerInitial,
    );
    const panelCores = makePanelCores(deps.panelCores);
    this.modes = new ModeToggles(this.composer, panelCores, deps.strings, () => {
      for (const { row, core } of panelsWith(panelCores)) if (!row.switchOpensPanel) row.close(core);
      this.runs.stage.closeViewer();
      this.composer.setPreviewFile(null);
      this.runs.stage.closeDocument();
    });
    this.uploads = new ComposerUploads({
      getToken: async (force) => (force ? null : this.session.token) ?? (await this.session.getTokenOrReauth(force)),
      strings: deps.strings,
      notify: (text, tone) => deps.notify(text, tone),
      pickFiles: (accept, max, title) => import("./attachments/pickFiles").then((m) => m.pickFiles(accept, max, title)),
      appendToComposer: (text) => this.composer.putBackIntoComposer(text),
      composerFree: () => !this.isInFlight && !this.runs.getState().busy && !this.composer.getState().tools.image,
      ...deps.uploads,
    });
    const runsDeps: TurnRunsDeps = {
      turnSettings: () => settings.forTurn(usageRecord()),
      closeSidePanels: () => this.modes.closePanels(),
      uploadIds: () => this.uploads.sendIds(),
      ...deps,
      panelCores,
      // A new conversation starts without the last one's uploads, recording or voice.
      onNewChat: () => {
        deps.onNewChat?.();
        this.uploads.abortAll();
        for (const hook of [...this.newChatHooks]) hook();
      },
    };
    this.runs = new TurnRuns(runsDeps, { session: this.session, composer: this.composer, tasks: this.tasks }, runsInitial as Partial<RunState>);
    this.conversations = this.runs.conversations;
    this.stage = this.runs.stage;
    const offPanels = syncModePanels({
      modes: this.modes,
      composer: this.composer,
      cores: panelCores,
    });
    // Agent mode is one of the stored settings: the composer's switch is written back as it changes.
    const offAgentMode = this.composer.subscribe(() => {
      const on = this.composer.getState().agentMode;
      if (on !== settings.getState().agentOn) settings.setAgentOn(on);
    });

    // The queue moves on when the screen may have become idle: a turn ended, another conversation
    // shows, or the re-authentication sheet went.
    let seen = { busy: this.runs.getState().busy, chat: this.runs.getState().activeChatId, banner: this.session.getState().banner };
    const watch = () => {
      const now = { busy: this.runs.getState().busy, chat: this.runs.getState().activeChatId, banner: this.session.getState().banner };
      if (now.busy !== seen.busy || now.chat !== seen.chat || now.banner !== seen.banner) this.composer.schedulePump();
      // A dictation transcribed through an upload waits for the turn to end before it joins the composer.
      if (now.busy !== seen.busy) this.uploads.takeReadyRecordings();
      seen = now;
    };
    const offRuns = this.runs.subscribe(watch);
    const offSession = this.session.subscribe(watch);

    // The shown conversation is written down as it changes; the one restored from a reload loads once
    // the first token is there.
    let keptId = "";
    const keepActive = () => {
      const id = this.runs.getState().activeChatId;
      if (id !== keptId) deps.activeConversation?.write((keptId = id));
    };
    keepActive();
    const offKeep = this.runs.subscribe(keepActive);
    let restorePending = restoredId !== "";
    const restore = () => {
      const token = this.session.getState().token;
      if (!restorePending || token === null) return;
      restorePending = false;
      void this.conversations.restoreConversation(restoredId);
    };
    const offRestore = this.session.subscribe(restore);
    restore();
    this.unwatch = () => {
      offPanels();
      offKeep();
      offRestore();
      offAgentMode();
      offRuns();
      offSession();
    };
  }

  /** The three states as one, for tests and the orb; the same object until one of them changes. */
  getState = (): TurnState => {
    const parts: [SessionState, ComposerState, RunState] = [this.session.getState(), this.composer.getState(), this.runs.getState()];
    const m = this.merged;
    if (m && m.parts.every((p, i) => p === parts[i])) return m.state;
    const state = { ...parts[0], ...parts[1], ...parts[2] };
    this.merged = { parts, state };
    return state;
  };

  subscribe = (listener: () => void): (() => void) => {
    const offs = [this.session.subscribe(listener), this.composer.subscribe(listener), this.runs.subscribe(listener)];
    return () => offs.forEach((off) => off());
  };

  get currentGeneration(): number {
    return this.runs.currentGeneration;
  }

  /** A turn is bound, or a send is on its way to one (waiting for its token or its attachments). */
  get isInFlight(): boolean {
    return this.runs.isInFlight || this.composer.sending;
  }

  get lastTextTime(): number {
    return this.runs.lastTextTime;
  }

  storedResultsFor(chatId: string): StoredResult[] {
    return this.runs.storedResultsFor(chatId);
  }

  streamHandlersFor(gen: number, chatId: string, signal: AbortSignal): ChatStreamHandlers {
    return this.runs.streamHandlersFor(gen, chatId, signal);
  }

  getTokenOrReauth = (force: boolean) => this.session.getTokenOrReauth(force);
  refreshHistory = () => this.session.refreshHistory();
  online = () => this.session.online();
  /** A sign-in produced a token; another user than the one whose session was rejected starts clean. */
  signedIn = (token: string) => {
    if (this.session.isOtherUser(token)) this.signOut();
    this.session.signedIn(token);
  };

  /** Called whenever a new conversation starts (the new-chat button, a slash command, a deletion). */
  whenNewChat(hook: () => void): () => void {
    this.newChatHooks.add(hook);
    return () => this.newChatHooks.delete(hook);
  }

  /** Signing out stops the run and clears the conversations and the token; no queued text is lost. */
  signOut = (): void => {
    this.uploads.abortAll();
    // The conversations leave the screen with the account, and the next sign-in may be another
    // account's, so no text can wait for its conversation: all go back into the composer, the
    // shown conversation's first, as a stop returns them.
    this.composer.returnQueued(this.runs.getState().activeChatId, true);
    this.composer.clearFiles();
    this.conversations.signOut();
    this.session.signOut();
  };

  setComposer = (text: string) => this.composer.setComposer(text);
  submitComposer = () => this.composer.submitComposer();
  removeQueued = (index: number) => this.composer.removeQueued(index);
  setTools = (fn: (tools: ToolSwitches) => ToolSwitches) => this.composer.setTools(fn);
  setAgentMode = (on: boolean) => this.composer.setAgentMode(on);
  enableAgentAndResend = () => this.composer.enableAgentAndResend();
  sendComposerText = (text: string, raw: string, options: SendOptions) => this.composer.sendComposerText(text, raw, options);

  sendTurn = (text: string, options?: SendOptions) => this.runs.sendTurn(text, options);
  stopRun = () => this.runs.stopRun();
  handleEscape = (blocked: boolean) => this.runs.handleEscape(blocked);
  setDialogsOpen = (open: boolean) => this.stage.setDialogsOpen(open);
  setViewerAttach = (attach: boolean) => this.stage.setViewerAttach(attach);
  sendFollowup = (text: string) => this.runs.sendFollowup(text);
  retryLastTurn = (text: string) => this.runs.retryLastTurn(text);
  closeTask = () => this.runs.closeTask();
  decideTask = (taskId: string, decision: Decision | Record<string, Decision>) => this.runs.decideTask(taskId, decision);
  openConversation = (chatId: string) => this.conversations.openConversation(chatId);
  startNewChat = () => this.conversations.startNewChat();

  dispose(): void {
    this.unwatch();
    this.tasks.dispose();
    this.uploads.dispose();
    this.runs.dispose();
    this.composer.dispose();
    this.session.dispose();
  }
}

// The turns themselves: which kind a submitted text becomes (a chat turn with the assistant service,
// an image, a task handed to a background agent), the streams and their handlers, the answer
// assembly, stop, the cut stream and Continue, and runs that go on in the background while another
// conversation is shown. The shown conversation and the side stage are cores of their own
// (conversations.ts, stage.ts) over the same state; a feature's events (maps, social drafts, travel,
// the voice) are answered by the feature's own core, which is handed the turn through a small interface,
// and so are the kinds of turn other than the chat's (taskTurn.ts, imageTurn.ts, directModelTurn.ts),
// so that a new kind of turn lands beside this file rather than in it.
//
// Every asynchronous step carries the run generation it started with and does nothing once the
// generation has moved on, so late callbacks of a stopped or replaced turn cannot touch the screen.

import { activityLocale, agentStepItem, settleRunning, type ActivityEntry, type ActivityLocale } from "../../agent/activity";
import type { LocaleStrings } from "../../i18n/types";
import { attachmentTexts } from "../../i18n/areas/attachments";
import { formatMcpSyncNotice, noticeToast } from "../../mcp/mcpSyncNotice";
import { joinAnswerPiece, stripToolMarkup, ToolMarkupFilter } from "../answerAssembly";
import { cleanAnswerText } from "../../service/answerText";
import type { ChatWorkspace, PostToolResultParams, SendChatMessageParams } from "../chatApi";
import { isAbort } from "../../service/chatHttp";
import {
  ChatHttpError,
  NoAnswerError,
  StreamCutError,
  ToolResultPendingError,
  type AgentStep,
  type ChatStreamHandlers,
  type ClientAction,
  type Followups,
} from "../../service/chatTypes";
import { looksLikeChatNotImage } from "../looksLikeChat";
import { boundToolResult } from "../../service/toolResultLimit";
import type { BackgroundTask, Decision } from "../../account/backgroundAgents";
import type { ActionTurn } from "../../service/clientActions";
import { visibleText, type ComposerCore, type SendOptions } from "./composerCore";
import type { SessionCore } from "./sessionCore";
import { unstoredAgentSettings, type TurnSettings } from "../settings/agentSettings";
import { Store } from "../../service/store";
import { chatRequest, readTurnFiles, sendWithRenewal, type TurnFileDeps } from "./chatTurn";
import { Conversations, type ConversationDeps } from "./conversations";
import { errorMessage, newUuid, type ChatMessage, type RunState, type RunStateAccess, type StoredResult } from "../records/runState";
import { Stage, type StageDeps } from "./stage";
import { joinHandlers } from "./joinHandlers";
import type { TaskPolling } from "./taskPolling";
import { recordOfLastAnswer, type ActivityRecord } from "../records/activityRecords";
import { uploadBadges, type TurnUploads } from "./turnUploads";
import { voiceHandlers, type TurnVoice } from "../voice/turnVoice";
import { panelsWith } from "../../rich/sidePanels";
import { panelTurnOf, type StreamTurn } from "./panelTurnOf";
import { decideTask, runTaskTurn, taskAgentName, type TaskRun, type TaskTurnDeps, type TaskTurnSources } from "./taskTurn";
import { runImageTurn, type ImageRun, type ImageTurnDeps } from "./imageTurn";
import { answerDirectly, directChoiceFor, type DirectTurnChoice, type DirectTurnDeps } from "./directModelTurn";

// The screen's wiring knows the direct turn by the turns' services it fills in.
export type { DirectTurnChoice, DirectTurnParams } from "./directModelTurn";

/** The settings a turn sends when its driver keeps none: the values nothing stored reads as. */
const NO_STORED_SETTINGS = unstoredAgentSettings();

export interface TurnRunsDeps extends ConversationDeps, StageDeps, TurnFileDeps, TaskTurnDeps, ImageTurnDeps, DirectTurnDeps {
  sendChatMessage(p: SendChatMessageParams): Promise<string>;
  postToolResult(p: PostToolResultParams): Promise<string>;
  cancelToolResult(sessionId: string, actionId: string, accessToken: string | null): Promise<void>;
  closeChatTask(sessionId: string, accessToken: string | null): Promise<void>;
  /** Keeps what the agent did in an answer once its run has ended. */
  saveActivityRecord?(chatId: string, record: ActivityRecord): void;
  strings(): LocaleStrings;
  /** The tier, span and effort level an agent turn sends (the driver supplies them from its settings). */
  turnSettings?(): TurnSettings;
  /** A user turn starts in the chat: the agent's per-turn undo starts afresh. */
  onTurnStart?(chatId: string): void;
  /** The chat's workspace for an agent turn, its instructions and tree read afresh; null when it has none. */
  workspaceFor?(chatId: string): Promise<ChatWorkspace | null>;
  /** The client-action loop: the agent's in the program, a table of handlers in tests. */
  runClientActions(turn: ActionTurn, actions: ClientAction[]): Promise<void>;
  now?(): number;
  /** The composer's ready uploads a turn refers to (none when absent). */
  uploadIds?(): TurnUploads;
}

/** The cores a turn reads and writes beside its own state. */
export interface TurnPeers {
  session: SessionCore;
  composer: ComposerCore;
  tasks: TaskPolling;
}

function isRetryablePostFailure(err: unknown): boolean {
  if (err instanceof ToolResultPendingError) return true;
  if (err instanceof ChatHttpError) return err.status >= 500;
  // A fetch that never got an answer; a failure of the page's own code is never posted again.
  return err instanceof NoAnswerError;
}

export class TurnRuns extends Store<RunState> {
  private readonly deps: TurnRunsDeps;
  private readonly session: SessionCore;
  private readonly composer: ComposerCore;
  private readonly tasks: TaskPolling;

  private generation = 0;
  private inFlight = false;
  private abort: AbortController | null = null;
  private answer = "";
  private pendingBreak = false;
  private readonly filter = new ToolMarkupFilter();
  private lastTextAt = 0;
  private lastSent = "";
  private stepCount = 0;
  /** The turn ended in a failure or a cut stream: its answer gets no "Done" record. */
  private turnFailed = false;
  // The service ended the turn with an error event: the answer shows it, and the turn is summed up as failed.
  private streamErrored = false;
  /** The conversation of a chat turn sent but not bound yet (its attachments are still being read). */
  private unboundSendChat: string | null = null;
  /** Per conversation, the results whose posts got no answer, in the order they were kept. */
  private readonly storedResults = new Map<string, StoredResult[]>();
  private readonly pendingPosts = new Map<string, string>();
  private readonly access: RunStateAccess;
  /** The voice conversation that speaks the answers, while the screen has one. */
  voice: TurnVoice | null = null;
  readonly stage: Stage;
  readonly conversations: Conversations;
  /** What the task and image turns are given of this run. */
  private readonly run: TaskRun & ImageRun;

  constructor(deps: TurnRunsDeps, peers: TurnPeers, initial: Partial<RunState> = {}) {
    super({
      busy: false,
      runChatId: null,
      activeChatId: (deps.newId ?? newUuid)(),
      messages: [],
      statusText: null,
      todos: [],
      activity: [],
      pollWaiting: false,
      pendingPermission: null,
      turnStartedAt: null,
      viewer: null,
      ...initial,
    });
    this.deps = deps;
    this.session = peers.session;
    this.composer = peers.composer;
    this.tasks = peers.tasks;
    const access = (this.access = { getState: this.getState, set: (patch) => this.set(patch) });
    this.stage = new Stage(access, this.composer, deps);
    this.conversations = new Conversations(
      {
        ...access,
        inFlight: () => this.inFlight,
        unboundSendChat: () => this.unboundSendChat,
        generation: () => this.generation,
        dropTurn: () => {
          this.generation++;
          this.abort?.abort();
          this.inFlight = false;
        },
        stopRun: () => this.stopRun(),
        forgetResults: (chatId) => (chatId === null ? this.storedResults.clear() : this.storedResults.delete(chatId)),
      },
      this.session,
      this.composer,
      this.stage,
      deps,
    );
    this.run = {
      ...access,
      generation: () => this.generation,
      nextGeneration: () => ++this.generation,
      replaceAbort: () => {
        this.abort?.abort();
        return (this.abort = new AbortController());
      },
      bindRun: (chatId) => this.bindRun(chatId),
      unbindRun: (succeeded) => this.unbindRun(succeeded),
      updateRunMessages: (fn) => this.updateRunMessages(fn),
      updateChatMessages: (chatId, fn) => this.updateChatMessages(chatId, fn),
      replaceLastAssistant: (message) => this.replaceLastAssistant(message),
      messagesOf: (chatId) => this.conversations.messagesOf(chatId),
      now: () => this.now(),
    };
  }

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  private t(): LocaleStrings {
    return this.deps.strings();
  }

  get currentGeneration(): number {
    return this.generation;
  }

  get isInFlight(): boolean {
    return this.inFlight;
  }

  get lastTextTime(): number {
    return this.lastTextAt;
  }

  /** The text of the last turn sent, for the agent-required notice's resend. */
  get lastSentText(): string {
    return this.lastSent;
  }

  /** Whether nothing holds a queued text back: no turn, no open question, dialog or re-authentication. */
  get readyForQueue(): boolean {
    return (
      !this.inFlight && !this.state.busy && this.state.pendingPermission === null && !this.stage.hasOpenDialogs && this.session.getState().banner !== "reauth"
    );
  }

  storedResultsFor(chatId: string): StoredResult[] {
    return this.storedResults.get(chatId) ?? [];
  }

  private keepResults(chatId: string, results: StoredResult[]): void {
    if (results.length) this.storedResults.set(chatId, [...this.storedResultsFor(chatId), ...results]);
  }

  dispose(): void {
    this.abort?.abort();
    this.dropListeners();
  }

  // ---- messages of the running turn ----------------------------------------------------------

  private updateRunMessages(fn: (messages: ChatMessage[]) => ChatMessage[]): void {
    this.conversations.updateRunMessages(fn);
  }

  private updateChatMessages(chatId: string, fn: (messages: ChatMessage[]) => ChatMessage[]): void {
    this.conversations.updateChatMessages(chatId, fn);
  }

  private updateLastAssistant(fn: (m: ChatMessage) => ChatMessage): void {
    this.updateRunMessages((messages) => {
      const i = messages.length - 1;
      if (i < 0 || messages[i].role !== "assistant") return messages;
      return [...messages.slice(0, i), fn(messages[i])];
    });
  }

  private replaceLastAssistant(message: ChatMessage): void {
    this.updateRunMessages((messages) => {
      const i = messages.length - 1;
      if (i >= 0 && messages[i].role === "assistant") return [...messages.slice(0, i), message];
      return [...messages, message];
    });
  }

  // ---- answer assembly -----------------------------------------------------------------------

  appendAnswerText(piece: string): void {
    const filtered = this.filter.push(piece);
    let next = filtered;
    if (filtered === "") {
      if (!/^\s+$/.test(piece) || this.filter.isHolding) return;
      next = piece;
    }
    this.joinToAnswer(next);
  }

  private joinToAnswer(next: string): void {
    const joined = joinAnswerPiece(this.answer, next, this.pendingBreak);
    if (joined.breakConsumed) this.pendingBreak = false;
    // The voice hears what the answer grew by, breaks put in between included, so a sentence end
    // followed by a new sentence is still cut into two.
    const added = joined.text.slice(this.answer.length);
    this.answer = joined.text;
    this.voice?.answerPiece(added);
    this.lastTextAt = this.now();
    const text = this.answer;
    this.updateLastAssistant((m) => ({ ...m, content: text }));
  }

  /** At the end of a stream: the beginning of a tag that never came is text after all. */
  private flushAnswerText(): void {
    const rest = this.filter.flush();
    if (rest) this.joinToAnswer(rest);
  }

  clearAnswerText(): void {
    this.answer = "";
    this.filter.reset();
    this.voice?.resetAnswer();
    this.updateLastAssistant((m) => ({ ...m, content: "" }));
  }

  private resetTurnState(): void {
    this.answer = "";
    this.pendingBreak = false;
    this.filter.reset();
    this.lastTextAt = 0;
    this.stepCount = 0;
    this.turnFailed = false;
    this.streamErrored = false;
    this.voice?.resetAnswer();
  }

  // ---- the turn ------------------------------------------------------------------------------

  private bindRun(chatId: string): void {
    this.inFlight = true;
    this.set({ busy: true, runChatId: chatId });
  }

  /** Lets go of the run; `succeeded` says whether a turn ended elsewhere may be reported as done. */
  private unbindRun(succeeded: boolean): void {
    const run = this.state.runChatId;
    this.inFlight = false;
    this.set({ busy: false, runChatId: null });
    if (succeeded && run !== null && run !== this.state.activeChatId) {
      this.deps.notify(this.t().backgroundTurnDone(this.session.titleOf(run)), "success");
    }
  }

  private locale(): ActivityLocale {
    return activityLocale(this.t().code);
  }

  /** Running items settle, and the list, the to-dos and the turn record go onto the answer. */
  private settleActivity(stopped: boolean): void {
    const endedAt = this.now();
    const activity = settleRunning(this.state.activity, stopped, endedAt, this.locale());
    const todos = this.state.todos;
    const startedAt = this.state.turnStartedAt ?? endedAt;
    const turn = { startedAt, endedAt, stopped, ...(this.streamErrored && !stopped ? { failed: true } : {}) };
    const failed = this.turnFailed && !stopped;
    this.set({ activity });
    this.updateLastAssistant((m) => ({ ...m, activity, ...(todos.length ? { todos } : {}), ...(failed ? {} : { turn }) }));
    const run = this.state.runChatId;
    if (run === null || !this.deps.saveActivityRecord) return;
    const record = recordOfLastAnswer(this.conversations.messagesOf(run));
    if (record) this.deps.saveActivityRecord(run, record);
  }

  /** Runs one turn; yields whether it started (a refused or unauthorised send did not). */
  async sendTurn(rawText: string, options: SendOptions = {}): Promise<boolean> {
    const t = this.t();
    const text = cleanAnswerText(rawText).trim();
    const uploads = this.deps.uploadIds?.() ?? { videoIds: [], transcriptionIds: [] };
    if (!text && !uploads.transcriptionIds.length) return false;
    if (this.inFlight) return false;
    if (!options.fromVoice && this.state.busy) return false;
    const direct = directChoiceFor(this.deps, options);
    this.lastSent = text;
    const token = await this.session.getTokenOrReauth(true);
    if (!token) {
      if (this.session.getState().banner !== "reauth") this.deps.notify(t.sessionExpired, "error");
      return false;
    }
    if (this.inFlight) return false;
    // A picture request that reads like a question goes out as chat.
    let imageMode = this.composer.getState().tools.image;
    if (imageMode && !options.resume && looksLikeChatNotImage(text)) {
      imageMode = false;
      this.composer.setTools((tools) => ({ ...tools, image: false }));
      this.deps.notify(t.imageModeSentAsChat, "success");
    }
    const chatId = this.state.activeChatId;
    this.storedResults.delete(chatId);
    this.deps.onTurnStart?.(chatId);
    // A turn of transcriptions alone has no text for a task or a picture: it goes out as chat.
    if (text && this.composer.getState().tools.task && !options.resume) return runTaskTurn(this.taskTurn(), text, chatId, token, options);
    if (text && imageMode && !options.resume)
      return runImageTurn({ run: this.run, stage: this.stage, session: this.session, deps: this.deps }, text, chatId, token, options);
    return this.runChatTurn(text, chatId, token, options, direct, uploads);
  }

  private taskTurn(): TaskTurnSources {
    return { run: this.run, session: this.session, tasks: this.tasks, deps: this.deps };
  }

  /** Answers a task card's request for approval; the card takes the service's answer and is followed again. Failures are passed on. */
  decideTask(taskId: string, decision: Decision | Record<string, Decision>): Promise<BackgroundTask> {
    return decideTask(this.taskTurn(), taskId, decision);
  }

  /** The name the service gives the user's agents; null when it gives none or cannot be asked. */
  taskAgentName(): Promise<string | null> {
    return taskAgentName(this.taskTurn());
  }

  private async runChatTurn(
    text: string,
    chatId: string,
    firstToken: string,
    options: SendOptions,
    direct: DirectTurnChoice | null = null,
    uploads: TurnUploads = { videoIds: [], transcriptionIds: [] },
  ): Promise<boolean> {
    const t = this.t();
    this.unboundSendChat = chatId;
    // The files are read before anything else happens: when they cannot be, nothing is sent and
    // they stay pending, so the user can send again or remove them.
    const files = await readTurnFiles({ composer: this.composer, runs: this.access, stage: this.stage, deps: this.deps, strings: t }, firstToken);
    if (!files) {
      this.unboundSendChat = null;
      this.deps.notify(attachmentTexts(t.code).attachmentsUnreadable, "error");
      return false;
    }
    if (files.files.length) this.composer.removeFiles(files.files);
    this.unboundSendChat = null;
    if (this.inFlight) return false;
    const agentTurn = this.composer.getState().agentMode || options.resume === true;
    this.bindRun(chatId);
    const gen = ++this.generation;
    this.resetTurnState();
    this.set({
      todos: [],
      activity: [],
      pollWaiting: false,
      turnStartedAt: this.now(),
      statusText: agentTurn ? t.workingOnTask : null,
    });
    this.composer.setAgentRequired(false);
    let history: ChatMessage[] = [];
    this.updateRunMessages((m) => {
      history = m;
      const badges = uploadBadges(uploads, this.t());
      const user: ChatMessage = { role: "user", content: text, ...(badges.length ? { attachments: badges } : {}) };
      return [...m, ...(options.fromVoice ? [] : [user]), { role: "assistant", content: "" }];
    });
    this.abort?.abort();
    const abort = (this.abort = new AbortController());
    const workspace = agentTurn && this.deps.workspaceFor ? await this.deps.workspaceFor(chatId).catch(() => null) : null;
    if (gen !== this.generation) return true;
    const params = chatRequest({
      text,
      chatId,
      signal: abort.signal,
      tools: this.composer.getState().tools,
      agentTurn,
      settings: this.deps.turnSettings?.() ?? NO_STORED_SETTINGS.forTurn(null),
      options,
      workspace,
      files,
      mapBrief: this.stage.mapBrief(),
      uploads,
      handlers: () => this.firstStreamHandlers(gen, chatId, abort.signal),
    });
    try {
      const handlers = () => this.firstStreamHandlers(gen, chatId, abort.signal);
      const answered = await answerDirectly(this.deps, direct, { signal: abort.signal, messages: history, text, files, handlers });
      if (!answered) {
        await sendWithRenewal((accessToken) => this.deps.sendChatMessage(params(accessToken)), firstToken, abort.signal, {
          renew: () => this.session.getTokenOrReauth(true),
          refused: () => {
            if (this.session.getState().banner !== "reauth") this.deps.notify(t.sessionExpired, "error");
          },
          // A turn stopped meanwhile is not sent again; one still going starts its answer afresh.
          again: () => {
            if (gen !== this.generation) return false;
            this.clearAnswerText();
            return true;
          },
        });
      }
      if (gen === this.generation) this.flushAnswerText();
    } catch (err) {
      if (gen === this.generation && !isAbort(err, abort.signal)) {
        if (err instanceof StreamCutError) this.reportStreamCut(gen, err);
        else {
          this.turnFailed = true;
          this.replaceLastAssistant({ role: "assistant", content: stripToolMarkup(this.failureText(err)), retryText: text });
        }
      }
    } finally {
      this.endTurn(gen);
    }
    return true;
  }

  // A turn that is still the current one lets go of the screen; the history is refreshed either way.
  private endTurn(gen: number): void {
    if (gen === this.generation) {
      this.set({ statusText: null, pollWaiting: false });
      this.settleActivity(false);
      this.unbindRun(!this.turnFailed);
    }
    void this.session.refreshHistory();
  }

  private failureText(err: unknown): string {
    const t = this.t();
    if (err instanceof NoAnswerError) return t.loginError("network");
    if (err instanceof ChatHttpError && err.status === 401) return t.sessionExpired;
    if (err instanceof ChatHttpError) return err.message || t.localExecutionFailed;
    if (err instanceof Error || (err && typeof err === "object")) return errorMessage(err) ?? t.localExecutionFailed;
    return t.requestFailed;
  }

  private addAgentStep(step: AgentStep): void {
    this.upsertActivity(agentStepItem(step, this.locale(), step.id ? 0 : ++this.stepCount, this.now()));
  }

  /** One place puts items in: a known id is replaced in its place and keeps its start. */
  private upsertActivity(entry: ActivityEntry): void {
    const known = this.state.activity.some((a) => a.id === entry.id);
    this.set({
      activity: known ? this.state.activity.map((a) => (a.id === entry.id ? { ...entry, startedAt: a.startedAt } : a)) : [...this.state.activity, entry],
    });
  }

  private baseHandlers(guard: () => boolean): ChatStreamHandlers {
    const t = () => this.t();
    return {
      onToken: (piece) => guard() && this.appendAnswerText(piece),
      onClearRestart: () => guard() && this.clearAnswerText(),
      onStageBreak: () => {
        if (guard()) this.pendingBreak = true;
      },
      onStatus: (text) => guard() && this.set({ statusText: text.trim() || t().workingOnTask }),
      onTodos: (todos) => guard() && this.set({ todos }),
      onFollowups: (followups) => guard() && this.updateLastAssistant((m) => ({ ...m, followups })),
      onQuestions: (questions) => guard() && this.updateLastAssistant((m) => ({ ...m, questions })),
      onAgentStep: (step) => guard() && this.addAgentStep(step),
      onPlanProgress: ({ step, total }) => guard() && this.set({ statusText: t().planStepLabel(step, total) }),
    };
  }

  private firstStreamHandlers(gen: number, chatId: string, signal: AbortSignal): ChatStreamHandlers {
    // The turn's abort ends this stream, so its handlers need no generation check.
    return joinHandlers(...this.featureBranches(), {
      ...this.baseHandlers(() => true),
      onError: (message) => {
        const content = stripToolMarkup(message);
        this.replaceLastAssistant({ role: "assistant", content });
        this.answer = content;
        this.streamErrored = true;
      },
      onMeta: (meta) => {
        if (meta.requires_agent === true && !this.composer.getState().agentMode) this.composer.setAgentRequired(true);
      },
      onMcpSync: (results) => {
        const notice = formatMcpSyncNotice({ results }, this.t().code);
        if (!notice) return;
        const toast = noticeToast(notice);
        this.deps.notify(toast.text, toast.tone);
      },
      onClientActions: (actions) => this.runClientActions(gen, chatId, signal, actions),
      ...this.documentHandlers(),
    });
  }

  /** The features' branches of a first stream, each answered by the feature's own core; later streams carry none of their events. */
  private featureBranches(): ChatStreamHandlers[] {
    const stage = this.stage;
    const turn = panelTurnOf(this.access, this.streamTurn(), () => stage.takeStage());
    return [voiceHandlers(() => this.voice), ...panelsWith(stage.panels).map(({ row, core }) => row.handlers(core, turn))];
  }

  /** Handlers of every later stream of the turn (the answers to tool results). */
  streamHandlersFor(gen: number, chatId: string, signal: AbortSignal): ChatStreamHandlers {
    const live = () => gen === this.generation;
    return {
      ...this.baseHandlers(live),
      onError: (message) => {
        if (!live()) return;
        this.appendAnswerText(`\n\n[${message}]`);
        this.streamErrored = true;
      },
      onClientActions: (actions) => this.runClientActions(gen, chatId, signal, actions),
      ...this.documentHandlers(),
    };
  }

  private documentHandlers(): ChatStreamHandlers {
    return this.stage.documentHandlers(this.streamTurn());
  }

  /** What the branches of a stream are given of the turn. */
  private streamTurn(): StreamTurn {
    return {
      upsertActivity: (entry) => this.upsertActivity(entry),
      updateLastAssistant: (fn) => this.updateLastAssistant(fn),
      locale: () => this.locale(),
      now: () => this.now(),
      notify: (text, tone) => this.deps.notify(text, tone),
      strings: () => this.t(),
    };
  }

  private actionTurn(gen: number, chatId: string, signal: AbortSignal): ActionTurn {
    return {
      generation: gen,
      chatId,
      signal,
      isLive: () => gen === this.generation,
      postResult: (actionId, outcome) => this.postResult(gen, chatId, signal, actionId, outcome),
      setPollWaiting: (waiting) => gen === this.generation && this.set({ pollWaiting: waiting }),
      setPermissionRequest: (request) => gen === this.generation && this.set({ pendingPermission: request }),
      isBusy: () => this.inFlight || this.state.busy,
      setStatus: (text) => gen === this.generation && this.set({ statusText: text }),
      statusText: () => this.state.statusText,
      upsertActivity: (entry) => gen === this.generation && this.upsertActivity(entry),
      appendParagraph: (text) => {
        if (gen !== this.generation) return;
        this.flushAnswerText();
        this.pendingBreak = true;
        this.joinToAnswer(text);
      },
      offerContinue: () => gen === this.generation && this.updateLastAssistant((m) => ({ ...m, followups: { continue: true, close: false, suggestions: [] } })),
    };
  }

  private async runClientActions(gen: number, chatId: string, signal: AbortSignal, actions: ClientAction[]): Promise<void> {
    if (gen !== this.generation) return;
    return this.deps.runClientActions(this.actionTurn(gen, chatId, signal), actions);
  }

  private async postWithRefresh(
    gen: number,
    chatId: string,
    signal: AbortSignal,
    actionId: string,
    outcome: { result?: unknown; error?: string },
  ): Promise<void> {
    const post = (accessToken: string | null) =>
      this.deps.postToolResult({
        sessionId: chatId,
        actionId,
        ...(outcome.error !== undefined ? { error: outcome.error } : { result: outcome.result }),
        accessToken,
        signal,
        handlers: this.streamHandlersFor(gen, chatId, signal),
      });
    this.pendingPosts.set(actionId, chatId);
    try {
      await sendWithRenewal(post, this.session.token, signal, { renew: () => this.session.getTokenOrReauth(true) });
    } finally {
      this.pendingPosts.delete(actionId);
    }
  }

  private async postResult(gen: number, chatId: string, signal: AbortSignal, actionId: string, unbounded: { result?: unknown; error?: string }): Promise<void> {
    const outcome = boundToolResult(unbounded);
    try {
      await this.postWithRefresh(gen, chatId, signal, actionId, outcome);
    } catch (err) {
      if (gen !== this.generation || isAbort(err, signal)) return;
      // Every result of a batch whose post failed is kept: the service waits for each of them.
      if (isRetryablePostFailure(err)) this.keepResults(chatId, [{ actionId, ...outcome }]);
      this.reportStreamCut(gen, err);
    }
  }

  reportStreamCut(gen: number, err: unknown): void {
    if (gen !== this.generation) return;
    const t = this.t();
    // The notice is the screen's own text: it goes past the markup filter, which may be holding back
    // the rest of a leaked block and would swallow it.
    this.flushAnswerText();
    this.turnFailed = true;
    this.pendingBreak = true;
    const failure = err instanceof StreamCutError || isAbort(err) ? "" : stripToolMarkup(this.failureText(err));
    this.joinToAnswer(failure ? `${failure} ${t.agentStreamCut}` : t.agentStreamCut);
    this.updateLastAssistant((m) => ({ ...m, followups: { continue: true, close: false, suggestions: [] } }));
  }

  // ---- follow-ups, Continue, retry -----------------------------------------------------------

  async sendFollowup(text: string): Promise<void> {
    if (this.inFlight || this.state.busy || !visibleText(text)) return;
    const t = this.t();
    const isContinue = text === t.continueTurnMessage || text === "Continue" || text === "Continúa";
    if (isContinue && this.storedResults.has(this.state.activeChatId)) return this.resumeStoredResult();
    await this.composer.sendComposerText(text, "", { resume: true });
  }

  async resumeStoredResult(): Promise<void> {
    const chatId = this.state.activeChatId;
    const stored = this.storedResultsFor(chatId);
    if (!stored.length || this.inFlight) return;
    this.storedResults.delete(chatId);
    // The answer goes on from this conversation's own last answer, not from whichever turn ran last.
    const lastAnswer = [...this.state.messages].reverse().find((m) => m.role === "assistant");
    this.answer = lastAnswer?.content ?? "";
    this.pendingBreak = false;
    this.turnFailed = false;
    this.streamErrored = false;
    this.filter.reset();
    this.bindRun(chatId);
    const gen = ++this.generation;
    this.abort?.abort();
    const abort = (this.abort = new AbortController());
    this.set({ statusText: this.t().workingOnTask });
    this.updateLastAssistant((m) => ({ ...m, followups: { continue: false, close: false, suggestions: [] } }));
    let posted = 0;
    try {
      for (const result of stored) {
        if (gen !== this.generation) break;
        const outcome = result.error !== undefined ? { error: result.error } : { result: result.result };
        await this.postWithRefresh(gen, chatId, abort.signal, result.actionId, outcome);
        posted++;
      }
      if (gen === this.generation) this.flushAnswerText();
    } catch (err) {
      if (gen === this.generation && !isAbort(err, abort.signal)) {
        // The one that failed waits again when it may still go through; those after it were not tried.
        const failed = stored[posted];
        const kept = [...(isRetryablePostFailure(err) ? [failed] : []), ...stored.slice(posted + 1)];
        const later = this.storedResultsFor(chatId);
        this.storedResults.delete(chatId);
        this.keepResults(chatId, [...kept, ...later]);
        this.reportStreamCut(gen, err);
      }
    } finally {
      this.endTurn(gen);
    }
  }

  async retryLastTurn(text: string): Promise<void> {
    if (this.inFlight || this.state.busy) return;
    let messages = this.state.messages;
    if (messages.length && messages[messages.length - 1].retryText !== undefined) messages = messages.slice(0, -1);
    for (let i = messages.length - 1; i >= 0; i--) {
      if (messages[i].role === "user") {
        messages = [...messages.slice(0, i), ...messages.slice(i + 1)];
        break;
      }
    }
    this.set({ messages });
    await this.composer.sendComposerText(text, text, {});
  }

  async closeTask(): Promise<void> {
    const chatId = this.state.activeChatId;
    const token = this.session.token;
    try {
      if (!token) throw new Error("no token");
      await this.deps.closeChatTask(chatId, token);
    } catch {
      this.deps.notify(this.t().followupsCloseFailed, "error");
      return;
    }
    this.updateChatMessages(chatId, (messages) => {
      for (let i = messages.length - 1; i >= 0; i--) {
        const f = messages[i].followups;
        if (f) return [...messages.slice(0, i), { ...messages[i], followups: { ...f, closed: true } as Followups }, ...messages.slice(i + 1)];
      }
      return messages;
    });
  }

  // ---- stop, Escape ------------------------------------------------------------------------

  stopRun(): void {
    if (!this.inFlight && !this.state.busy) return;
    const t = this.t();
    const run = this.state.runChatId;
    // Results still on their way for this run are withdrawn, so the service does not act on them.
    if (run !== null) {
      this.storedResults.delete(run);
      const token = this.session.token;
      if (token) {
        for (const [actionId, chatId] of this.pendingPosts) {
          if (chatId === run) void this.deps.cancelToolResult(chatId, actionId, token).catch(() => {});
        }
      }
    }
    // A new generation makes every late callback of the stopped run a no-op.
    this.generation++;
    this.abort?.abort();
    this.set({ pendingPermission: null, statusText: null, pollWaiting: false });
    // Messages queued behind the stopped run go back to the composer rather than being lost.
    this.composer.returnQueued(this.state.activeChatId);
    this.updateLastAssistant((m) => (visibleText(m.content) ? m : { ...m, content: t.chatStopped }));
    this.settleActivity(true);
    this.unbindRun(false);
    void this.session.refreshHistory();
  }

  /** Escape on the screen; `blocked` is true while a dialog, panel or window of its own is open. */
  handleEscape(blocked: boolean): boolean {
    const s = this.state;
    if (
      !s.busy ||
      s.pendingPermission !== null ||
      s.runChatId !== s.activeChatId ||
      blocked ||
      this.stage.hasOpenDialogs ||
      this.session.getState().banner === "reauth"
    )
      return false;
    this.stopRun();
    return true;
  }
}

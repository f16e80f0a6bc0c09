// The conversations of the chat screen: which one is shown, opening another, the one restored after a
// reload, a new chat, and the messages of a run that goes on in the background while another is
// shown (its stash). The list of conversations is the session's; this is the thread on the screen.

import type { SessionCore } from "./sessionCore";
import type { ComposerCore } from "./composerCore";
import { errorMessage, newUuid, type ChatMessage, type RunStateAccess } from "../records/runState";
import type { Stage } from "./stage";
import { withImageReadyText } from "../records/historyMapping";

export interface ConversationDeps {
  /** A conversation's stored messages; rejects when the service refused them. */
  loadMessages(accessToken: string | null, chatId: string): Promise<ChatMessage[]>;
  /** A new chat starts: the agent's per-turn undo starts afresh. */
  onNewChat?(): void;
  newId?(): string;
  /** The page's texts: an image turn's stored answer is shown in them. */
  strings(): { imageGenReady: string };
}

/** What the conversations need of the turn runs: the turn that runs in a conversation being left. */
export interface ConversationRuns extends RunStateAccess {
  /** A turn is bound to its conversation. */
  inFlight(): boolean;
  /** The conversation of a chat turn sent but not bound yet (its attachments are still being read). */
  unboundSendChat(): string | null;
  generation(): number;
  /** The shown turn is let go: its late callbacks do nothing and its requests end. */
  dropTurn(): void;
  stopRun(): void;
  /** The results kept for a resend go: a conversation's, or all with null. */
  forgetResults(chatId: string | null): void;
}

export class Conversations {
  private stash: { chatId: string; messages: ChatMessage[] } | null = null;

  constructor(
    private readonly runs: ConversationRuns,
    private readonly session: SessionCore,
    private readonly composer: ComposerCore,
    private readonly stage: Stage,
    private readonly deps: ConversationDeps,
  ) {}

  private newId(): string {
    return (this.deps.newId ?? newUuid)();
  }

  /** A conversation's messages: the screen's when it is shown, the stash's when its run goes on in the background. */
  messagesOf(chatId: string): ChatMessage[] {
    const s = this.runs.getState();
    return chatId === s.activeChatId ? s.messages : this.stash?.chatId === chatId ? this.stash.messages : [];
  }

  /** The running turn's messages change, on the screen or in the stash of a run in the background. */
  updateRunMessages(fn: (messages: ChatMessage[]) => ChatMessage[]): void {
    const s = this.runs.getState();
    const run = s.runChatId;
    if (run !== null && run !== s.activeChatId) {
      if (!this.stash || this.stash.chatId !== run) this.stash = { chatId: run, messages: [] };
      this.stash = { chatId: run, messages: fn(this.stash.messages) };
      return;
    }
    this.runs.set({ messages: fn(s.messages) });
  }

  updateChatMessages(chatId: string, fn: (messages: ChatMessage[]) => ChatMessage[]): void {
    const s = this.runs.getState();
    if (chatId === s.activeChatId) this.runs.set({ messages: fn(s.messages) });
    else if (this.stash?.chatId === chatId) this.stash = { chatId, messages: fn(this.stash.messages) };
  }

  private leaveConversation(): boolean {
    const s = this.runs.getState();
    const bound = (this.runs.inFlight() || s.busy) && s.runChatId !== null;
    if (bound) {
      if (s.runChatId === s.activeChatId) {
        this.stash = { chatId: s.activeChatId, messages: s.messages };
        void this.session.refreshHistory();
      }
      return true;
    }
    // A send still reading its attachments binds its run to this conversation later, so the run's
    // stash starts from the conversation's messages, not from nothing.
    const unbound = this.runs.unboundSendChat();
    if (unbound !== null && unbound === s.activeChatId) {
      this.stash = { chatId: s.activeChatId, messages: s.messages };
    }
    this.runs.dropTurn();
    this.runs.set({ busy: false, statusText: null, pollWaiting: false, todos: [], activity: [] });
    return false;
  }

  private async load(chatId: string): Promise<ChatMessage[]> {
    return withImageReadyText(await this.deps.loadMessages(this.session.token, chatId), this.deps.strings().imageGenReady);
  }

  async openConversation(chatId: string): Promise<void> {
    if (chatId === this.runs.getState().activeChatId) return;
    this.leaveConversation();
    const stash = this.stash?.chatId === chatId ? this.stash : null;
    this.composer.clearFiles();
    this.stage.closeConversationPanels();
    this.runs.set({ activeChatId: chatId, viewer: null, messages: stash ? stash.messages : [] });
    if (stash) {
      // While the run goes on its messages are the screen's again; once it ended the stash is spent.
      this.stash = null;
      return;
    }
    try {
      const loaded = await this.load(chatId);
      if (this.runs.getState().activeChatId === chatId && this.stash?.chatId !== chatId) this.runs.set({ messages: loaded });
    } catch (err) {
      // An unknown or unreachable conversation opens empty.
      console.warn("Load conversation failed:", err);
    }
  }

  /**
   * After a reload, the conversation shown before it: loaded once the token is there, and shown only
   * while it is still the one to show, the screen is empty and no turn has started. A conversation
   * the service does not know (404) is forgotten; other failures keep it for the next try.
   */
  async restoreConversation(chatId: string): Promise<void> {
    const state = () => this.runs.getState();
    const idle = () => !this.runs.inFlight() && !state().busy && this.runs.unboundSendChat() === null;
    if (state().activeChatId !== chatId || state().messages.length > 0 || !idle()) return;
    const gen = this.runs.generation();
    try {
      const loaded = await this.load(chatId);
      if (state().activeChatId === chatId && gen === this.runs.generation() && idle() && state().messages.length === 0) this.runs.set({ messages: loaded });
    } catch (err) {
      console.warn("Load conversation failed:", err);
      if (/\b404\b/.test(errorMessage(err) ?? "") && state().activeChatId === chatId && idle()) this.runs.set({ activeChatId: this.newId() });
    }
  }

  /** Stops the run of a conversation, when one goes; its cached messages stay. */
  stopRunOf(chatId: string): void {
    const s = this.runs.getState();
    if ((this.runs.inFlight() || s.busy) && s.runChatId === chatId) this.runs.stopRun();
  }

  /** A deleted conversation: its cached messages and stored results go. */
  forgetConversation(chatId: string): void {
    if (this.stash?.chatId === chatId) this.stash = null;
    this.runs.forgetResults(chatId);
  }

  startNewChat(): void {
    this.leaveConversation();
    this.stage.documents.reset();
    this.stage.resetSidePanels("conversation");
    // However the social panel was opened (the switch, a streamed draft, a saved one), the new
    // conversation starts without it, so the next answer's panel is the one that shows.
    this.stage.closeSidePanels();
    this.deps.onNewChat?.();
    this.composer.setComposer("");
    this.composer.clearFiles();
    this.runs.set({ activeChatId: this.newId(), messages: [], viewer: null });
  }

  /** Signing out: the run stops and this account's conversations leave the screen. */
  signOut(): void {
    this.runs.stopRun();
    this.stash = null;
    this.runs.forgetResults(null);
    // The stage belongs to the account too: the next one to sign in must not find its document,
    // picture, map or social drafts.
    this.stage.documents.reset();
    this.stage.resetSidePanels("account");
    this.stage.closeSidePanels();
    this.runs.set({ messages: [], activeChatId: this.newId(), viewer: null });
  }
}

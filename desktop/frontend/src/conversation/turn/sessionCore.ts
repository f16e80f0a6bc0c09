// The access token of the screen and what hangs on it: the reconnect banner with its retry
// schedule, the re-authentication sheet, and the list of conversations read with the token (read
// again whenever the token changes).

import { tokenSubject } from "../../account/jwt";
import type { GetAccessToken } from "../../account/session";
import type { LocaleStrings } from "../../i18n/types";
import { ReconnectSchedule } from "../../reconnect/reconnect";
import type { ConversationSummary } from "../records/historyRequests";
import { Store } from "../../service/store";

export type Banner = null | "reconnecting" | "reauth";

export interface SessionState {
  token: string | null;
  banner: Banner;
  reauthEmail: string;
  conversations: ConversationSummary[];
  /** A list request is on its way. */
  historyLoading: boolean;
  /**
   * A list has been read and taken since the sign-in. Later reads (every token renewal brings one)
   * replace it in place: only the reads before it show that the list is loading.
   */
  historyLoaded: boolean;
}

/** The list's first read since the sign-in is on its way: the sidebar shows placeholder rows only then. */
export const historyFirstLoading = (s: SessionState): boolean => s.historyLoading && !s.historyLoaded;

export interface SessionDeps {
  getAccessToken: GetAccessToken;
  listConversations(accessToken: string): Promise<ConversationSummary[]>;
  /** Deletes a conversation on the service; a refusal rejects. */
  deleteConversation(accessToken: string, id: string): Promise<void>;
  strings(): LocaleStrings;
  /** The e-mail of the signed-in account (the cached profile's), for the re-authentication form. */
  accountEmail(): string;
}

export class SessionCore extends Store<SessionState> {
  private readonly reconnect: ReconnectSchedule;
  private disposed = false;
  /** Who was signed in when the service rejected the session: a sign-in as someone else resets the window. */
  private rememberedSubject: string | null = null;
  /** Moves on with every list request, delete and sign-out, so only a list read after all of them is taken. */
  private listGeneration = 0;
  /** The newest list request: the loading flag is its to clear, whether or not its list is taken. */
  private listRequests = 0;

  constructor(
    private readonly deps: SessionDeps,
    initial: Partial<SessionState> = {},
  ) {
    super({ token: null, banner: null, reauthEmail: "", conversations: [], historyLoading: false, historyLoaded: false, ...initial });
    this.reconnect = new ReconnectSchedule(async () => {
      const token = await this.getTokenOrReauth(true);
      return token !== null || this.state.banner !== "reconnecting";
    });
  }

  protected override set(patch: Partial<SessionState>): void {
    const before = this.state.banner;
    if (patch.banner !== undefined && patch.banner !== before) {
      if (patch.banner === "reconnecting") this.reconnect.start();
      else this.reconnect.stop();
    }
    const tokenBefore = this.state.token;
    super.set(patch);
    if (patch.token !== undefined && patch.token !== tokenBefore) {
      if (patch.token === null) {
        this.listGeneration++;
        if (this.state.conversations.length || this.state.historyLoading || this.state.historyLoaded)
          super.set({ conversations: [], historyLoading: false, historyLoaded: false });
      } else {
        void this.refreshHistory();
      }
    }
  }

  get token(): string | null {
    return this.state.token;
  }

  async getTokenOrReauth(force: boolean): Promise<string | null> {
    let result = await this.deps.getAccessToken(force);
    if (!result.token && result.status === "offline" && force) result = await this.deps.getAccessToken(false);
    if (result.token) {
      this.set({ token: result.token, ...(this.state.banner === "reconnecting" ? { banner: null } : {}) });
      return result.token;
    }
    if (this.state.token === null) return null;
    if (result.status === "offline") {
      if (this.state.banner !== "reauth") this.set({ banner: "reconnecting" });
      return null;
    }
    if (this.state.banner !== "reauth") {
      this.rememberedSubject = tokenSubject(this.state.token);
      this.set({ banner: "reauth", reauthEmail: this.deps.accountEmail() });
    }
    return null;
  }

  /** Whether a new token is the user whose session was rejected (false when nobody was remembered). */
  isSameUser(token: string): boolean {
    return this.rememberedSubject !== null && tokenSubject(token) === this.rememberedSubject;
  }

  /** Whether a new token belongs to another user than the one whose session was rejected. */
  isOtherUser(token: string): boolean {
    return this.rememberedSubject !== null && tokenSubject(token) !== this.rememberedSubject;
  }

  /** The browser says the network is back. */
  online(): void {
    this.reconnect.online();
  }

  /** At start, the stored token stands for the session until its renewal answers. */
  setStoredToken(token: string): void {
    if (this.state.token === null) this.set({ token });
  }

  /** A sign-in (first or again) produced a token. */
  signedIn(token: string): void {
    this.rememberedSubject = null;
    this.set({ token, banner: null });
  }

  signOut(): void {
    this.rememberedSubject = null;
    this.set({ token: null, banner: null, reauthEmail: "", conversations: [] });
  }

  async refreshHistory(): Promise<void> {
    const token = this.state.token;
    if (!token) return;
    const gen = ++this.listGeneration;
    const request = ++this.listRequests;
    this.set({ historyLoading: true });
    let list: ConversationSummary[] | null = null;
    try {
      list = await this.deps.listConversations(token);
    } catch (err) {
      // The list stays as it was; the next refresh tries again.
      console.warn("Chat history refresh failed:", err);
    }
    if (this.disposed) return;
    const patch: Partial<SessionState> = {};
    if (list && gen === this.listGeneration) {
      patch.conversations = list;
      // Only a list taken counts: one read for a token since replaced, or before a sign-out, shows nothing.
      if (!this.state.historyLoaded) patch.historyLoaded = true;
    }
    if (request === this.listRequests && this.state.historyLoading) patch.historyLoading = false;
    if (Object.keys(patch).length) this.set(patch);
  }

  isListed(id: string): boolean {
    return this.state.conversations.some((c) => c.id === id);
  }

  /**
   * The entry leaves the list at once and the service is asked to delete it; a refusal puts it back
   * where it was and rejects. Without a token nothing happens.
   */
  async deleteConversationById(id: string): Promise<void> {
    const token = this.state.token;
    if (!token) return;
    const before = this.state.conversations;
    const at = before.findIndex((c) => c.id === id);
    if (at >= 0) this.set({ conversations: before.filter((c) => c.id !== id) });
    // A list answer already on its way was read before the delete: it is not taken, and nothing is
    // loading any more that the list shown is waiting for.
    this.listGeneration++;
    if (this.state.historyLoading) this.set({ historyLoading: false });
    try {
      await this.deps.deleteConversation(token, id);
    } catch (err) {
      console.warn("Delete conversation failed:", err);
      if (at >= 0 && !this.disposed && !this.isListed(id)) {
        const list = [...this.state.conversations];
        list.splice(Math.min(at, list.length), 0, before[at]);
        this.set({ conversations: list });
      }
      throw err;
    }
  }

  titleOf(chatId: string): string | undefined {
    const c = this.state.conversations.find((x) => x.id === chatId);
    if (!c) return undefined;
    const title = c.title.trim();
    if (title && title !== "Untitled" && title !== this.deps.strings().chatsUntitled) return title;
    return c.preview.trim() || undefined;
  }

  dispose(): void {
    this.disposed = true;
    this.reconnect.stop();
    this.dropListeners();
  }
}

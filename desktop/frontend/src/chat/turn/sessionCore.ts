// The access token of the screen and what hangs on it: the reconnect banner with its retry
// schedule, the re-authentication sheet, and the list of conversations read with the token.

import { tokenSubject } from "../../account/jwt";
import type { GetAccessToken } from "../../account/session";
import type { LocaleStrings } from "../../i18n/types";
import { ReconnectSchedule } from "../reconnect";
import type { HistoryItem } from "../turnClients";
import { Store } from "./store";

export type Banner = null | "reconnecting" | "reauth";

export interface SessionState {
  token: string | null;
  banner: Banner;
  reauthEmail: string;
  conversations: HistoryItem[];
}

export interface SessionDeps {
  getAccessToken: GetAccessToken;
  listConversations(accessToken: string | null): Promise<HistoryItem[]>;
  strings(): LocaleStrings;
  /** The e-mail of the signed-in account (the cached profile's), for the re-authentication form. */
  accountEmail(): string;
}

export class SessionCore extends Store<SessionState> {
  private readonly reconnect: ReconnectSchedule;
  private disposed = false;
  /** Who was signed in when the service rejected the session: a sign-in as someone else resets the window. */
  private rememberedSubject: string | null = null;

  constructor(private readonly deps: SessionDeps, initial: Partial<SessionState> = {}) {
    super({ token: null, banner: null, reauthEmail: "", conversations: [], ...initial });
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
    super.set(patch);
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
    void this.refreshHistory();
  }

  signOut(): void {
    this.rememberedSubject = null;
    this.set({ token: null, banner: null, reauthEmail: "", conversations: [] });
  }

  async refreshHistory(): Promise<void> {
    const token = this.state.token;
    if (!token) return;
    try {
      const list = await this.deps.listConversations(token);
      if (!this.disposed) this.set({ conversations: list });
    } catch {
      // The list stays as it was; the next refresh tries again.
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

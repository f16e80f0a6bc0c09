// Which conversation the window shows, kept for the window's session: a reload opens it again, a
// restart does not. Storage failures are ignored.
export const ACTIVE_CONVERSATION_KEY = "norwenthal.active_conversation_id";

export interface ActiveConversationStore {
  read(): string;
  write(id: string): void;
}

export function sessionActiveConversation(storage: () => Storage | undefined = () => globalThis.sessionStorage): ActiveConversationStore {
  return {
    read() {
      try {
        return storage()?.getItem(ACTIVE_CONVERSATION_KEY)?.trim() ?? "";
      } catch {
        return "";
      }
    },
    write(id) {
      try {
        const trimmed = id.trim();
        if (trimmed) storage()?.setItem(ACTIVE_CONVERSATION_KEY, trimmed);
        else storage()?.removeItem(ACTIVE_CONVERSATION_KEY);
      } catch {
        // The next reload starts a new chat instead.
      }
    },
  };
}

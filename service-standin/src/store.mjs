// Conversations as the service keeps them, per signed-in user: one user never sees another's.

const TITLE_CHARS = 60;
const PREVIEW_CHARS = 120;

export class ConversationStore {
  constructor() {
    this.byUser = new Map();
  }

  #conversations(user) {
    let map = this.byUser.get(user);
    if (!map) this.byUser.set(user, (map = new Map()));
    return map;
  }

  get(user, id) {
    return this.#conversations(user).get(id) ?? null;
  }

  ensure(user, id, firstMessage, now = Date.now()) {
    const map = this.#conversations(user);
    let c = map.get(id);
    if (!c) {
      const title = String(firstMessage ?? "").replace(/\s+/g, " ").trim().slice(0, TITLE_CHARS) || "Untitled";
      c = { id, title, created_at: now, updated_at: now, messages: [] };
      map.set(id, c);
    }
    return c;
  }

  append(user, id, message, now = Date.now()) {
    const c = this.get(user, id);
    if (!c) return;
    c.messages.push({ role: message.role, content: message.content, attachments: message.attachments ?? [] });
    c.updated_at = Math.max(now, c.updated_at + 1);
  }

  list(user, limit) {
    return [...this.#conversations(user).values()]
      .sort((a, b) => b.updated_at - a.updated_at)
      .slice(0, limit)
      .map((c) => {
        const last = c.messages[c.messages.length - 1];
        return {
          conversation_id: c.id,
          title: c.title,
          preview: last ? String(last.content).replace(/\s+/g, " ").trim().slice(0, PREVIEW_CHARS) : "",
          updated_at: c.updated_at,
          created_at: c.created_at,
          message_count: c.messages.length,
        };
      });
  }

  remove(user, id) {
    return this.#conversations(user).delete(id);
  }
}

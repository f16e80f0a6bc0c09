// The conversation history: the list of a user's conversations, one conversation's messages, and a
// delete (refused on request, for the clients' refusal paths).
import { HttpError, limitOf } from "./requests.mjs";

export function historyAnswer(method, path, { user, url, store, refused }) {
  const history = /^\/api\/norwenthal\/conversations(?:\/([^/]+)(\/messages)?)?$/.exec(path);
  if (history) {
    const id = history[1] === undefined ? null : decodeURIComponent(history[1]);
    if (id === null && method === "GET") {
      return { status: 200, body: { items: store.list(user, limitOf(url, 30, 100)), nextCursor: null } };
    }
    if (id !== null && history[2] && method === "GET") {
      const c = store.get(user, id);
      if (!c) throw new HttpError(404, "Conversation not found");
      return { status: 200, body: { items: c.messages.slice(-limitOf(url, 200, 1000)) } };
    }
    if (id !== null && !history[2] && method === "DELETE") {
      if (refused("delete")) throw new HttpError(503, "Service unavailable");
      if (!store.remove(user, id)) throw new HttpError(404, "Conversation not found");
      return { status: 204 };
    }
    throw new HttpError(405, "Method not allowed");
  }
  return null;
}

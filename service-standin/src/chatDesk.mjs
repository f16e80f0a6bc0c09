// The chat itself: a turn's stream as its scenario scripts it, the tool results that continue it (the
// first answer replayed to a retry), a cancelled action, a closed task, and the one assistant message
// per turn the history shows.
import { chooseScenario, toolResultAnswer } from "./scenarios.mjs";
import { isFailure, sendFailure, sendStream } from "./sse.mjs";
import { HttpError, ownBaseUrl, readJson, requireId } from "./requests.mjs";

// An answer the area wrote itself: a stream, or a scripted failure.
const STREAMED = { streamed: true };

/** `state` is the stand-in's record of what was posted; `refused(kind)` says whether to refuse the next of a kind. */
export function chatDesk({ scenarios, store, travel, state, log, refused }) {
  // One assistant message per turn, as the user saw it: the text of the chat stream and of every
  // tool-result continuation after it, the documents it streamed and the questions it asked last.
  const turnAnswers = new Map();
  function keepAnswer(user, sessionId, sent, text, { newTurn }) {
    const key = `${user}|${sessionId}`;
    if (newTurn) turnAnswers.delete(key);
    const attachments = [];
    for (const e of sent) {
      if (e?.type === "document_start" && typeof e.doc_id === "string" && !attachments.some((a) => a.id === e.doc_id)) {
        attachments.push({ kind: "document", id: e.doc_id, ...(typeof e.title === "string" && e.title ? { title: e.title } : {}) });
      }
    }
    const asked = sent.filter((e) => e?.type === "questions" && Array.isArray(e.questions)).at(-1);
    if (asked) attachments.push({ kind: "questions", questions: asked.questions });
    if (!text && !attachments.length) return;
    const kept = turnAnswers.get(key);
    if (kept && store.extend(user, sessionId, kept, text, attachments)) return;
    const added = store.append(user, sessionId, { role: "assistant", content: text, attachments });
    if (added) turnAnswers.set(key, added);
  }

  async function chat(req, res, user) {
    const body = await readJson(req);
    const sessionId = requireId(body, "session_id");
    if (typeof body.message !== "string") throw new HttpError(422, "message must be a text");
    const scenario = chooseScenario(scenarios, req.headers["x-standin-scenario"], body.message);
    log(`chat ${sessionId} -> ${scenario.name}`);
    state.chatPosts.push({
      session_id: sessionId,
      message: body.message,
      agent_mode: body.agent_mode === true,
      agent_profile: body.agent_profile ?? null,
      context_span: body.context_span ?? null,
      effort_level: body.effort_level ?? null,
      client_context: body.client_context ?? null,
      file_context: typeof body.file_context === "string" ? body.file_context : null,
      images: Array.isArray(body.images) ? body.images : [],
      from_voice: body.from_voice === true,
      video_ids: Array.isArray(body.video_ids) ? body.video_ids : [],
      transcription_ids: Array.isArray(body.transcription_ids) ? body.transcription_ids : [],
    });
    const answer = scenario.chat;
    if (isFailure(answer)) return sendFailure(res, answer);
    store.ensure(user, sessionId, body.message);
    store.append(user, sessionId, { role: "user", content: body.message });
    const vars = { message: body.message, session_id: sessionId, base_url: ownBaseUrl(req) };
    const events = (answer.events ?? []).map((e) => travel.expand(e));
    const { sent, text } = await sendStream(res, events, { vars, end: answer.end, delayMs: answer.delay_ms });
    for (const event of sent) {
      if (event?.type === "client_action_required" && typeof event.action_id === "string") {
        state.actionScenarios.set(`${user}|${sessionId}|${event.action_id}`, scenario.name);
      }
    }
    keepAnswer(user, sessionId, sent, text, { newTurn: true });
  }

  async function toolResult(req, res, user) {
    const body = await readJson(req);
    const sessionId = requireId(body, "session_id");
    const actionId = requireId(body, "action_id");
    const key = `${user}|${sessionId}|${actionId}`;
    let record = state.toolResults.get(key);
    if (!record) state.toolResults.set(key, (record = { attempts: 0, accepted: null }));
    const attempt = record.attempts++;
    const post = { session_id: sessionId, action_id: actionId, result: body.result ?? null, error: body.error ?? null, status: 200 };
    state.toolResultPosts.push(post);

    // The client retries: a result already taken is answered with the replay of the first answer.
    if (record.accepted) {
      post.status = "replay";
      return sendStream(res, [{ type: "tool_result_replay" }, ...record.accepted, "[DONE]"]);
    }
    const scenario = scenarios.get(state.actionScenarios.get(key)) ?? chooseScenario(scenarios, req.headers["x-standin-scenario"], "");
    const answer = toolResultAnswer(scenario, actionId, attempt);
    log(`tool-result ${sessionId}/${actionId} #${attempt} -> ${scenario.name}`);
    if (isFailure(answer)) {
      post.status = answer.status;
      return sendFailure(res, answer);
    }
    if (answer.replay) {
      post.status = answer.replay;
      return sendStream(res, [{ type: "tool_result_replay" }, { type: `tool_result_${answer.replay}` }, "[DONE]"]);
    }
    const vars = { session_id: sessionId, action_id: actionId };
    const { sent, text } = await sendStream(res, answer.events ?? [], { vars, end: answer.end, delayMs: answer.delay_ms });
    record.accepted = sent.filter((e) => e !== "[DONE]");
    for (const event of sent) {
      if (event?.type === "client_action_required" && typeof event.action_id === "string") {
        state.actionScenarios.set(`${user}|${sessionId}|${event.action_id}`, scenario.name);
      }
    }
    keepAnswer(user, sessionId, sent, text, { newTurn: false });
  }

  async function answer(method, p, { user, req, res }) {
    const post = method === "POST";
    if (post && p === "/api/chat") return (await chat(req, res, user), STREAMED);
    if (post && p === "/api/chat/tool-result") return (await toolResult(req, res, user), STREAMED);
    if (post && p === "/api/chat/tool-result/cancel") {
      const body = await readJson(req);
      state.cancels.push({ session_id: requireId(body, "session_id"), action_id: requireId(body, "action_id") });
      return { status: 200, body: { ok: true } };
    }
    if (post && p === "/api/chat/close-task") {
      const body = await readJson(req);
      if (refused("closeTask")) throw new HttpError(503, "Service unavailable");
      const sessionId = requireId(body, "session_id");
      if (!store.get(user, sessionId)) throw new HttpError(404, "Conversation not found");
      state.closedTasks.push(sessionId);
      return { status: 200, body: { ok: true } };
    }
    return null;
  }

  return {
    answer,
    /** After an image turn the turn's last answer is no longer the conversation's last: nothing extends it. */
    forgetAnswer: (user, sessionId) => turnAnswers.delete(`${user}|${sessionId}`),
  };
}

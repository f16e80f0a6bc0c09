// The task turn: the text goes to a background agent of the service instead of the chat, and the
// task's card joins the conversation and is followed until the task ends. The approval dialog answers
// a card's requests through the same core.

import { agentErrorText, hasAgentErrorText } from "../../account/agentErrors";
import { isConflict } from "../../account/tasks/taskTexts";
import {
  agentText,
  isPendingAction,
  newIdempotencyKey,
  overviewName,
  type AgentAction,
  type BackgroundTask,
  type Decision,
} from "../../account/backgroundAgents";
import { findTaskAwaitingApproval, type TaskCard } from "../../account/taskApproval";
import type { LocaleStrings } from "../../i18n/types";
import type { SendOptions } from "./composerCore";
import type { ChatMessage, RunState } from "../records/runState";
import type { SessionCore } from "./sessionCore";
import type { TaskPolling, TaskTurnClient } from "./taskPolling";

/** What a task turn needs of the screen's services. */
export interface TaskTurnDeps {
  createBackgroundAgentClient(accessToken: string | null): TaskTurnClient;
  /** The background model chosen in the account; "default" when none. */
  backgroundModel?(): string;
  /** The key a task submit goes with; the agents' client's own form by default. */
  newIdempotencyKey?(): string;
  notify(text: string, tone: "success" | "error" | "info"): void;
  strings(): LocaleStrings;
}

/** What a task turn reads and writes of the turn's run. */
export interface TaskRun {
  getState(): RunState;
  generation(): number;
  bindRun(chatId: string): void;
  /** Lets go of the run; `succeeded` says whether a turn ended elsewhere may be reported as done. */
  unbindRun(succeeded: boolean): void;
  updateRunMessages(fn: (messages: ChatMessage[]) => ChatMessage[]): void;
  updateChatMessages(chatId: string, fn: (messages: ChatMessage[]) => ChatMessage[]): void;
  messagesOf(chatId: string): ChatMessage[];
}

export interface TaskTurnSources {
  run: TaskRun;
  session: Pick<SessionCore, "getTokenOrReauth" | "refreshHistory">;
  tasks: TaskPolling;
  deps: TaskTurnDeps;
}

export async function runTaskTurn(src: TaskTurnSources, text: string, chatId: string, token: string, options: SendOptions): Promise<boolean> {
  const { run, deps } = src;
  const t = deps.strings();
  // A task turn does not move the generation on; a stop does, and then this turn lets go of nothing.
  const gen = run.generation();
  run.bindRun(chatId);
  if (!options.fromVoice) run.updateRunMessages((m) => [...m, { role: "user", content: text }]);
  let started = false;
  try {
    const model = deps.backgroundModel?.() ?? "default";
    const client = deps.createBackgroundAgentClient(token);
    const answer = await client.submit(
      { instruction: text, when: "now", agentId: model === "default" ? null : model, conversationId: chatId },
      (deps.newIdempotencyKey ?? newIdempotencyKey)(),
    );
    if (answer.lane === "schedule") {
      deps.notify(t.requestFailed, "error");
    } else if (answer.task) {
      started = true;
      const task = answer.task;
      const card: BackgroundTask = { id: task.id, status: task.status, result: task.result, actions: task.actions };
      // The task exists on the service even when the turn was stopped meanwhile, so its card joins
      // its own conversation; only a newer turn running there keeps it out of that turn's answer.
      if (gen === run.generation() || run.getState().runChatId !== chatId) {
        run.updateChatMessages(chatId, (m) => [...m, { role: "assistant", content: "", taskCard: card }]);
        src.tasks.follow(client, task.id, card.status, (fresh) => replaceTaskCard(src, chatId, fresh));
      }
      if (answer.chat_saved === false) deps.notify(t.taskChatNotSaved, "info");
      else void src.session.refreshHistory();
    }
  } catch (err) {
    // A failure the service named gets the agents' text for its code; anything else is a plain failure.
    const code = (err as { code?: unknown })?.code;
    deps.notify(typeof code === "string" && hasAgentErrorText(code) ? agentErrorText(code, t.code) : t.requestFailed, "error");
  } finally {
    if (gen === run.generation()) run.unbindRun(started);
  }
  return true;
}

/** Answers a task card's request for approval; the card takes the service's answer and is followed again. Failures are passed on. */
export async function decideTask(src: TaskTurnSources, taskId: string, decision: Decision | Record<string, Decision>): Promise<BackgroundTask> {
  const { tasks, deps } = src;
  const token = await src.session.getTokenOrReauth(false);
  if (!token) throw new Error("no token");
  const chatId = src.run.getState().activeChatId;
  const client = deps.createBackgroundAgentClient(token);
  const follow = (card: BackgroundTask) => tasks.follow(client, card.id, card.status, (fresh) => replaceTaskCard(src, chatId, fresh));
  // A poll sent before the decision answers the state from before it: the card would come back
  // waiting and ask again, so the polling pauses until the decision is known.
  const wasFollowed = tasks.isFollowing(taskId);
  tasks.pause(taskId);
  let task: BackgroundTask;
  try {
    task = await client.decide(taskId, decision);
  } catch (err) {
    // The task moved on elsewhere: a card loaded from history is followed by no one, so it is
    // brought up to date here, or the dialog and the held queue would wait on it for ever.
    const fresh = isConflict(err) ? await client.task(taskId).catch(() => null) : null;
    if (fresh) {
      const card: BackgroundTask = { id: fresh.id ?? taskId, status: fresh.status, result: fresh.result, actions: fresh.actions };
      replaceTaskCard(src, chatId, card);
      follow(card);
    } else if (wasFollowed) {
      const card = findTaskCard(src, chatId, taskId);
      if (card) follow(card);
    }
    throw err;
  }
  const card: BackgroundTask = { id: task.id ?? taskId, status: task.status, result: task.result, actions: task.actions };
  replaceTaskCard(src, chatId, card);
  follow(card);
  // The dialog closes with the last pending action, so the confirmation is a notice.
  const pending = Array.isArray(task.actions) && (task.actions as AgentAction[]).some(isPendingAction);
  if (!pending) deps.notify(agentText(deps.strings().code, "approval.saved"), "success");
  return task;
}

/** The name the service gives the user's agents; null when it gives none or cannot be asked. */
export async function taskAgentName(src: TaskTurnSources): Promise<string | null> {
  const token = await src.session.getTokenOrReauth(false);
  if (!token) return null;
  try {
    return overviewName((await src.deps.createBackgroundAgentClient(token).overview?.()) ?? null);
  } catch {
    return null;
  }
}

function findTaskCard(src: TaskTurnSources, chatId: string, taskId: string): BackgroundTask | null {
  return src.run.messagesOf(chatId).find((m) => m.taskCard?.id === taskId)?.taskCard ?? null;
}

function replaceTaskCard(src: TaskTurnSources, chatId: string, card: BackgroundTask): void {
  src.tasks.markReplaced(card.id);
  src.run.updateChatMessages(chatId, (messages) => messages.map((m) => (m.taskCard?.id === card.id ? { ...m, taskCard: card } : m)));
}

/** The id of the background task that waits for the user's approval, read once per message list. */
const awaitingTaskIds = new WeakMap<readonly ChatMessage[], string | null>();
export function selectTaskAwaitingApproval(state: { messages: readonly ChatMessage[] }): string | null {
  let id = awaitingTaskIds.get(state.messages);
  if (id === undefined) {
    id = findTaskAwaitingApproval(state.messages as readonly { taskCard?: TaskCard | null }[])?.id ?? null;
    awaitingTaskIds.set(state.messages, id);
  }
  return id;
}

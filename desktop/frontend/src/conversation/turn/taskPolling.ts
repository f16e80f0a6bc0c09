// Background tasks that a task turn handed to an agent of the service: each card's state is asked
// for every few seconds until the task finished, failed or was cancelled.

import type { BackgroundAgentClient, BackgroundTask } from "../../account/backgroundAgents";
import { Store } from "../../service/store";

/** What a task turn uses of the background agents' client; the approval dialog answers through `decide`. */
export type TaskTurnClient = Pick<BackgroundAgentClient, "submit" | "task" | "decide"> & Partial<Pick<BackgroundAgentClient, "overview">>;

export const TASK_POLL_MS = 4_000;
const FINISHED_TASK = new Set(["completed", "failed", "cancelled"]);

export interface TaskPollingState {
  /** Ids of the tasks whose state is being followed. */
  polling: string[];
}

export class TaskPolling extends Store<TaskPollingState> {
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  // Raised whenever a task's card gets a newer state from elsewhere (a decision, a reload): a poll
  // that started before then answers an older state and must not overwrite the card.
  private readonly epochs = new Map<string, number>();
  private disposed = false;

  constructor() {
    super({ polling: [] });
  }

  /** Whether a poll of the task is scheduled. */
  isFollowing(taskId: string): boolean {
    return this.timers.has(taskId);
  }

  /** The task's card got a newer state: answers of polls already sent are stale. */
  markReplaced(taskId: string): void {
    this.epochs.set(taskId, (this.epochs.get(taskId) ?? 0) + 1);
  }

  /** Stops the task's scheduled poll and makes the answers of polls already sent stale. */
  pause(taskId: string): void {
    this.markReplaced(taskId);
    const timer = this.timers.get(taskId);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(taskId);
  }

  /** Follows a task until it ends; every fresh card goes to `onCard`. One poller per task: a new
   * call replaces the one before it. */
  follow(client: TaskTurnClient, taskId: string, status: string | undefined, onCard: (card: BackgroundTask) => void): void {
    this.pause(taskId);
    if (this.disposed || (status && FINISHED_TASK.has(status))) {
      this.forget(taskId);
      return;
    }
    const timer = setTimeout(async () => {
      this.timers.delete(taskId);
      const epoch = this.epochs.get(taskId);
      let task: BackgroundTask;
      try {
        task = await client.task(taskId);
      } catch {
        if (this.epochs.get(taskId) === epoch) this.follow(client, taskId, status, onCard);
        return;
      }
      if (this.disposed || this.epochs.get(taskId) !== epoch) return;
      const card: BackgroundTask = { id: task.id, status: task.status, result: task.result, actions: task.actions };
      onCard(card);
      this.follow(client, taskId, card.status, onCard);
    }, TASK_POLL_MS);
    this.timers.set(taskId, timer);
    if (!this.state.polling.includes(taskId)) this.set({ polling: [...this.state.polling, taskId] });
  }

  private forget(taskId: string): void {
    if (this.state.polling.includes(taskId)) this.set({ polling: this.state.polling.filter((id) => id !== taskId) });
  }

  dispose(): void {
    this.disposed = true;
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
    this.dropListeners();
  }
}

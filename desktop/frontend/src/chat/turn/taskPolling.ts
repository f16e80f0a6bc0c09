// Background tasks that a task turn handed to an agent of the service: each card's state is asked
// for every few seconds until the task finished, failed or was cancelled.

import type { BackgroundTask } from "../../account/backgroundAgents";
import type { TaskTurnClient } from "./turnRuns";
import { Store } from "./store";

export const TASK_POLL_MS = 4_000;
const FINISHED_TASK = new Set(["completed", "failed", "cancelled"]);

export interface TaskPollingState {
  /** Ids of the tasks whose state is being followed. */
  polling: string[];
}

export class TaskPolling extends Store<TaskPollingState> {
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private disposed = false;

  constructor() {
    super({ polling: [] });
  }

  /** Follows a task until it ends; every fresh card goes to `onCard`. */
  follow(client: TaskTurnClient, taskId: string, status: string | undefined, onCard: (card: BackgroundTask) => void): void {
    if (this.disposed || (status && FINISHED_TASK.has(status))) {
      this.forget(taskId);
      return;
    }
    const timer = setTimeout(async () => {
      this.timers.delete(taskId);
      let task: BackgroundTask;
      try {
        task = await client.task(taskId);
      } catch {
        this.follow(client, taskId, status, onCard);
        return;
      }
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

// The per-turn undo of the agent's changes: a back-end snapshot of a file before it is written (and
// the file's text as a fallback), and the undo handle offered after a change.

import type { ClientAction } from "../service/chatTypes";
import { invoke } from "../shell/bridge";
import { callMcpTool } from "../mcp/mcpToolCall";
import { findUndoTool } from "../mcp/mcpRegistry";
import { recordPermissionDecision } from "./trustStore";
import { readLocalFile, writeLocalFile, mcpServerOfAction, toolResultError } from "./toolDispatch";

export interface UndoHandle {
  label: string;
  run(): Promise<void>;
}

let turnId = makeTurnId();
let snapshotCount = 0;
const savedContents = new Map<string, string>();

export function makeTurnId(): string {
  const c = typeof crypto !== "undefined" ? crypto : undefined;
  const raw = c && typeof c.randomUUID === "function" ? c.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  return `t-${raw}`.replace(/[^A-Za-z0-9_-]/g, "").slice(0, 64);
}

export function startUndoTurn(): void {
  turnId = makeTurnId();
  snapshotCount = 0;
  savedContents.clear();
}

export function currentUndoTurn(): { turnId: string; snapshotCount: number } {
  return { turnId, snapshotCount };
}

/** Neither failure stops the write: the offer then uses whatever was kept. */
export async function snapshotBeforeWrite(path: unknown): Promise<void> {
  const p = typeof path === "string" ? path.trim() : "";
  if (!p) return;
  const turn = turnId;
  await Promise.all([
    invoke<number>("undo_snapshot", { turnId: turn, path: p }).then(
      (count) => {
        if (turn === turnId && typeof count === "number") snapshotCount = count;
      },
      () => {},
    ),
    readLocalFile(p).then(
      (content) => {
        if (turn === turnId) savedContents.set(p, content);
      },
      () => {
        if (turn === turnId) savedContents.delete(p);
      },
    ),
  ]);
}

export function undoHandleFor(action: ClientAction, serverDisplayName: string | null): UndoHandle | null {
  if (action.tool === "write_local_file" || action.tool === "edit_local_file") {
    if (snapshotCount > 0) {
      const turn = turnId;
      return {
        label: String(snapshotCount),
        run: async () => {
          const out = await invoke<{ restored?: number; failed?: string[] }>("undo_turn", { turnId: turn });
          const failed = Array.isArray(out?.failed) ? out.failed : [];
          if (failed.length) throw new Error(failed.join("; "));
          if (turn === turnId) snapshotCount = 0;
          savedContents.clear();
        },
      };
    }
    const path = typeof action.args?.path === "string" ? action.args.path.trim() : "";
    if (!path || !savedContents.has(path)) return null;
    return {
      label: path,
      run: async () => {
        const content = savedContents.get(path);
        if (content === undefined) return;
        await writeLocalFile(path, content);
        savedContents.delete(path);
      },
    };
  }
  const serverId = mcpServerOfAction(action);
  if (!serverId) return null;
  const tool = findUndoTool(serverId);
  if (!tool) return null;
  return {
    label: serverDisplayName || serverId,
    run: async () => {
      // A tool that answers with an error result did not undo anything: the offer reports the failure.
      const failure = toolResultError(await callMcpTool(serverId, tool, {}));
      if (failure !== null) throw new Error(failure);
    },
  };
}

/** Runs the handle; a success teaches the action's trust key that it was undone. */
export async function runUndo(handle: UndoHandle, trustKey: string | null): Promise<void> {
  await handle.run();
  if (trustKey) recordPermissionDecision(trustKey, "undo");
}

// The screen's side of the client-action loop as tests give it: no voice, no workspace, paths compared
// as on Linux, English texts, and the undo offers dropped unless a test watches them.
import type { ActionLoopDeps } from "../agent/actionLoop";
import type { PermissionMode } from "../agent/permissions";
import { en } from "../i18n/tables";

export function loopDeps(mode: PermissionMode, overrides: Partial<ActionLoopDeps> = {}): ActionLoopDeps {
  return {
    mode: () => mode,
    voiceActive: () => false,
    workspaceRoot: () => null,
    foldCase: async () => false,
    strings: () => en,
    lang: () => "en",
    offerUndo: () => {},
    ...overrides,
  };
}

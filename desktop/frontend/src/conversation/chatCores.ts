// The cores of one chat screen as the flows that act on several of them see them (attaching files,
// opening a document or image chip): a type of its own, so such a flow needs the cores' shapes and
// not the driver that composes them.
import type { AgentSettingsStore } from "./settings/agentSettings";
import type { ModeToggles } from "./composer/modeToggles";
import type { ComposerCore } from "./turn/composerCore";
import type { SessionCore } from "./turn/sessionCore";
import type { TaskPolling } from "./turn/taskPolling";
import type { TurnRuns } from "./turn/turnRuns";
import type { ComposerUploads } from "./uploads/composerUploads";

/** The cores of one chat screen, each a store of its own. */
export interface ChatCores {
  session: SessionCore;
  composer: ComposerCore;
  /** The turns, with the shown conversation and the side stage as cores of their own (`conversations`, `stage`). */
  runs: TurnRuns;
  tasks: TaskPolling;
  /** The composer's mode switches and the panels they open. */
  modes: ModeToggles;
  /** The agent settings the turns send. */
  settings: AgentSettingsStore;
  /** The composer's videos, audio files and dictation. */
  uploads: ComposerUploads;
}

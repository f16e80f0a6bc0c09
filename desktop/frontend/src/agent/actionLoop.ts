// The client-action loop: each batch of tool calls a stream asks for is paced, limited, decided,
// run on this computer and answered, one result post per action; each post's answer stream may
// carry the next batch, which runs inside that post.

import type { ClientAction } from "../service/chatTypes";
import { isUnrealAction } from "../service/streamEvents";
import type { ActionOutcome, ActionTurn } from "../service/clientActions";
import type { LocaleStrings } from "../i18n/locale";
import { actionItem, actionStatusText, errorOutcome, resultOutcome, type Outcome } from "./activity";
import { isLocalMcpServer } from "../mcp/mcpServers";
import { askToolPermission, PROMPT_TIMED_OUT, serverDisplayNameOf, USER_DENIED, type PromptAnswer } from "./permissionPrompt";
import { decideToolPermission, stepAction, type PermissionDecision, type PermissionMode } from "./permissions";
import {
  actionKey,
  claimAction,
  countsTowardRoundLimit,
  errorText,
  executeAgentTool,
  hasRecipeSteps,
  humanizeToolName,
  isChainRecipe,
  isLocalMcpWrite,
  LOCAL_MCP_WRITE_GAP_MS,
  malformedActionError,
  mcpServerOfAction,
  needsLocalMcpSpacing,
  newActionRegistry,
  rootClientAction,
  roundLimitForBatch,
  runToolRecipe,
  settleAction,
  toolResultError,
  type ActionRegistry,
  type RecipeStep,
  type StepAnswer,
} from "./toolDispatch";
import type { VoiceSpeech } from "../service/voiceActivity";
import { snapshotBeforeWrite, undoHandleFor, type UndoHandle } from "./undo";
import { lookUpBeforeDeciding, withWriteWorkspace } from "./decisionLookups";

export const POLL_WAIT_MAX_MS = 20_000;
export const ROUND_LIMIT_ERROR = "Tool round limit reached";

/** What the loop reads from the screen beside the turn it runs in. */
export interface ActionLoopDeps {
  mode(): PermissionMode;
  voiceActive(): boolean;
  workspaceRoot(chatId: string): string | null;
  /** Logs what an action of a chat with a workspace changed or ran. */
  logEffects?(chatId: string, action: ClientAction, result: unknown): void;
  /** Whether paths compare without case (the client context says the computer runs Windows). */
  foldCase(): Promise<boolean>;
  strings(): LocaleStrings;
  lang(): "en" | "es";
  /** The undo offer of the last change, with the trust key an undo teaches and the chat it was made in. */
  offerUndo(handle: UndoHandle, trustKey: string, chatId: string): void;
  now?(): number;
  sleep?(ms: number, signal: AbortSignal): Promise<void>;
  /** The voice conversation's speech while voice is listening; null otherwise. */
  voiceSpeech?(): VoiceSpeech | null;
}

/** A folder listing's counts, for the spoken summary that replaces reading the list out. */
function listingCounts(result: unknown[]): { folders: number; files: number } {
  const folders = result.filter((e) => (e as { is_dir?: unknown })?.is_dir === true).length;
  return { folders, files: result.length - folders };
}

export type LoopTurn = ActionTurn;

interface TurnMemory {
  generation: number;
  rounds: number;
  registry: ActionRegistry;
  lastLocalMcpWrite: number;
}

function sleepFor(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted || ms <= 0) return resolve();
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    }
    signal.addEventListener("abort", done);
  });
}

// A recipe judged as a whole passes its workspace to each step; a chained one's steps get theirs as each is decided.
function withWorkspaceOfWrites(action: ClientAction, workspace: string | undefined): ClientAction {
  const guarded = withWriteWorkspace(action, workspace);
  if (!hasRecipeSteps(action.recipe)) return guarded;
  const stepWorkspace = isChainRecipe(action.recipe) ? undefined : workspace;
  return { ...guarded, recipe: { ...action.recipe, steps: action.recipe.steps.map((s) => withWriteWorkspace(s, stepWorkspace)) } };
}

function waitMs(action: ClientAction): number {
  const n = Number(action.wait_ms);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function createActionLoop(deps: ActionLoopDeps): (turn: ActionTurn, actions: ClientAction[]) => Promise<void> {
  let memory: TurnMemory | null = null;
  const now = () => (deps.now ?? Date.now)();
  const sleep = deps.sleep ?? sleepFor;

  // A run generation is one turn: its counters start afresh. The undo turn is the turn driver's: it
  // starts with each user turn and new chat, batches or not.
  const memoryFor = (turn: ActionTurn): TurnMemory => {
    if (!memory || memory.generation !== turn.generation) {
      memory = { generation: turn.generation, rounds: 0, registry: newActionRegistry(), lastLocalMcpWrite: 0 };
    }
    return memory;
  };

  const busy = (turn: LoopTurn) => turn.isLive() && (turn.isBusy ? turn.isBusy() : true);

  const decide = async (action: ClientAction, turn: ActionTurn): Promise<{ rooted: ClientAction; decision: PermissionDecision }> => {
    const root = deps.workspaceRoot(turn.chatId);
    const foldCase = await deps.foldCase().catch(() => false);
    const rooted = rootClientAction(action, root, foldCase);
    const lookups = await lookUpBeforeDeciding(rooted, root);
    const decision = decideToolPermission(rooted, { mode: deps.mode(), voiceActive: deps.voiceActive(), projectRoot: root, foldCase, lookups });
    return { rooted: withWorkspaceOfWrites(rooted, decision.workspace), decision };
  };

  const ask = (action: ClientAction, decision: PermissionDecision, turn: ActionTurn): Promise<PromptAnswer> =>
    decision.decision === "auto"
      ? Promise.resolve("allow")
      : askToolPermission(action, decision, turn as never, { serverDisplayName: serverDisplayNameOf(action) });

  // The item is made from the action each time; the turn keeps the start of the one it replaces.
  const activity = (turn: LoopTurn, action: ClientAction, outcome?: Outcome) => {
    if (!turn.isLive() || action.poll === true) return;
    const t = now();
    const item = actionItem(action, deps.lang(), t);
    turn.upsertActivity?.(outcome ? { ...item, ...outcome, endedAt: t } : item);
  };

  const runOne = async (action: ClientAction, turn: LoopTurn): Promise<void> => {
    if (!turn.isLive()) return;
    const mem = memoryFor(turn);
    const key = actionKey(action);
    if (claimAction(key, action.poll === true, mem.registry) !== "send") return;
    const t = deps.strings();
    let decided: Awaited<ReturnType<typeof decide>> & { answer: PromptAnswer; chain: boolean };
    try {
      const { rooted, decision } = await decide(action, turn);
      // A recipe without steps runs the action's own tool, which is then asked like any other.
      const chain = hasRecipeSteps(rooted.recipe) && isChainRecipe(rooted.recipe);
      decided = { rooted, decision, chain, answer: chain ? "allow" : await ask(rooted, decision, turn) };
    } catch (err) {
      // Arguments the decision could not read: the action is answered, never left unposted.
      settleAction(key, mem.registry, "ok");
      if (turn.isLive()) await turn.postResult(action.action_id, { error: errorText(err, t.localExecutionFailed) });
      return;
    }
    const { rooted, decision, chain, answer } = decided;
    if (!turn.isLive()) {
      settleAction(key, mem.registry, "drop");
      return;
    }
    let outcome: ActionOutcome;
    let finished: (() => void) | null = null;
    if (answer !== "allow") {
      settleAction(key, mem.registry, "ok");
      outcome = { error: answer === "timeout" ? PROMPT_TIMED_OUT : USER_DENIED };
      activity(turn, rooted, errorOutcome(outcome.error, deps.lang()));
    } else {
      turn.setStatus?.(actionStatusText(rooted, deps.lang()));
      const serverId = mcpServerOfAction(rooted);
      const local = isLocalMcpServer(serverId);
      if (needsLocalMcpSpacing(rooted, local) && mem.lastLocalMcpWrite > 0) {
        const left = mem.lastLocalMcpWrite + LOCAL_MCP_WRITE_GAP_MS - now();
        if (left > 0) {
          await sleep(left, turn.signal);
          if (!busy(turn)) {
            settleAction(key, mem.registry, "drop");
            return;
          }
        }
      }
      const backup = !chain && (rooted.tool === "write_local_file" || rooted.tool === "edit_local_file") && decision.actionClass.reversibility === "backup";
      // After the spacing, so a call dropped while it waited leaves no running entry behind. A lone call
      // that waits for nothing else leaves before its entry: the screen then takes it in while the call runs.
      const lone = !backup && !hasRecipeSteps(rooted.recipe);
      if (!lone) activity(turn, rooted);
      if (backup) await snapshotBeforeWrite(rooted.args?.path);
      try {
        let result: unknown;
        if (hasRecipeSteps(rooted.recipe)) {
          const gate = chain ? (step: RecipeStep) => stepGate(rooted, step, turn) : undefined;
          result = await runToolRecipe(
            rooted.recipe,
            chain ? undefined : (done, total) => turn.isLive() && turn.setStatus?.(t.statusRecipeStep(done, total)),
            gate,
          );
        } else {
          const running = executeAgentTool(rooted.tool, rooted.args ?? {});
          if (lone) activity(turn, rooted);
          result = await running;
        }
        settleAction(key, mem.registry, "ok");
        const failure = toolResultError(result);
        // What a finished action changed is logged even after a stop: the change was made all the same.
        if (failure === null && deps.workspaceRoot(turn.chatId) !== null) deps.logEffects?.(turn.chatId, rooted, result);
        if (!turn.isLive()) return;
        // Shown once the result is on its way: the screen takes it in while the service reads it.
        finished = () => {
          if (failure !== null) {
            activity(turn, rooted, errorOutcome(failure, deps.lang()));
            return;
          }
          activity(turn, rooted, resultOutcome(rooted, result, deps.lang()));
          if (isLocalMcpWrite(rooted, local)) mem.lastLocalMcpWrite = now();
          const speech = deps.voiceSpeech?.();
          if (speech && rooted.tool === "list_directory" && Array.isArray(result)) {
            const { folders, files } = listingCounts(result);
            speech.speakSummary(t.listDirSummary(folders, files));
          }
          if (!chain && decision.actionClass.risk !== "read" && decision.actionClass.reversibility !== "irreversible") {
            const handle = undoHandleFor(rooted, serverDisplayNameOf(rooted));
            if (handle) deps.offerUndo(handle, decision.trustKey, turn.chatId);
          }
        };
        outcome = { result };
      } catch (err) {
        settleAction(key, mem.registry, "ok");
        if (!turn.isLive()) return;
        activity(turn, rooted, errorOutcome(errorText(err, t.localExecutionFailed), deps.lang()));
        turn.setStatus?.(t.workingOnTask);
        outcome = { error: errorText(err, t.localExecutionFailed) };
      }
    }
    if (!turn.isLive()) return;
    const posted = turn.postResult(action.action_id, outcome);
    try {
      finished?.();
    } catch (err) {
      // The result is already on its way: a screen entry or an undo offer that fails must not keep the
      // rest of the batch from running and posting.
      console.warn("[agent] the finished action's entry failed", err);
    }
    await posted;
    if (busy(turn) && turn.statusText && !turn.statusText()) turn.setStatus?.(t.workingOnTask);
    deps.voiceSpeech?.()?.flushSentences();
  };

  // Each step of a chained recipe is decided as an action of its own.
  const stepGate = async (recipeAction: ClientAction, step: RecipeStep, turn: LoopTurn): Promise<StepAnswer> => {
    if (!turn.isLive()) return "stop";
    const action = stepAction(recipeAction, step);
    const root = deps.workspaceRoot(turn.chatId);
    const decision = decideToolPermission(action, {
      mode: deps.mode(),
      voiceActive: deps.voiceActive(),
      projectRoot: root,
      foldCase: await deps.foldCase().catch(() => false),
      lookups: await lookUpBeforeDeciding(action, root),
    });
    const answer = await ask(action, decision, turn);
    if (!turn.isLive()) return "stop";
    if (answer !== "allow") return "denied";
    // The chain runs this very step next.
    step.args = withWriteWorkspace(step, decision.workspace).args;
    if ((step.tool === "write_local_file" || step.tool === "edit_local_file") && decision.actionClass.reversibility === "backup") {
      await snapshotBeforeWrite(action.args?.path);
    }
    turn.setStatus?.(deps.strings().statusRunningAction);
    return "ok";
  };

  return async (baseTurn, batch) => {
    const turn = baseTurn as LoopTurn;
    if (batch.length === 0 || !turn.isLive()) return;
    // An action the loop cannot read is answered with its error; the rest of its batch runs.
    const actions: ClientAction[] = [];
    for (const action of batch) {
      const malformed = malformedActionError(action);
      if (malformed === null) {
        actions.push(action);
        continue;
      }
      if (!turn.isLive()) return;
      const id: unknown = action.action_id;
      await turn.postResult(typeof id === "string" ? id : "", { error: malformed });
    }
    if (actions.length === 0 || !turn.isLive()) return;
    const mem = memoryFor(turn);
    const t = deps.strings();
    if (actions.every((a) => a.poll === true)) {
      turn.setPollWaiting(true);
      await sleep(Math.min(POLL_WAIT_MAX_MS, Math.max(0, ...actions.map(waitMs))), turn.signal);
      if (!busy(turn)) return;
      turn.setPollWaiting(false);
    }
    if (actions.some(countsTowardRoundLimit)) {
      mem.rounds += 1;
      const limit = roundLimitForBatch(actions);
      if (mem.rounds > limit) {
        turn.appendParagraph?.(t.toolRoundLimit(limit));
        for (const action of actions) {
          if (!turn.isLive()) return;
          await turn.postResult(action.action_id, { error: ROUND_LIMIT_ERROR }).catch(() => {});
        }
        if (turn.isLive()) turn.offerContinue?.();
        return;
      }
    }
    if (actions.length === 1) return runOne(actions[0], turn);
    let serial = actions.some(isUnrealAction) || actions.some((a) => a.poll !== true && isLocalMcpServer(mcpServerOfAction(a)));
    if (!serial) {
      let asking = 0;
      for (const a of actions) if ((await decide(a, turn)).decision.decision !== "auto") asking++;
      serial = asking > 1;
    }
    if (serial) {
      for (const action of actions) {
        if (!turn.isLive()) return;
        await runOne(action, turn);
      }
      return;
    }
    await Promise.allSettled(actions.map((a) => runOne(a, turn)));
  };
}

// The client side of a conversation with the assistant service: a user message out, an answer
// stream in; each tool result out, the next stream in.
import { localToolCapabilities } from "../agent/toolDispatch";
import { getLocaleCode } from "../i18n/locale";
import { chatDeps } from "../service/chatDeps";
import { abortableDelay, chatHeaders, fetchAnswer, fetchWithRetry, readChatHttpError } from "../service/chatHttp";
import {
  StreamCutError,
  ToolResultPendingError,
  type ChatImage,
  type ChatRequest,
  type ChatRequestContext,
  type ChatStreamHandlers,
  type ClientContext,
  type ToolResultRequest,
} from "../service/chatTypes";
import { requireServiceBaseUrl } from "../service/serviceUrl";
import { readSseStream } from "../service/sseStream";
import { SIDE_PANELS, type PanelParam } from "../rich/sidePanels";
import { consumeChatStream, dispatchClientActions, finishStream, handleStreamEvent, isStreamEvent, newAccumulator } from "../service/streamEvents";

const MAP_BRIEF_CHARS = 700;
const MAX_UPLOAD_IDS = 3;
export const PENDING_REPOST_MS = 600;

export interface ChatWorkspace {
  root?: string;
  name?: string;
  instructions?: string;
  tree?: string;
}

/** The side panels' switches travel as `useSocial`, `useTravel`, `useMap`: one of each row's `param`. */
export interface SendChatMessageParams extends Partial<Record<PanelParam, boolean>> {
  message: string;
  sessionId: string;
  accessToken?: string | null;
  signal?: AbortSignal;
  handlers?: ChatStreamHandlers;
  useWeb?: boolean;
  mapBrief?: string;
  agentMode?: boolean;
  agentProfile?: string;
  contextSpan?: string;
  effortLevel?: number;
  fromVoice?: boolean;
  reasoning?: boolean;
  images?: ChatImage[];
  fileContext?: string;
  videoIds?: string[];
  transcriptionIds?: string[];
  workspace?: ChatWorkspace | null;
}

function nonEmpty(value: string | undefined | null): value is string {
  return typeof value === "string" && value !== "";
}

export function buildRequestContext(base: ClientContext, workspace?: ChatWorkspace | null): ChatRequestContext {
  const context: ChatRequestContext = { ...base, local_tools: [...localToolCapabilities] };
  if (workspace && nonEmpty(workspace.root)) {
    context.workspace_root = workspace.root;
    context.workspace_name = workspace.name ?? "";
    const instructions = (workspace.instructions ?? "").trim();
    if (instructions) context.workspace_instructions = instructions;
    const tree = (workspace.tree ?? "").trim();
    if (tree) context.workspace_tree = tree;
  }
  // The MCP host context stays switched off in this build, so mcp_host_context is never sent.
  return context;
}

/** The request body with its keys in the service's order; optional keys only when they apply. */
export function buildChatRequest(p: SendChatMessageParams, clientContext: ChatRequestContext, locale: "en" | "es"): ChatRequest {
  const r: Partial<ChatRequest> = {};
  r.message = p.message;
  r.session_id = p.sessionId;
  r.domain = "norwenthal";
  r.reasoning = p.reasoning ?? false;
  r.use_web = p.useWeb ?? false;
  for (const row of SIDE_PANELS) if (p[row.param]) r[row.requestFlag] = true;
  const brief = Array.from((p.mapBrief ?? "").trim())
    .slice(0, MAP_BRIEF_CHARS)
    .join("");
  if (brief) r.map_brief = brief;
  r.agent_mode = p.agentMode ?? false;
  if (nonEmpty(p.agentProfile)) r.agent_profile = p.agentProfile;
  if (nonEmpty(p.contextSpan)) r.context_span = p.contextSpan;
  if (typeof p.effortLevel === "number" && Number.isFinite(p.effortLevel)) r.effort_level = p.effortLevel;
  r.from_voice = p.fromVoice ?? false;
  r.client = "desktop";
  r.client_locale = locale;
  r.client_context = clientContext;
  if (p.images && p.images.length > 0) r.images = p.images;
  const fileContext = (p.fileContext ?? "").trim();
  if (fileContext) r.file_context = fileContext;
  if (p.videoIds && p.videoIds.length > 0) r.video_ids = p.videoIds.slice(0, MAX_UPLOAD_IDS);
  if (p.transcriptionIds && p.transcriptionIds.length > 0) r.transcription_ids = p.transcriptionIds.slice(0, MAX_UPLOAD_IDS);
  return r as ChatRequest;
}

async function syncMcpTools(p: SendChatMessageParams, handlers: ChatStreamHandlers): Promise<void> {
  const sync = chatDeps().syncMcpToolsForSession;
  if (!sync || !p.agentMode || !p.accessToken) return;
  try {
    const outcome = await sync(p.sessionId, p.message, p.accessToken);
    if (outcome && !outcome.skipped) handlers.onMcpSync?.(outcome.results);
  } catch (err) {
    console.warn("MCP sync failed", err);
    const error = err instanceof Error ? err.message : String(err);
    handlers.onMcpSync?.([{ serverId: "_sync", displayName: "MCP", ok: false, error }]);
  }
}

export async function sendChatMessage(p: SendChatMessageParams): Promise<string> {
  const handlers = p.handlers ?? {};
  const base = requireServiceBaseUrl();
  const context = buildRequestContext(await chatDeps().getClientContext(), p.workspace);
  await syncMcpTools(p, handlers);
  const request = buildChatRequest(p, context, getLocaleCode());
  const response = await fetchAnswer(`${base}/api/chat`, {
    method: "POST",
    headers: chatHeaders(p.accessToken),
    body: JSON.stringify(request),
    signal: p.signal,
  });
  if (!response.ok) throw await readChatHttpError(response);
  if (!response.body) throw new Error("Empty response body");
  return consumeChatStream(response.body, handlers);
}

export interface PostToolResultParams {
  sessionId: string;
  actionId: string;
  result?: unknown;
  error?: string | null;
  accessToken?: string | null;
  signal?: AbortSignal;
  handlers?: ChatStreamHandlers;
}

export function buildToolResultRequest(p: PostToolResultParams, locale: "en" | "es"): ToolResultRequest {
  return {
    session_id: p.sessionId,
    action_id: p.actionId,
    result: p.result === undefined ? null : p.result,
    error: p.error === undefined ? null : p.error,
    client_locale: locale,
  };
}

/**
 * Posts one tool result and follows its answer stream. The service may answer in replay form
 * (it had already seen this result): then nothing is applied until the whole replay is in, a
 * pending replay is posted once more, and an interrupted one counts as a cut stream.
 */
export async function postToolResult(p: PostToolResultParams): Promise<string> {
  const handlers = p.handlers ?? {};
  // Waited for only when a tool list is being sent again. Otherwise the post leaves at once: a wait of
  // any length lets the screen's update for the finished action run first, and the round waits for it.
  try {
    const resync = p.accessToken ? chatDeps().resyncChangedCatalogs?.(p.accessToken, p.sessionId) : null;
    if (resync) await resync;
  } catch (err) {
    console.warn("MCP tool list re-sync failed", err);
  }
  const url = `${requireServiceBaseUrl()}/api/chat/tool-result`;
  const init: RequestInit = {
    method: "POST",
    headers: chatHeaders(p.accessToken),
    body: JSON.stringify(buildToolResultRequest(p, getLocaleCode())),
    signal: p.signal,
  };

  for (let pass = 0; pass < 2; pass++) {
    const response = await fetchWithRetry(url, init);
    if (!response.ok) throw await readChatHttpError(response);
    if (!response.body) throw new Error("Empty response body");

    const acc = newAccumulator();
    const replayed: unknown[] = [];
    let replay = false;
    let ended = false;
    try {
      ended = await readSseStream(response.body, (event) => {
        if (replay) replayed.push(event);
        else if (isStreamEvent(event) && event.type === "tool_result_replay") replay = true;
        else handleStreamEvent(event, handlers, acc);
      });
    } catch (err) {
      if (p.signal?.aborted) throw err;
      ended = false;
    }

    if (!replay) return finishStream(ended, acc, handlers);

    const types = new Set(replayed.filter(isStreamEvent).map((e) => e.type));
    if (ended && types.has("tool_result_interrupted")) throw new StreamCutError();
    if (!ended || types.has("tool_result_pending")) {
      if (pass === 0) {
        await abortableDelay(PENDING_REPOST_MS, p.signal);
        continue;
      }
      throw new ToolResultPendingError();
    }
    for (const event of replayed) handleStreamEvent(event, handlers, acc);
    await dispatchClientActions(acc.actions, handlers);
    return acc.text;
  }
  throw new ToolResultPendingError();
}

export async function cancelToolResult(sessionId: string, actionId: string, accessToken: string | null): Promise<void> {
  try {
    const response = await fetch(`${requireServiceBaseUrl()}/api/chat/tool-result/cancel`, {
      method: "POST",
      headers: chatHeaders(accessToken, true),
      body: JSON.stringify({ session_id: sessionId, action_id: actionId }),
    });
    response.body?.cancel().catch(() => {});
  } catch {
    // The service forgets a cancelled action on its own; nothing to report.
  }
}

export async function closeChatTask(sessionId: string, accessToken: string | null): Promise<void> {
  const response = await fetch(`${requireServiceBaseUrl()}/api/chat/close-task`, {
    method: "POST",
    headers: chatHeaders(accessToken, true),
    body: JSON.stringify({ session_id: sessionId }),
  });
  response.body?.cancel().catch(() => {});
  if (!response.ok) throw new Error(`close-task HTTP ${response.status}`);
}

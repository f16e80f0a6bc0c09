// The wire format between the chat and the assistant service, and the errors its client raises.

import type { ClientContext } from "./clientContext";

export type { ClientContext };

export interface ChatImage {
  filename: string;
  mime_type: string;
  data_base64: string;
}

export interface ChatRequestContext extends ClientContext {
  local_tools: string[];
  workspace_root?: string;
  workspace_name?: string;
  workspace_instructions?: string;
  workspace_tree?: string;
  mcp_host_context?: unknown;
}

export interface ChatRequest {
  message: string;
  session_id: string;
  domain: "norwenthal";
  reasoning: boolean;
  use_web: boolean;
  use_social?: true;
  use_travel?: true;
  use_map?: true;
  /** A side panel's switch, on: the service answers into that panel. */
  [panelFlag: `use_${string}`]: boolean | undefined;
  map_brief?: string;
  agent_mode: boolean;
  agent_profile?: string;
  context_span?: string;
  effort_level?: number;
  from_voice: boolean;
  client: "desktop";
  client_locale: "en" | "es";
  client_context: ChatRequestContext;
  images?: ChatImage[];
  file_context?: string;
  video_ids?: string[];
  transcription_ids?: string[];
}

export interface ToolRecipe {
  id?: string;
  read_only?: boolean;
  steps?: { tool: string; args?: Record<string, unknown> }[];
}

export interface ClientAction {
  type: "client_action_required";
  action_id: string;
  tool: string;
  args?: Record<string, unknown>;
  poll?: boolean;
  wait_ms?: number;
  round_limit?: number;
  granted?: boolean;
  recipe?: ToolRecipe;
  [key: string]: unknown;
}

export type ChatStreamEvent = { type: string; [key: string]: unknown };

export interface ToolResultRequest {
  session_id: string;
  action_id: string;
  result: unknown;
  error: string | null;
  client_locale: "en" | "es";
}

export type TodoStatus = "pending" | "in_progress" | "done";
export interface AgentTodo {
  text: string;
  status: TodoStatus;
}

export interface Followups {
  suggestions: string[];
  close: boolean;
  continue: boolean;
  question?: string;
  /** Set here once the task was marked as done. */
  closed?: boolean;
}

export interface QuestionOption {
  label: string;
  description?: string;
}
export interface ChatQuestion {
  header?: string;
  question: string;
  options: QuestionOption[];
  multiSelect: boolean;
}

/** The questions the assistant asks before it goes on: 1 to 4. */
export interface AskedQuestions {
  questions: ChatQuestion[];
}

export interface AgentStep {
  tool: string;
  args: Record<string, unknown>;
  ok: boolean;
  note?: string;
  id?: string;
  phase?: "start" | "end";
}

export interface PlanProgress {
  step: number;
  total: number;
}

export interface McpSyncResult {
  serverId: string;
  displayName: string;
  ok: boolean;
  error?: string;
  [key: string]: unknown;
}

type Rich = (event: ChatStreamEvent) => void;

export interface ChatStreamHandlers {
  onMeta?: (meta: ChatStreamEvent) => void;
  onStatus?: (text: string) => void;
  onTodos?: (todos: AgentTodo[]) => void;
  onFollowups?: (followups: Followups) => void;
  onQuestions?: (questions: ChatQuestion[]) => void;
  onAgentStep?: (step: AgentStep) => void;
  onStageBreak?: () => void;
  onToken?: (text: string) => void;
  onClearRestart?: (reason?: string) => void;
  onError?: (message: string, code?: string) => void;
  onPlanProgress?: (progress: PlanProgress) => void;
  onClientAction?: (action: ClientAction) => Promise<unknown> | void;
  onClientActions?: (actions: ClientAction[]) => Promise<unknown> | void;
  onMcpSync?: (results: McpSyncResult[]) => void;
  onSocialStart?: Rich;
  onSocialEnd?: Rich;
  onSocialError?: Rich;
  onTravelStart?: Rich;
  onTravelEnd?: Rich;
  onTravelError?: Rich;
  onMapStart?: Rich;
  onMapEnd?: Rich;
  onMapError?: Rich;
  onDocumentStart?: Rich;
  onDocumentIntent?: Rich;
  onDocumentMeta?: Rich;
  onDocumentChunk?: Rich;
  onDocumentEnd?: Rich;
  onDocumentProcessing?: Rich;
  onDocumentError?: Rich;
}

export class ChatHttpError extends Error {
  readonly status: number;
  readonly code?: string;
  constructor(status: number, message: string, code?: string) {
    super(message);
    this.name = "ChatHttpError";
    this.status = status;
    if (code !== undefined) this.code = code;
  }
}

/** A request that got no answer at all: the service was not reached or the connection dropped before
 * any status came back. Only this is a connection failure; an exception of the page's own code never is.
 * Kept a TypeError, as fetch's own is. */
export class NoAnswerError extends TypeError {
  constructor(cause: unknown) {
    super(cause instanceof Error && cause.message ? cause.message : "no answer");
    this.name = "NoAnswerError";
    this.cause = cause;
  }
}

export class StreamCutError extends Error {
  constructor() {
    super("stream_cut");
    this.name = "StreamCutError";
  }
}

/** A tool result the service still had not accepted after its one repeat; kept for a later retry. */
export class ToolResultPendingError extends StreamCutError {
  readonly pending = true;
}

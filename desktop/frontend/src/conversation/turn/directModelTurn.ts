// The direct turn: with the direct mode on and a direct model chosen, a chat turn's answer streams
// from that model rather than from the assistant service. The model keeps no conversation, so it is
// handed the one so far with the turn's files.

import type { ChatImage, ChatStreamHandlers } from "../../service/chatTypes";
import type { TurnFiles } from "./chatTurn";
import type { SendOptions } from "./composerCore";
import type { ChatMessage } from "../records/runState";

export interface DirectTurnChoice {
  model: string;
  effort: "low" | "medium" | "high" | "xhigh" | "max";
  locale: string;
}

export interface DirectTurnParams extends DirectTurnChoice {
  signal: AbortSignal;
  onToken(text: string): void;
  messages: ChatMessage[];
  text: string;
  images: ChatImage[];
  fileText: string;
}

/** What a direct turn needs of the screen's services. */
export interface DirectTurnDeps {
  /** The direct model's turn for this message: only with the direct mode on and a direct model chosen. */
  directTurn?(): DirectTurnChoice | null;
  /** Streams a direct answer; a failure's message is the text the answer bubble shows. */
  streamDirectAnswer?(p: DirectTurnParams): Promise<string>;
}

export interface DirectTurnRequest {
  signal: AbortSignal;
  /** The conversation before this turn. */
  messages: ChatMessage[];
  text: string;
  files: TurnFiles;
  /** The first stream's handlers, whose token handler takes the answer. */
  handlers(): ChatStreamHandlers;
}

/** The direct model's turn for a message; none for a follow-up, which goes on with the service's agent turn. */
export function directChoiceFor(deps: DirectTurnDeps, options: SendOptions): DirectTurnChoice | null {
  return options.resume ? null : (deps.directTurn?.() ?? null);
}

/** Streams a direct turn's answer; false, with nothing done, when the turn is not a direct one. */
export async function answerDirectly(deps: DirectTurnDeps, choice: DirectTurnChoice | null, r: DirectTurnRequest): Promise<boolean> {
  if (!choice || !deps.streamDirectAnswer) return false;
  const handlers = r.handlers();
  await deps.streamDirectAnswer({
    ...choice,
    signal: r.signal,
    onToken: (piece) => handlers.onToken?.(piece),
    messages: r.messages,
    text: r.text,
    images: r.files.images,
    fileText: r.files.fileContext,
  });
  return true;
}

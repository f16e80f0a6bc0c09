// How the task screens word a failed request: the code's own text, else the step's fallback.
import { AgentHttpError, agentText, errorTextKey } from "../backgroundAgents";

// Codes that mean the task moved on elsewhere: the screen shows the service's copy again.
const CONFLICT_CODES = new Set(["state_changed", "decision_in_progress", "action_in_progress", "not_waiting_approval", "not_cancellable"]);

export const codeOf = (err: unknown): string | undefined => (err instanceof AgentHttpError ? err.code : undefined);

export const isConflict = (err: unknown) => CONFLICT_CODES.has(codeOf(err) ?? "");

export function failureText(locale: string, err: unknown, fallbackKey: string): string {
  const key = errorTextKey(codeOf(err));
  return agentText(locale, key === "error.generic" ? fallbackKey : key);
}

/** At least two characters after trimming. */
export const longEnough = (text: string) => text.trim().length >= 2;

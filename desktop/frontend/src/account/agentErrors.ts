// Texts for the error codes of the background-agent service, from the agents' dictionary.
import type { LocaleCode } from "../i18n/types";
import { agentText, errorTextKey } from "./backgroundAgents";

/** Whether the agents' dictionary has its own text for this code (others get the generic one). */
export function hasAgentErrorText(code: string): boolean {
  return errorTextKey(code) !== "error.generic";
}

export function agentErrorText(code: string | undefined, locale: LocaleCode): string {
  return agentText(locale, errorTextKey(code));
}

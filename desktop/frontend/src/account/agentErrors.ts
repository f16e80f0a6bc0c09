// Texts for the error codes of the background-agent service; the texts live with the account's string tables.
import { agentErrors } from "../i18n/tables";
import type { LocaleCode } from "../i18n/types";

/** Whether the agents' dictionary has its own text for this code (others get the generic one). */
export function hasAgentErrorText(code: string): boolean {
  return Object.prototype.hasOwnProperty.call(agentErrors.en.codes, code);
}

export function agentErrorText(code: string | undefined, locale: LocaleCode): string {
  const table = agentErrors[locale === "es" ? "es" : "en"];
  return code !== undefined && hasAgentErrorText(code) ? table.codes[code] : table.generic;
}

// Carrying out a slash command typed into the composer: a notice, the usage form put back, or a
// setting changed. A command never reaches the service.

import type { UsageRecord } from "../../account/usageRecord";
import type { LocaleStrings } from "../../i18n/types";
import { clearDirectModel } from "../settings/directModel";
import {
  clampContextSpan,
  contextLabel,
  effortLabel,
  parseSlashCommand,
  tierNames,
  tierUnavailableText,
  tierUsable,
  type AgentSettingsStore,
} from "../settings/agentSettings";

export interface SlashContext {
  settings: AgentSettingsStore;
  usageRecord(): UsageRecord | null;
  strings(): LocaleStrings;
  notify(text: string, tone: "success" | "error" | "info"): void;
  setComposer(text: string): void;
  agentMode(): boolean;
  setAgentMode(on: boolean): void;
  busy(): boolean;
  stopRun(): void;
  startNewChat(): void;
}

/** Yields true when the text was a command (run, refused or answered with its usage). */
export function runSlashCommand(text: string, ctx: SlashContext): boolean {
  const parsed = parseSlashCommand(text);
  if (parsed.kind === "none") return false;
  const t = ctx.strings();
  if (parsed.kind === "unknown") {
    ctx.notify(t.slashUnknown(parsed.name), "error");
    return true;
  }
  if (parsed.kind === "usage") {
    ctx.setComposer(`/${parsed.command.name} `);
    return true;
  }
  const { action } = parsed;
  switch (action.type) {
    case "help":
      ctx.setComposer("/");
      return true;
    case "clear":
      if (ctx.busy()) ctx.stopRun();
      ctx.startNewChat();
      break;
    case "model":
      // A refused tier keeps the command in the composer, to be changed or sent again later.
      if (!tierUsable(action.profile, ctx.usageRecord())) {
        ctx.notify(tierUnavailableText(t, action.profile), "error");
        return true;
      }
      ctx.settings.setProfile(action.profile);
      clearDirectModel();
      ctx.notify(t.slashModelSet(tierNames(t, action.profile).short), "info");
      break;
    case "effort":
      ctx.settings.setEffort(action.effort);
      ctx.notify(t.slashEffortSet(effortLabel(t, action.effort)), "info");
      break;
    case "context": {
      const tier = ctx.settings.forTurn(ctx.usageRecord()).agentProfile;
      if (clampContextSpan(action.span, tier) !== action.span) {
        ctx.notify(t.agentContext500Unavailable, "error");
        return true;
      }
      ctx.settings.setContextSpan(action.span);
      ctx.notify(t.slashContextSet(contextLabel(action.span)), "info");
      break;
    }
    case "agent": {
      const on = action.on === "toggle" ? !ctx.agentMode() : action.on;
      ctx.setAgentMode(on);
      ctx.notify(on ? t.agentToggledOn : t.agentToggledOff, "info");
      break;
    }
  }
  ctx.setComposer("");
  return true;
}

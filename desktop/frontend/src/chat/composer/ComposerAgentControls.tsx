// The agent's controls on the composer's bar: reasoning, agent mode, the settings popover with the
// model tier, effort and context span (or the direct model), and the permission mode while agent mode is on.
import { Bot, Brain, SlidersHorizontal } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { getUsageRecord } from "../../account/usageRecord";
import { AgentPermissionMode } from "../../agent/PermissionModeMenu";
import { tierNames, tierUnavailableText, tierUsable } from "../../conversation/settings/agentSettings";
import type { LocaleStrings } from "../../i18n/types";
import { useToast } from "../../look/toast/ToastProvider";
import { useCoreSlice } from "../../service/coreSlice";
import { useChatCores, useComposer, useSession } from "../chatHooks";
import { AgentSettingsPopover, flyoutSideFor } from "./AgentSettingsPopover";
import { useDirectChoice } from "./useDirectChoice";

export function ComposerAgentControls({ t }: { t: LocaleStrings }) {
  const { composer, modes, settings: settingsStore } = useChatCores();
  const settingsButton = useRef<HTMLButtonElement>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const { showToast } = useToast();
  const tools = useComposer((s) => s.tools);
  const agentMode = useComposer((s) => s.agentMode);
  const token = useSession((s) => s.token);
  const settings = useCoreSlice(settingsStore, (s) => s);
  const agentOff = useMemo(() => () => composer.setAgentMode(false), [composer]);
  const direct = useDirectChoice(agentOff, agentMode);

  return (
    <>
      <button
        type="button"
        className="title-bar-button composer-reasoning"
        aria-pressed={tools.reasoning}
        title={t.thinkingTitle}
        onClick={modes.toggleReasoning}
      >
        <Brain size={16} aria-hidden="true" />
        <span>{tools.reasoning ? t.thinkingOn : t.thinkingOff}</span>
      </button>
      <button
        type="button"
        className="title-bar-button"
        title={agentMode ? t.agentTitleOn : t.agentTitleOff}
        aria-label={agentMode ? t.agentTitleOn : t.agentTitleOff}
        aria-pressed={agentMode}
        disabled={token === null}
        onClick={() => composer.setAgentMode(!agentMode)}
      >
        <Bot size={16} aria-hidden="true" />
      </button>
      <button
        ref={settingsButton}
        type="button"
        className="title-bar-button composer-settings"
        aria-label={`${t.agentModel}: ${direct.label ?? tierNames(t, settings.profile).short}`}
        aria-haspopup="dialog"
        aria-expanded={settingsOpen}
        onClick={() => setSettingsOpen((o) => !o)}
      >
        <SlidersHorizontal size={16} aria-hidden="true" />
        <span>{direct.label ?? tierNames(t, settings.profile).short}</span>
      </button>
      <AgentSettingsPopover
        open={settingsOpen}
        anchor={settingsButton.current}
        t={t}
        agentOn={agentMode}
        agentDisabled={token === null}
        profile={settings.profile}
        effort={settings.effort}
        contextSpan={settings.contextSpan}
        onToggleAgent={() => composer.setAgentMode(!agentMode)}
        onProfile={(id) => {
          // A tier the service does not offer yet is said so, and nothing changes.
          if (!tierUsable(id, getUsageRecord())) {
            showToast(tierUnavailableText(t, id), "error");
            return;
          }
          settingsStore.setProfile(id);
          direct.clear();
        }}
        onEffort={(id) => settingsStore.setEffort(id)}
        onContext={(span) => settingsStore.setContextSpan(span)}
        onClose={() => setSettingsOpen(false)}
        flyoutSide={
          settingsButton.current
            ? flyoutSideFor(settingsButton.current.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight })
            : "right"
        }
        direct={direct.choice}
      />
      {agentMode && <AgentPermissionMode t={t} />}
    </>
  );
}

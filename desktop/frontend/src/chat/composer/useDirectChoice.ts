// The direct-mode model choice as the settings popover offers it: only with the direct mode on and a
// key saved. Choosing one turns agent mode off; a tier chosen or agent mode on clears it.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { isDirectModelEnabled } from "../../conversation/buildConfig";
import { useClaudeKeyPresent } from "../direct/useClaudeKeyPresent";
import {
  chooseDirectModel,
  clearDirectModel,
  DIRECT_MODELS,
  directModelLabel,
  readDirectModel,
  subscribeDirectModel,
  type DirectModelId,
} from "../../conversation/settings/directModel";
import type { DirectChoice } from "./AgentSettingsPopover";

export function useDirectChoice(agentOff: () => void, agentMode: boolean) {
  const keySaved = useClaudeKeyPresent();
  // Whoever clears the choice (a tier chosen here, a "/model" command, agent mode on), this follows.
  const chosen = useSyncExternalStore(subscribeDirectModel, readDirectModel);
  useEffect(() => {
    if (agentMode) clearDirectModel();
  }, [agentMode]);
  const offered = isDirectModelEnabled() && keySaved;
  const choice = useMemo<DirectChoice | null>(
    () =>
      offered
        ? {
            models: DIRECT_MODELS,
            chosen,
            onChoose: (id) => {
              chooseDirectModel(id as DirectModelId);
              agentOff();
            },
          }
        : null,
    [offered, chosen, agentOff],
  );
  const label = offered && chosen ? directModelLabel(chosen) : null;
  return { choice, clear: clearDirectModel, label };
}

// The direct-mode model choice as the settings popover offers it: only with the direct mode on and a
// key saved. Choosing one turns agent mode off; a tier chosen or agent mode on clears it.
import { useCallback, useEffect, useMemo, useState } from "react";
import { isDirectModelEnabled } from "../buildConfig";
import { useClaudeKeyPresent } from "../direct/claudeKey";
import { chooseDirectModel, clearDirectModel, DIRECT_MODELS, directModelLabel, readDirectModel, type DirectModelId } from "../direct/directModel";
import type { DirectChoice } from "./AgentSettingsPopover";

export function useDirectChoice(agentOff: () => void, agentMode: boolean) {
  const keySaved = useClaudeKeyPresent();
  const [chosen, setChosen] = useState<string | null>(() => readDirectModel());
  // Agent mode on lets the direct choice go (the composer clears what is stored).
  useEffect(() => {
    if (agentMode) setChosen(null);
  }, [agentMode]);
  const clear = useCallback(() => {
    clearDirectModel();
    setChosen(null);
  }, []);
  const offered = isDirectModelEnabled() && keySaved;
  const choice = useMemo<DirectChoice | null>(
    () =>
      offered
        ? {
            models: DIRECT_MODELS,
            chosen,
            onChoose: (id) => {
              chooseDirectModel(id as DirectModelId);
              setChosen(readDirectModel());
              agentOff();
            },
          }
        : null,
    [offered, chosen, agentOff],
  );
  const label = offered && chosen ? directModelLabel(chosen) : null;
  return { choice, clear, label };
}

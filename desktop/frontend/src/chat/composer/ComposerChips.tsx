// The chips of the modes that are on, each with its button that turns the mode off.
import { X } from "lucide-react";
import type { LocaleStrings } from "../../i18n/types";
import type { ToolSwitches } from "../../conversation/turn/composerCore";
import { SIDE_PANELS } from "../../rich/sidePanels";
import { useChatCores, useComposer } from "../chatHooks";

const CHIP_MODES: (keyof ToolSwitches)[] = ["web", "image", "task", ...SIDE_PANELS.map((row) => row.tool)];

function chipLabel(t: LocaleStrings, mode: keyof ToolSwitches): string {
  switch (mode) {
    case "web":
      return t.toolWeb;
    case "image":
      return t.toolCreateImage;
    case "task":
      return t.toolTask;
    default:
      return SIDE_PANELS.find((row) => row.tool === mode)?.chip(t) ?? "";
  }
}

export function ComposerChips({ t }: { t: LocaleStrings }) {
  const { modes } = useChatCores();
  const tools = useComposer((s) => s.tools);
  const chips = CHIP_MODES.filter((m) => tools[m]);
  if (chips.length === 0) return null;
  return (
    <div className="composer-chips">
      {chips.map((m) => (
        <span key={m} className="chat-badge composer-chip" data-mode={m}>
          {chipLabel(t, m)}
          <button type="button" aria-label={t.modeChipRemove(chipLabel(t, m))} onClick={() => modes.turnOff(m)}>
            <X size={12} aria-hidden="true" />
          </button>
        </span>
      ))}
    </div>
  );
}

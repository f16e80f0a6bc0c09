// The composer under the chat, in the order it shows: the mode chips, what the next turn takes along,
// the slash menu and the text (its keys and pastes are ComposerInput's), then the bar with the tools
// menu, the agent's controls, and stop or send. Each part reads the slices it shows, so a change
// redraws only its own part.
import { useMemo } from "react";
import type { LocaleStrings } from "../i18n/types";
import { ComposerInput } from "../conversation/composer/composerInput";
import { useChatCores } from "./chatHooks";
import { ComposerAgentControls } from "./composer/ComposerAgentControls";
import { ComposerChips } from "./composer/ComposerChips";
import { ComposerField } from "./composer/ComposerField";
import { ComposerSendControls } from "./composer/ComposerSendControls";
import { ComposerToolsButton } from "./composer/ComposerToolsButton";
import { ComposerUploads } from "./composer/ComposerUploads";
import "./composer/composer.css";

export function Composer({ t, showStop }: { t: LocaleStrings; showStop: boolean }) {
  const { composer, runs } = useChatCores();
  // One input core for the field and the send button: send submits what the field holds.
  const input = useMemo(() => new ComposerInput(composer, runs), [composer, runs]);
  return (
    <div className="composer">
      <ComposerChips t={t} />
      <ComposerUploads t={t} />
      <ComposerField t={t} input={input} />
      <div className="composer-bar">
        <ComposerToolsButton t={t} />
        <ComposerAgentControls t={t} />
        <span className="composer-spacer" />
        <ComposerSendControls t={t} showStop={showStop} input={input} />
      </div>
    </div>
  );
}

// The composer's attach action on the chat screen's cores: once files come, image mode and the modes
// whose switch opens a side panel (social, travel) go off and the side panels, the open document and
// the generated image close, so the stage previews the files.
import { currentLocaleStrings } from "../../i18n/locale";
import { SIDE_PANELS } from "../../rich/sidePanels";
import type { ChatCores } from "../chatCores";
import { attachFiles, type AttachFlowDeps } from "./pendingAttachments";

const PANELS_OF_SWITCHES_OFF = Object.fromEntries(SIDE_PANELS.filter((row) => row.switchOpensPanel).map((row) => [row.tool, false]));

export function attachComposerFiles({ composer, runs, modes }: Pick<ChatCores, "composer" | "runs" | "modes">, pick: AttachFlowDeps["pick"]): Promise<void> {
  return attachFiles(
    {
      files: () => composer.getState().files,
      addFiles: (files) => composer.addFiles(files),
      replaceFile: (old, next) => composer.replaceFile(old, next),
      filesAdded: () => {
        composer.setTools((tools) => ({ ...tools, image: false, ...PANELS_OF_SWITCHES_OFF }));
        modes.closePanels();
        runs.stage.closeDocument();
        runs.stage.closeViewer();
      },
    },
    { pick: (accept, max) => pick(accept, max, currentLocaleStrings().toolAttach) },
  );
}

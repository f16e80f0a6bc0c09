// The + button of the composer's bar and the tools menu it opens: the modes, the uploads, dictation,
// and in the main window agent mode, reasoning and the voice conversation.
import { Plus } from "lucide-react";
import { useRef, useState } from "react";
import { attachComposerFiles } from "../../conversation/attachments/attachFlow";
import { pickFiles } from "../../conversation/attachments/pickFiles";
import type { LocaleStrings } from "../../i18n/types";
import { useCoreSlice } from "../../service/coreSlice";
import { useChatCores, useComposer, useRun, useSession } from "../chatHooks";
import { useVoiceControls, useVoiceState, VoiceControls, voiceOn } from "../voice/voiceControls";
import { ComposerToolsMenu } from "./ComposerToolsMenu";

/** The tools menu with the voice row's state, read here so that the composer itself does not follow it. */
function ToolsMenuWithVoice({
  voice,
  agentOn,
  onAgent,
  onReasoning,
  ...menu
}: Parameters<typeof ComposerToolsMenu>[0] & { voice: VoiceControls | null; agentOn: boolean; onAgent(): void; onReasoning(): void }) {
  const state = useVoiceState(voice ?? IDLE_VOICE);
  const on = voiceOn(state);
  return (
    <ComposerToolsMenu
      {...menu}
      desktop={voice ? { agentOn, onAgent, onReasoning, voiceOn: on, onVoice: () => (on ? voice.stop() : voice.start()) } : undefined}
    />
  );
}

const IDLE_VOICE = new VoiceControls(
  () => {},
  () => {},
);

export function ComposerToolsButton({ t }: { t: LocaleStrings }) {
  const cores = useChatCores();
  const { composer, modes, uploads } = cores;
  const voice = useVoiceControls();
  const up = useCoreSlice(uploads, (s) => s);
  const toolsButton = useRef<HTMLButtonElement>(null);
  const [toolsOpen, setToolsOpen] = useState(false);
  const tools = useComposer((s) => s.tools);
  const agentMode = useComposer((s) => s.agentMode);
  const busy = useRun((s) => s.busy);
  const token = useSession((s) => s.token);

  return (
    <>
      <button
        ref={toolsButton}
        type="button"
        className="title-bar-button"
        aria-label={t.toggleToolsAria}
        aria-haspopup="menu"
        aria-expanded={toolsOpen}
        onClick={() => setToolsOpen((o) => !o)}
      >
        <Plus size={16} aria-hidden="true" />
      </button>
      {toolsOpen && (
        <ToolsMenuWithVoice
          t={t}
          tools={tools}
          placement="floating"
          loading={busy}
          accessToken={token}
          anchor={toolsButton.current}
          onClose={() => setToolsOpen(false)}
          onWeb={modes.toggleWebSearch}
          imageEnabled
          onImage={modes.toggleImageMode}
          taskEnabled
          onTask={modes.toggleTaskMode}
          taskTitle={t.toolTaskTitle}
          taskLabel={t.toolTask}
          onPanel={modes.togglePanelMode}
          onAttachFile={() => void attachComposerFiles(cores, pickFiles)}
          recording={up.recording}
          onRecord={() => void uploads.toggleDictation()}
          onAttachVideo={up.videoUnavailable ? undefined : () => void uploads.attachVideos()}
          onAttachTranscription={up.audioUnavailable ? undefined : () => void uploads.attachAudio()}
          voice={voice}
          agentOn={agentMode}
          onAgent={() => composer.setAgentMode(!agentMode)}
          onReasoning={modes.toggleReasoning}
        />
      )}
    </>
  );
}

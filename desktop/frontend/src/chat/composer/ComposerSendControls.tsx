// Stop and send at the end of the composer's bar.
import { Square } from "lucide-react";
import { useMemo } from "react";
import type { ComposerInput } from "../../conversation/composer/composerInput";
import type { LocaleStrings } from "../../i18n/types";
import { useCoreSlice } from "../../service/coreSlice";
import { useChatCores, useComposer, useRun, useSession } from "../chatHooks";
import { selectTaskAwaitingApproval } from "../../conversation/turn/taskTurn";
import { MetalRingButton } from "./MetalRingButton";

export function ComposerSendControls({ t, showStop, input }: { t: LocaleStrings; showStop: boolean; input: ComposerInput }) {
  const { runs, uploads } = useChatCores();
  const transcriptions = useCoreSlice(uploads, (s) => s.transcriptions);
  const readyTranscription = useMemo(() => uploads.hasReadyTranscription(), [uploads, transcriptions]);
  const text = useComposer((s) => s.composer);
  const busy = useRun((s) => s.busy);
  const taskAwaiting = useRun(selectTaskAwaitingApproval) !== null;
  const token = useSession((s) => s.token);
  // A blank composer sends only ready transcriptions, and only while no turn runs.
  const sendDisabled = token === null || taskAwaiting || (text.trim() === "" && (busy || !readyTranscription));

  return (
    <>
      {showStop ? (
        <button type="button" className="glass-btn composer-stop" onClick={() => runs.stopRun()}>
          <Square size={14} aria-hidden="true" /> {t.composerStop}
        </button>
      ) : null}
      <MetalRingButton
        className="composer-send"
        aria-label={t.composerSend}
        title={t.composerSend}
        size={28}
        strokeWidth={2.5}
        iconSize={12}
        innerTop="#ffffff"
        innerBottom="#e0e0e0"
        iconColor="#000000"
        disabled={sendDisabled}
        onClick={() => input.submit()}
      />
    </>
  );
}

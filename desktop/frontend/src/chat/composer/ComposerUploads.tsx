// What the next turn takes along, above the text: the attached files, the videos and transcriptions
// being uploaded, and the dictation's meter while it records.
import type { LocaleStrings } from "../../i18n/types";
import { useCoreSlice } from "../../service/coreSlice";
import { AttachmentStrip } from "../attachments/AttachmentStrip";
import { useChatCores, useComposer } from "../chatHooks";
import { RecordingMeter, TranscriptionStrip, VideoStrip } from "../uploads/UploadStrips";

export function ComposerUploads({ t }: { t: LocaleStrings }) {
  const { composer, uploads } = useChatCores();
  const up = useCoreSlice(uploads, (s) => s);
  const files = useComposer((s) => s.files);
  const previewFile = useComposer((s) => s.previewFile);
  return (
    <>
      <AttachmentStrip
        files={files}
        locale={t}
        previewed={previewFile}
        onRemove={(i) => composer.removeFile(i)}
        onPreview={(i) => composer.setPreviewFile(files[i] ?? null)}
      />
      <VideoStrip videos={up.videos} locale={t} onRemove={(id) => uploads.removeVideo(id)} />
      <TranscriptionStrip items={up.transcriptions} locale={t} onRemove={(id) => uploads.removeTranscription(id)} />
      {up.recording && (
        <RecordingMeter level={up.level} label={t.transcriptionRecording} stopLabel={t.toolStopRecording} onStop={() => void uploads.stopDictation()} />
      )}
    </>
  );
}

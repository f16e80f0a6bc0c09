// What a turn takes from the composer's uploads and gives the voice conversation: the ids of ready
// videos and transcriptions with the badges they put on the user's message, and the hooks through
// which the spoken answer follows the streamed one.
import type { LocaleStrings } from "../../i18n/types";
import type { MessageAttachment } from "./runState";

export interface TurnUploads {
  videoIds: string[];
  transcriptionIds: string[];
}

export interface TurnVoice {
  /** A new piece of the answer's text. */
  answerPiece(piece: string): void;
  /** The answer starts again: the sentence buffer and the spoken budget with it. */
  resetAnswer(): void;
  reloadConfig(): Promise<void>;
}

export function uploadBadges(uploads: TurnUploads, t: Pick<LocaleStrings, "chatFileBadgeVideo" | "chatFileBadgeTranscription">): MessageAttachment[] {
  return [
    ...uploads.videoIds.map((id) => ({ kind: "video", id, title: t.chatFileBadgeVideo })),
    ...uploads.transcriptionIds.map((id) => ({ kind: "transcription", id, title: t.chatFileBadgeTranscription })),
  ];
}

// What a turn takes from the composer's uploads: the ids of ready videos and transcriptions, with the
// badges they put on the user's message.
import type { LocaleStrings } from "../../i18n/types";
import type { MessageAttachment } from "../records/runState";

export interface TurnUploads {
  videoIds: string[];
  transcriptionIds: string[];
}

export function uploadBadges(uploads: TurnUploads, t: Pick<LocaleStrings, "chatFileBadgeVideo" | "chatFileBadgeTranscription">): MessageAttachment[] {
  return [
    ...uploads.videoIds.map((id) => ({ kind: "video", id, title: t.chatFileBadgeVideo })),
    ...uploads.transcriptionIds.map((id) => ({ kind: "transcription", id, title: t.chatFileBadgeTranscription })),
  ];
}

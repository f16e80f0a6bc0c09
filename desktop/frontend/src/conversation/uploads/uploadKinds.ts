// What the composer accepts as videos and audio files and how many of each, apart from the upload
// code itself, which loads when the first file is chosen.

export const MAX_VIDEOS = 3;
export const MAX_TRANSCRIPTIONS = 3;
/** Dictations larger than this go through the audio upload rather than the direct transcription. */
export const DIRECT_TRANSCRIPTION_MAX_BYTES = 24 * 1024 * 1024;

export const VIDEO_TYPES: Record<string, string> = { ".mp4": "video/mp4", ".mov": "video/quicktime", ".m4v": "video/x-m4v", ".webm": "video/webm" };
export const VIDEO_ACCEPT = [...Object.keys(VIDEO_TYPES), ...Object.values(VIDEO_TYPES)].join(",");

export const AUDIO_TYPES: Record<string, string> = {
  ".mp3": "audio/mpeg",
  ".m4a": "audio/mp4",
  ".wav": "audio/wav",
  ".webm": "audio/webm",
  ".ogg": "audio/ogg",
  ".aac": "audio/aac",
};
export const AUDIO_ACCEPT = [...Object.keys(AUDIO_TYPES), ...Object.values(AUDIO_TYPES)].join(",");

/** The file's type from its extension first, else from its declared type when that is accepted. */
export function acceptedType(name: string, declared: string, byExtension: Record<string, string>, aliases: Record<string, string> = {}): string | null {
  const dot = name.lastIndexOf(".");
  const ext = dot >= 0 ? name.slice(dot).toLowerCase() : "";
  if (byExtension[ext]) return byExtension[ext];
  const bare = declared.split(";")[0].trim().toLowerCase();
  const type = aliases[bare] ?? bare;
  return Object.values(byExtension).includes(type) ? type : null;
}

export function videoType(file: { name: string; type: string }): string | null {
  return acceptedType(file.name, file.type, VIDEO_TYPES);
}

export function audioType(file: { name: string; type: string }): string | null {
  return acceptedType(file.name, file.type, AUDIO_TYPES, { "audio/mp3": "audio/mpeg" });
}

// The parts of a chat turn with the assistant service: the files it takes along, the request it
// sends, and the send itself, which renews an expired session once.

import type { LocaleStrings } from "../../i18n/types";
import { ChatHttpError, type ChatImage, type ChatStreamHandlers } from "../../service/chatTypes";
import type { ChatWorkspace, SendChatMessageParams } from "../chatApi";
import type { TurnSettings } from "../settings/agentSettings";
import type { ComposerFile, ParsedAttachments } from "../attachments/composerFile";
import type { ComposerCore, SendOptions, ToolSwitches } from "./composerCore";
import type { RunStateAccess } from "../records/runState";
import type { Stage } from "./stage";
import { panelParams } from "../../rich/sidePanels";

export interface TurnFiles {
  /** The text read out of the attached files. */
  fileContext: string;
  /** The picture clipped on the stage first, then the pictures among the files. */
  images: ChatImage[];
  /** The files read, which leave the composer with the message. */
  files: ComposerFile[];
}

/** What reading a turn's files needs of the screen's services. */
export interface TurnFileDeps {
  parseAttachments(files: ComposerFile[]): Promise<ParsedAttachments>;
  fetchImageAttachment(p: { accessToken: string | null; imageId: string; filename: string }): Promise<ChatImage>;
  notify(text: string, tone: "success" | "error" | "info"): void;
}

export interface TurnFileSources {
  composer: ComposerCore;
  runs: RunStateAccess;
  stage: Stage;
  deps: TurnFileDeps;
  strings: LocaleStrings;
}

/**
 * Reads the composer's files and the picture clipped on the stage for a turn; null when the files
 * cannot be read, and then nothing is sent and they stay pending, so the user can send again or
 * remove them. A picture that cannot be fetched is told about and left out.
 */
export async function readTurnFiles({ composer, runs, stage, deps, strings: t }: TurnFileSources, accessToken: string): Promise<TurnFiles | null> {
  let fileContext = "";
  const fileImages: ChatImage[] = [];
  // Files attached while they are read wait for the next message; a file removed meanwhile is read
  // again out of what is sent.
  let files = composer.getState().files;
  if (files.length) {
    try {
      for (;;) {
        const parsed = await deps.parseAttachments(files);
        const still = files.filter((f) => composer.holdsFile(f));
        if (still.length === files.length) {
          fileContext = parsed.text;
          fileImages.push(...parsed.images);
          break;
        }
        files = still;
        if (!files.length) break;
      }
    } catch {
      return null;
    }
  }
  const images: ChatImage[] = [];
  const viewer = runs.getState().viewer;
  if (viewer?.attach) {
    try {
      images.push(await deps.fetchImageAttachment({ accessToken, imageId: viewer.imageId, filename: `norwenthal-${viewer.imageId}.png` }));
    } catch {
      deps.notify(t.downloadFailed, "error");
    }
    stage.setViewerAttach(false);
  }
  images.push(...fileImages);
  return { fileContext, images, files };
}

export interface ChatTurnRequest {
  text: string;
  chatId: string;
  signal: AbortSignal;
  tools: ToolSwitches;
  agentTurn: boolean;
  settings: TurnSettings;
  options: SendOptions;
  workspace: ChatWorkspace | null;
  files: TurnFiles;
  /** The brief of the map on the side stage, when there is one. */
  mapBrief?: string;
  /** The ready uploads the turn refers to. */
  uploads?: { videoIds: string[]; transcriptionIds: string[] };
  /** The first stream's handlers, made afresh for every send. */
  handlers(): ChatStreamHandlers;
}

/** The request of a chat turn, for the token it goes with. */
export function chatRequest(r: ChatTurnRequest): (accessToken: string | null) => SendChatMessageParams {
  return (accessToken) => ({
    message: r.text,
    sessionId: r.chatId,
    accessToken,
    signal: r.signal,
    useWeb: r.tools.web,
    ...panelParams(r.tools),
    ...(r.mapBrief ? { mapBrief: r.mapBrief } : {}),
    agentMode: r.agentTurn,
    ...r.settings,
    fromVoice: r.options.fromVoice ?? false,
    reasoning: r.tools.reasoning,
    ...(r.workspace ? { workspace: r.workspace } : {}),
    images: r.files.images,
    fileContext: r.files.fileContext,
    ...(r.uploads ? { videoIds: r.uploads.videoIds, transcriptionIds: r.uploads.transcriptionIds } : {}),
    handlers: r.handlers(),
  });
}

export interface Renewal {
  /** A fresh token, or null when the session could not be renewed. */
  renew(): Promise<string | null>;
  /** The session could not be renewed; the refusal is passed on after this. */
  refused?(): void;
  /** Whether the request is still wanted once the new token is there. */
  again?(): boolean;
}

/** Sends a request; an expired session (401) is renewed once and the same request sent again. */
export async function sendWithRenewal(
  send: (accessToken: string | null) => Promise<unknown>,
  token: string | null,
  signal: AbortSignal,
  renewal: Renewal,
): Promise<void> {
  try {
    await send(token);
  } catch (err) {
    if (!(err instanceof ChatHttpError && err.status === 401) || signal.aborted) throw err;
    const renewed = await renewal.renew();
    if (!renewed) {
      renewal.refused?.();
      throw err;
    }
    if (renewal.again && !renewal.again()) return;
    await send(renewed);
  }
}

// The image turn: the text is a prompt for a picture, which the service makes and the side stage
// shows, and the answer names it.

import type { LocaleStrings } from "../../i18n/types";
import { isAbort } from "../../service/chatHttp";
import { NoAnswerError } from "../../service/chatTypes";
import type { GeneratedImage } from "../turnClients";
import type { SendOptions } from "./composerCore";
import type { ChatMessage, RunStateAccess } from "../records/runState";
import type { SessionCore } from "./sessionCore";
import type { Stage } from "./stage";

const IMAGE_TITLE_CHARS = 80;

/** What an image turn needs of the screen's services. */
export interface ImageTurnDeps {
  generateImage(p: { accessToken: string | null; prompt: string; sessionId: string; signal?: AbortSignal }): Promise<GeneratedImage>;
  strings(): LocaleStrings;
}

/** What an image turn reads and writes of the turn's run. */
export interface ImageRun extends RunStateAccess {
  generation(): number;
  /** Moves the generation on, so late callbacks of the turn before do nothing; yields the new one. */
  nextGeneration(): number;
  /** Aborts the turn before's controller and keeps a new one as the run's. */
  replaceAbort(): AbortController;
  bindRun(chatId: string): void;
  /** Lets go of the run; `succeeded` says whether a turn ended elsewhere may be reported as done. */
  unbindRun(succeeded: boolean): void;
  updateRunMessages(fn: (messages: ChatMessage[]) => ChatMessage[]): void;
  replaceLastAssistant(message: ChatMessage): void;
  now(): number;
}

export interface ImageTurnSources {
  run: ImageRun;
  stage: Pick<Stage, "showImage">;
  session: Pick<SessionCore, "refreshHistory">;
  deps: ImageTurnDeps;
}

export async function runImageTurn(src: ImageTurnSources, text: string, chatId: string, token: string, options: SendOptions): Promise<boolean> {
  const { run, deps } = src;
  const t = deps.strings();
  run.bindRun(chatId);
  const gen = run.nextGeneration();
  run.set({ todos: [], activity: [], turnStartedAt: run.now(), statusText: t.imageGenGenerating });
  run.updateRunMessages((m) => [...m, ...(options.fromVoice ? [] : [{ role: "user" as const, content: text }]), { role: "assistant", content: "" }]);
  const abort = run.replaceAbort();
  let made = false;
  try {
    const image = await deps.generateImage({ accessToken: token, prompt: text, sessionId: chatId, signal: abort.signal });
    if (gen === run.generation()) {
      const title = Array.from(text).slice(0, IMAGE_TITLE_CHARS).join("");
      src.stage.showImage(image.image_id, title);
      run.replaceLastAssistant({ role: "assistant", content: t.imageGenReady, attachments: [{ kind: "image", id: image.image_id, title }] });
      made = true;
    }
  } catch (err) {
    if (gen === run.generation() && !isAbort(err, abort.signal)) {
      run.replaceLastAssistant({ role: "assistant", content: err instanceof NoAnswerError ? t.loginError("network") : t.imageGenFailed });
    }
  } finally {
    if (gen === run.generation()) {
      run.set({ statusText: null });
      run.unbindRun(made);
    }
    void src.session.refreshHistory();
  }
  return true;
}

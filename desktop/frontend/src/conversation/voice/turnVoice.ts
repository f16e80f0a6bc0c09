// What the voice conversation is to the turns while the screen has one: the spoken answer follows the
// shown one piece by piece, and an answer's first stream may carry new voice settings.
import type { ChatStreamHandlers } from "../../service/chatTypes";

export interface TurnVoice {
  /** A new piece of the answer's text. */
  answerPiece(piece: string): void;
  /** The answer starts again: the sentence buffer and the spoken budget with it. */
  resetAnswer(): void;
  reloadConfig(): Promise<void>;
}

/** The voice's events of a first stream: the service's meta makes the voice read its settings again. */
export function voiceHandlers(voice: () => TurnVoice | null): ChatStreamHandlers {
  return {
    onMeta: () => void voice()?.reloadConfig(),
  };
}

// The page's microphone, speaker and speech requests for the voice session, in a chunk of their own
// that loads when voice is first used or its greeting is fetched.
import type { ListenerCallbacks } from "./voiceListener";
import { browserListenerEnv, VoiceListener } from "./voiceListener";
import { VoicePlayer } from "./voicePlayer";
import { loadVoiceConfig, speakText, transcribeUtterance } from "./voiceRequests";

export { loadVoiceConfig, speakText };

export function makeListener(callbacks: ListenerCallbacks, pauseMs: number): VoiceListener {
  return new VoiceListener(
    callbacks,
    browserListenerEnv((p) => transcribeUtterance(p)),
    pauseMs,
  );
}

export function makePlayer(): VoicePlayer {
  return new VoicePlayer();
}

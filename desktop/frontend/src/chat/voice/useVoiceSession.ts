// The chat screen's voice session, made once per screen and bound to its turns: the spoken answer
// follows the streamed one, the greeting's audio is fetched ahead whenever the token or the language
// changes, and voice ends with a new chat, a change of language and signing out.
import { useEffect, useRef } from "react";
import { currentLocaleStrings } from "../../i18n/locale";
import type { ChatServices } from "../chatServices";
import type { TurnDriver } from "../../conversation/turnDriver";
import { useCoreSlice } from "../../service/coreSlice";
import { lazyVoiceDeps } from "../../conversation/voice/lazyVoice";
import { VoiceSession } from "../../conversation/voice/voiceSession";

const pageVoiceDeps = lazyVoiceDeps(() => import("../../conversation/voice/voicePage"));

export function useVoiceSession(
  driver: TurnDriver,
  services: ChatServices,
  localeCode: string,
  notify: (text: string, tone: "error" | "success") => void,
): VoiceSession {
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const ref = useRef<VoiceSession | null>(null);
  if (ref.current === null) {
    ref.current = new VoiceSession(
      {
        token: () => driver.session.token,
        strings: currentLocaleStrings,
        busy: () => driver.isInFlight || driver.runs.getState().busy,
        addMessage: (role, text) => driver.conversations.updateChatMessages(driver.runs.getState().activeChatId, (m) => [...m, { role, content: text }]),
        sendSpokenTurn: (text) => driver.sendTurn(text, { fromVoice: true }),
        notify: (text, tone) => notifyRef.current(text, tone),
      },
      { ...pageVoiceDeps, ...services.voice },
    );
  }
  const voice = ref.current;
  const token = useCoreSlice(driver.session, (s) => s.token);

  useEffect(() => {
    driver.runs.voice = voice;
    const offNewChat = driver.whenNewChat(() => voice.stopVoice());
    return () => {
      offNewChat();
      if (driver.runs.voice === voice) driver.runs.voice = null;
      voice.stopVoice();
    };
  }, [driver, voice]);

  // The greeting's audio for the current token and language, fetched ahead; signing out lets go of it.
  useEffect(() => {
    if (token === null) voice.signedOut();
    else void voice.prefetchGreeting();
  }, [voice, token, localeCode]);

  // A change of language while voice runs ends it: the listener's language is fixed at its start.
  const shownLocale = useRef(localeCode);
  useEffect(() => {
    if (shownLocale.current === localeCode) return;
    shownLocale.current = localeCode;
    if (voice.running) voice.stopVoice();
  }, [voice, localeCode]);

  return voice;
}

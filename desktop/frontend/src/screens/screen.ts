// What every screen of the main window gets from the app around it.
import type { LocaleStrings } from "../i18n/types";

export interface ScreenProps {
  t: LocaleStrings;
  /** A sign-in (first or again) produced a token. */
  signedIn(token: string): void;
  startNewChat(): void;
  openChat(chatId: string): void;
}

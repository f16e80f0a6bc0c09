// The two string tables, composed from the texts of each area; `LocaleStrings` holds them to the same keys.
import { accountEn, accountEs } from "./areas/account";
import { agentTextsEn, agentTextsEs } from "./areas/backgroundAgents";
import { agentEn, agentEs } from "./areas/agent";
import { chatEn, chatEs } from "./areas/chat";
import { composerEn, composerEs } from "./areas/composer";
import { richEn, richEs } from "./areas/rich";
import { integrationsEn, integrationsEs } from "./areas/integrations";
import { profileEn, profileEs } from "./areas/profile";
import { shellEn, shellEs } from "./areas/shell";
import type { LocaleCode, LocaleStrings } from "./types";

export const en: LocaleStrings = {
  code: "en",
  stt: "en-US",
  ttsVoiceId: "",
  greeting: "Hi, I am Norwenthal. How can I help?",
  ...accountEn,
  ...agentEn,
  ...chatEn,
  ...composerEn,
  ...richEn,
  ...integrationsEn,
  ...profileEn,
  ...shellEn,
};

export const es: LocaleStrings = {
  code: "es",
  stt: "es-ES",
  ttsVoiceId: "",
  greeting: "Hola, soy Norwenthal. ¿En qué te ayudo?",
  ...accountEs,
  ...agentEs,
  ...chatEs,
  ...composerEs,
  ...richEs,
  ...integrationsEs,
  ...profileEs,
  ...shellEs,
};

/** The background agents' dictionary, "{{name}}" placeholders unfilled. */
export const agentTexts: Readonly<Record<LocaleCode, Readonly<Record<string, string>>>> = { en: agentTextsEn, es: agentTextsEs };

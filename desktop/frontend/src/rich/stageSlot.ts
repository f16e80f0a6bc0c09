// What a side panel's slot on the stage is handed: its panel's core and the session's token and
// language. Apart from the panel rows, so that the slots the rows load read it without reaching back.
import type { LocaleCode } from "../i18n/types";

export interface StageSlotProps<Core> {
  core: Core;
  accessToken: string | null;
  locale: LocaleCode;
}

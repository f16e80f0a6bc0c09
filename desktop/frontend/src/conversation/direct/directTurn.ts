// The chat screen's hooks into the direct mode: whether this turn is a direct one, and running it with
// its failures turned into the answer bubble's text.

import { getLocaleCode } from "../../i18n/locale";
import { isDirectModelEnabled } from "../buildConfig";
import type { DirectTurnChoice, DirectTurnParams } from "../turn/directModelTurn";
import { directFailureText, logDirectFailure, streamDirectAnswer } from "./directAnswer";
import { readDirectEffort, readDirectModel } from "../settings/directModel";

export function directTurnChoice(): DirectTurnChoice | null {
  if (!isDirectModelEnabled()) return null;
  const model = readDirectModel();
  return model ? { model, effort: readDirectEffort(), locale: getLocaleCode() } : null;
}

export async function runDirectTurn(p: DirectTurnParams): Promise<string> {
  try {
    return await streamDirectAnswer(p);
  } catch (err) {
    // A stop by the user ends the turn without a word.
    if (p.signal.aborted) throw err;
    logDirectFailure("chat turn", err);
    throw new Error(directFailureText(err));
  }
}

// The window mounts one update core and follows it: the start-up check waits so it never competes
// with the first screen, and the notice goes out once an offer and a token are both there.
import { useEffect, useState } from "react";
import { useCoreSlice } from "../../service/coreSlice";
import { splitReleaseNotes } from "../../shell/update/appUpdate";
import { STARTUP_CHECK_DELAY_MS, UpdateCore, type UpdateDeps, type UpdateState } from "../../update/updateCore";

export interface NoticeContext {
  token: string | null;
  locale: "en" | "es";
  displayName: string;
  defaultNotes: readonly string[];
}

/** The window's update state: the start-up check 4 s after mounting, and the notice while an offer and a token exist. */
export function useAppUpdates(core: UpdateCore, { token, locale, displayName, defaultNotes }: NoticeContext): UpdateState {
  const state = useCoreSlice(core, (s) => s);
  useEffect(() => {
    const timer = setTimeout(() => void core.runUpdateCheck(), STARTUP_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [core]);
  const version = state.offer?.version.trim() ?? "";
  const notesText = state.offer?.notes ?? "";
  useEffect(() => {
    if (!token || !version) return;
    const lines = splitReleaseNotes(notesText);
    core.notify({ accessToken: token, version, notes: lines.length > 0 ? lines : defaultNotes, locale, displayName });
  }, [core, token, version, notesText, locale, displayName, defaultNotes]);
  return state;
}

/** One core per window, made once. */
export function useUpdateCore(deps?: UpdateDeps): UpdateCore {
  const [core] = useState(() => new UpdateCore(deps));
  return core;
}

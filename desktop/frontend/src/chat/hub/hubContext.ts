// How the sidebar's account button reaches the window's account hub, and sees a photo upload running in it.
import { createContext, useContext } from "react";
import type { HubSection } from "../../hub/hubSections";

export interface AccountHubAccess {
  open(section?: HubSection): void;
  /** A new profile photo is being uploaded from the hub. */
  avatarBusy: boolean;
}

const HubContext = createContext<AccountHubAccess | null>(null);
export const AccountHubProvider = HubContext.Provider;

/** The window's hub; null where none is hosted (a footer shown alone). */
export function useAccountHubAccess(): AccountHubAccess | null {
  return useContext(HubContext);
}

// The profile the account button and the hub show: the loaded one, else the greeting name and the typed e-mail.
import type { AccountState } from "../account/accountCore";
import { initialsOf } from "../account/profile";

export interface HubProfile {
  displayName: string;
  email: string;
  photoURL: string | null;
  initials: string;
}

export function shownProfile({ profile, greetingName, email }: Pick<AccountState, "profile" | "greetingName" | "email">): HubProfile {
  return {
    displayName: profile?.displayName ?? greetingName,
    email: profile?.email ?? email,
    initials: profile?.initials ?? initialsOf(greetingName),
    photoURL: profile?.photoURL ?? null,
  };
}

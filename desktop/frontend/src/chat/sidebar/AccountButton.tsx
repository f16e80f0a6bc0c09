// The sidebar foot's account button: avatar, name and e-mail; it opens the account screens.
import { ExternalLink } from "lucide-react";
import { UserAvatar } from "./UserAvatar";

export interface AccountButtonProfile {
  displayName: string;
  email: string;
  initials: string;
  photoURL?: string | null;
}

export interface AccountButtonProps {
  profile: AccountButtonProfile;
  pending?: boolean;
  onClick(): void;
  tooltip: string;
  expanded?: boolean;
}

export function AccountButton({ profile, pending = false, onClick, tooltip, expanded }: AccountButtonProps) {
  // Named by what it shows, the name and the e-mail (a name of its own would hide them from a screen
  // reader); what it does is its tooltip, read as its description.
  return (
    <button type="button" className="account-button" title={tooltip} aria-expanded={expanded} onClick={onClick}>
      {/* The picture repeats the name beside it. */}
      <span className="account-avatar" aria-hidden="true">
        <UserAvatar size={32} initials={profile.initials} photoURL={profile.photoURL} pending={pending} />
      </span>
      <span className="account-names">
        <span className="account-name">{profile.displayName}</span>
        {profile.email.trim() && <span className="account-email">{profile.email}</span>}
      </span>
      <ExternalLink size={14} aria-hidden="true" className="account-open" />
    </button>
  );
}

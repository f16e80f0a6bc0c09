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
  return (
    <button type="button" className="account-button" title={tooltip} aria-label={tooltip} aria-expanded={expanded} onClick={onClick}>
      <UserAvatar size={32} initials={profile.initials} photoURL={profile.photoURL} pending={pending} />
      <span className="account-names">
        <span className="account-name">{profile.displayName}</span>
        {profile.email.trim() && <span className="account-email">{profile.email}</span>}
      </span>
      <ExternalLink size={14} aria-hidden="true" className="account-open" />
    </button>
  );
}

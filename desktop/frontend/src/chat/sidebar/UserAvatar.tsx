// A round picture of the user: the photo once it has loaded, the initials without one (or when the
// photo cannot be loaded), a round skeleton while either is pending.
import { useState } from "react";

export interface UserAvatarProps {
  size?: number;
  initials?: string;
  photoURL?: string | null;
  alt?: string;
  pending?: boolean;
}

export function avatarInitials(initials: string | undefined): string {
  const chars = Array.from((initials ?? "").trim());
  return chars.length ? chars.slice(0, 2).join("") : "?";
}

export function avatarFontSize(size: number): number {
  return Math.max(11, Math.round(0.31 * size));
}

export function UserAvatar({ size = 80, initials, photoURL, alt = "", pending = false }: UserAvatarProps) {
  // The address that loaded, and the one that failed: a new address starts over.
  const [loaded, setLoaded] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const box = { width: size, height: size };
  const photo = photoURL && failed !== photoURL ? photoURL : null;
  const showSkeleton = pending || (photo !== null && loaded !== photo);
  return (
    <span className="user-avatar" style={box} data-testid="user-avatar">
      {showSkeleton && <span className="user-avatar-skeleton" style={box} aria-hidden="true" />}
      {photo && !pending && (
        <img
          className="user-avatar-photo"
          src={photo}
          alt={alt}
          referrerPolicy="no-referrer"
          style={{ ...box, visibility: loaded === photo ? "visible" : "hidden" }}
          onLoad={() => setLoaded(photo)}
          onError={() => setFailed(photo)}
        />
      )}
      {!photo && !pending && (
        <span className="user-avatar-initials" style={{ fontSize: avatarFontSize(size) }} aria-label={alt || undefined}>
          {avatarInitials(initials)}
        </span>
      )}
    </span>
  );
}

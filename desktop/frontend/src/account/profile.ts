// The signed-in user's profile as the sign-in library knows it (name, e-mail, photo), the names the
// window greets the user with, and the profile's cache in local storage.

import { authLibrary, type LibraryUser } from "./authLibrary";
import { ensureAuthSessionRestored } from "./authSession";
import { jwtPayload } from "./jwt";
import { configureAuth } from "./session";

export interface AccountProfile {
  displayName: string;
  email: string;
  photoURL: string | null;
  initials: string;
}

export const PROFILE_CACHE_KEY = "corvantis.profile.cache";
export const DEFAULT_GREETING = "there";
/** The domain of the hidden addresses that sign-in with Apple hands out. */
export const APPLE_RELAY_DOMAIN = "@privaterelay.appleid.com";

export function isRelayEmail(email: string): boolean {
  return email.trim().toLowerCase().endsWith(APPLE_RELAY_DOMAIN);
}

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function looksMachineMade(name: string): boolean {
  const t = name.trim();
  return t === "" || /^(signinwithapple|google|facebook|loginwithamazon)_/i.test(t) || EMAIL_SHAPE.test(t);
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function greetingNameOfEmail(email: string): string {
  const local = email.split("@")[0].trim();
  return local ? capitalised(local) : DEFAULT_GREETING;
}

export function greetingNameOfUser(user: Pick<LibraryUser, "username" | "loginId">): string {
  const value = user.loginId?.includes("@") ? user.loginId : user.username;
  if (value.includes("@")) return isRelayEmail(value) ? DEFAULT_GREETING : greetingNameOfEmail(value);
  if (looksMachineMade(value)) return DEFAULT_GREETING;
  return capitalised(value);
}

/** The first word of a display name, for greetings. */
export function firstWord(name: string): string {
  return name.trim().split(/\s+/)[0] || DEFAULT_GREETING;
}

export function initialsOf(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((w) => w.charAt(0).toUpperCase())
    .join("");
}

export function normalisePhoto(url: string): string {
  return url.trim().replace(/=s\d+-c$/, "=s128-c");
}

const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");

export async function getAccountProfile(): Promise<AccountProfile | null> {
  try {
    await ensureAuthSessionRestored();
    configureAuth();
    const [attrs, session] = await Promise.all([authLibrary().userAttributes(), authLibrary().fetchSession(false)]);
    const email = text(attrs.email);
    const name = text(attrs.name) || [text(attrs.given_name), text(attrs.family_name)].filter(Boolean).join(" ");
    const usable = email !== "" && !isRelayEmail(email);
    const displayName = looksMachineMade(name) ? (usable ? greetingNameOfEmail(email) : "User") : name;
    const idPicture = session.idToken ? jwtPayload(session.idToken)?.picture : undefined;
    const photo = text(attrs.picture) || (typeof idPicture === "string" ? idPicture : "") || text(attrs["custom:avatar"]);
    return { displayName, email, photoURL: photo ? normalisePhoto(photo) : null, initials: initialsOf(displayName) };
  } catch {
    return null;
  }
}

export function readCachedProfile(): AccountProfile | null {
  try {
    const raw = localStorage.getItem(PROFILE_CACHE_KEY);
    if (!raw) return null;
    const v = JSON.parse(raw) as Partial<Record<keyof AccountProfile, unknown>> | null;
    if (!v || typeof v.displayName !== "string" || typeof v.email !== "string") return null;
    return {
      displayName: v.displayName,
      email: v.email,
      photoURL: typeof v.photoURL === "string" ? v.photoURL : null,
      initials: typeof v.initials === "string" ? v.initials : initialsOf(v.displayName),
    };
  } catch {
    return null;
  }
}

export function writeCachedProfile(profile: AccountProfile): void {
  try {
    localStorage.setItem(PROFILE_CACHE_KEY, JSON.stringify(profile));
  } catch {
    // The next load writes it again.
  }
}

export function clearCachedProfile(): void {
  try {
    localStorage.removeItem(PROFILE_CACHE_KEY);
  } catch {
    // nothing to clear
  }
}
